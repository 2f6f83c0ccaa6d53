// Where copper touches: the reach of each shape against each other, the
// same joining pairs on any number of threads, and a search that is asked
// to stop.

#include "fab/copperconnect.h"
#include "fabboards.h"
#include "fabtestsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace {

// Builds small boards as text records, has testing::modelOf write and read each one, and checks
// what connectCopper finds on the model. One test sets pairs of shapes at their reach and just
// past it. The other two share one large pseudo-random board: one compares its contacts across
// thread counts, the other searches it with a stop flag clear and then set. Bare records must be
// wrapped by board() once before they are read, which muddle() does for itself.
std::string board(const std::string &records) {
    return "PCB FILE 4\r\n" + records + "ENDPCB\r\n";
}

// The hole field is 0, so these pads are copper alone, and size serves as both width and height.
std::string freePad(int x, int y, int size, int shape, int layer = 1) {
    return "FP\r\n" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(size) +
           " " + std::to_string(size) + " " + std::to_string(shape) + " 0 1 " +
           std::to_string(layer) + "\r\nP\r\n";
}

// Two items each, touching at their reach exactly (a 3-4-5 triangle where
// a corner is met) or one mil short of it.
TEST(CopperConnect, ShapesTouchWithinTheirReachAndNotBeyond) {
    struct Case {
        const char *name;
        std::string records;
        bool touch;
    };
    // A track reaches half its width past its centre line. Two 10 mil tracks ending at 100 and 110
    // touch because 5 + 5 = 10, and 111 leaves a mil. The 40 mil square pad has a corner at (20,
    // 20), 3 across and 4 up from the track end at (23, 24), so 5 away and just in reach; the end
    // at (23, 25) is about 5.8 away.
    const std::vector<Case> cases = {
        {"tracks end to end",
         testing::fabTrack(0, 0, 100, 0, 10, 1) + testing::fabTrack(110, 0, 200, 0, 10, 1), true},
        {"tracks a mil apart",
         testing::fabTrack(0, 0, 100, 0, 10, 1) + testing::fabTrack(111, 0, 200, 0, 10, 1), false},
        {"thin tracks crossing",
         testing::fabTrack(0, 0, 300, 300, 0, 1) + testing::fabTrack(0, 300, 300, 0, 0, 1), true},
        {"round pad and a track's side",
         freePad(0, 0, 40, 1) + testing::fabTrack(-50, 25, 50, 25, 10, 1), true},
        {"round pad and a track past it",
         freePad(0, 0, 40, 1) + testing::fabTrack(-50, 26, 50, 26, 10, 1), false},
        {"square pad's corner and a track's end",
         freePad(0, 0, 40, 2) + testing::fabTrack(23, 24, 80, 24, 10, 1), true},
        {"square pad's corner and a track's end past it",
         freePad(0, 0, 40, 2) + testing::fabTrack(23, 25, 80, 25, 10, 1), false},
        {"a track right through a square pad",
         freePad(0, 0, 200, 2) + testing::fabTrack(-300, 0, 300, 0, 0, 1), true},
        {"square pads corner to corner", freePad(0, 0, 40, 2) + freePad(40, 40, 40, 2), true},
        {"square pads a mil apart", freePad(0, 0, 40, 2) + freePad(41, 0, 40, 2), false},
        {"a via and a track on any layer",
         "FV\r\n0 0 40 20\r\n" + testing::fabTrack(20, 0, 100, 0, 0, 6), true},
        {"an arc and a track",
         "FA\r\n0 0 100 15 10 1\r\n" + testing::fabTrack(0, 110, 0, 200, 10, 1), true},
        {"an arc and a track past it",
         "FA\r\n0 0 100 15 10 1\r\n" + testing::fabTrack(0, 111, 0, 200, 10, 1), false},
        {"the same place on two layers",
         testing::fabTrack(0, 0, 100, 0, 10, 1) + testing::fabTrack(0, 0, 100, 0, 10, 6), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDir dir;
        const CopperConnection copper = connectCopper(testing::modelOf(dir, board(c.records)));
        // With exactly two items there is only one pair to find, so a contact count of 1 or 0
        // answers for that pair.
        ASSERT_EQ(copper.items.size(), 2u);
        EXPECT_EQ(copper.contacts.size(), c.touch ? 1u : 0u);
        EXPECT_FALSE(copper.stopped);
    }
}

// Copper over many cells and layers, in a fixed muddle: long tracks, arcs
// of many chords and vias met on every layer, so that one pair of items is
// found in several cells, and groups join across the cells' ranges.
std::string muddle() {
    std::uint32_t seed = 12345;
    // The multiply and add wrap modulo 2^32, which unsigned arithmetic defines. The low 8 bits are
    // dropped because the low bits of such a generator repeat after short periods. Results run
    // from 0 to below - 1, so below must not be 0.
    const auto next = [&](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % below);
    };
    const int layers[] = {1, 6, 13};
    std::string records;
    for (int i = 0; i < 400; ++i)
        records += freePad(next(4000), next(4000), 20 + next(60), 1 + next(2), layers[next(3)]);
    for (int i = 0; i < 150; ++i)
        records +=
            "FV\r\n" + std::to_string(next(4000)) + " " + std::to_string(next(4000)) + " 40 20\r\n";
    for (int i = 0; i < 600; ++i) {
        const int x = next(4000), y = next(4000);
        records += testing::fabTrack(x, y, x + next(900) - 450, y + next(900) - 450, 5 + next(20),
                                     i % 2 == 0 ? 1 : 6);
    }
    for (int i = 0; i < 80; ++i)
        records += "FA\r\n" + std::to_string(next(4000)) + " " + std::to_string(next(4000)) + " " +
                   std::to_string(50 + next(400)) + " " + std::to_string(1 + next(15)) + " 10 " +
                   (i % 2 == 0 ? "1" : "6") + "\r\n";
    return board(records);
}

TEST(CopperConnect, TheSameContactsOnAnyNumberOfThreads) {
    testing::ScratchDir dir;
    const BoardModel model = testing::modelOf(dir, muddle());
    const CopperConnection one = connectCopper(model, {.threads = 1, .stop = nullptr});
    ASSERT_GT(one.contacts.size(), 200u);
    // Contacts that each join two separate groups form a forest, so they number fewer than the
    // items; a list of all touching pairs could be longer.
    ASSERT_LT(one.contacts.size(), one.items.size());
    for (const unsigned threads : {2u, 3u, 8u, 31u}) {
        SCOPED_TRACE(threads);
        const CopperConnection many = connectCopper(model, {.threads = threads, .stop = nullptr});
        // The sizes must agree before the loop indexes both lists. It compares by position, so
        // neither the order of the contacts nor the point given for each may depend on the
        // threads.
        ASSERT_EQ(many.contacts.size(), one.contacts.size());
        for (std::size_t i = 0; i < one.contacts.size(); ++i) {
            EXPECT_EQ(many.contacts[i].first, one.contacts[i].first) << i;
            EXPECT_EQ(many.contacts[i].second, one.contacts[i].second) << i;
            EXPECT_EQ(many.contacts[i].at.x, one.contacts[i].at.x) << i;
            EXPECT_EQ(many.contacts[i].at.y, one.contacts[i].at.y) << i;
        }
    }
}

TEST(CopperConnect, AskedToStopItComesBackStoppedWithNoContacts) {
    testing::ScratchDir dir;
    const BoardModel model = testing::modelOf(dir, muddle());
    std::atomic<bool> stop{false};
    const CopperConnection going = connectCopper(model, {.threads = 2, .stop = &stop});
    EXPECT_FALSE(going.stopped);
    EXPECT_EQ(going.contacts.size(), connectCopper(model).contacts.size());
    // The flag is set before the calls, so this covers a search already asked to stop when it
    // begins.
    stop = true;
    for (const unsigned threads : {1u, 4u}) {
        const CopperConnection stopped = connectCopper(model, {.threads = threads, .stop = &stop});
        EXPECT_TRUE(stopped.stopped);
        EXPECT_TRUE(stopped.contacts.empty());
    }
}

} // namespace
} // namespace vesk
