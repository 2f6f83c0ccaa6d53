// Nets from the copper, and the copper checked against the board's NETDEF
// blocks: opens and shorts at their places.

#include "fab/copperconnect.h"
#include "fab/netlist.h"
#include "fabboards.h"
#include "fabtestsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vesk {
namespace {

using testing::netBoard;
using testing::netdefBlock;

// Each net's pins, by the net's name.
std::map<std::string, std::set<std::string>> netsOf(const Netlist &netlist) {
    std::map<std::string, std::set<std::string>> out;
    for (std::size_t p = 0; p < netlist.pins.size(); ++p) {
        if (!netlist.padNet[p].empty())
            out[netlist.padNet[p]].insert(netlist.pins[p].name());
    }
    return out;
}

TEST(Nets, FromTheCopperNamedAfterTheirFirstPin) {
    testing::ScratchDir dir;
    const BoardModel model = testing::modelOf(dir, netBoard(false));
    const Netlist netlist = buildNetlist(model, connectCopper(model));
    EXPECT_FALSE(netlist.fromNetdef);
    const std::map<std::string, std::set<std::string>> expected = {
        {"R1-1", {"R1-1", "R2-1"}},
        {"R1-2", {"R1-2", "U1-1"}},
        {"R2-2", {"R2-2", "U1-2"}}, // top to bottom through the via
        {"N/C", {"M"}},
    };
    EXPECT_EQ(netsOf(netlist), expected);
    EXPECT_EQ(netlist.viaNet, std::vector<std::string>{"R2-2"});
    EXPECT_EQ(netlist.netCount, 3u);
    EXPECT_EQ(netlist.pinCount, 6u);
    EXPECT_TRUE(netlist.opens.empty());
    EXPECT_TRUE(netlist.shorts.empty());
}

TEST(Nets, TouchingOnOneLayerJoinsAndCrossingLayersDoesNot) {
    testing::ScratchDir dir;
    const auto pad = [](int x, int layer, const char *name) {
        return testing::fabPad(x, 0, 40, 0, layer, name, 2);
    };
    struct Case {
        const char *what;
        std::string records;
        bool joined;
    };
    const std::vector<Case> cases = {
        {"a track onto a pad's corner",
         pad(0, 1, "1") + pad(300, 1, "2") + testing::fabTrack(20, 25, 280, 25, 10, 1), true},
        {"a track just short of a pad",
         pad(0, 1, "1") + pad(300, 1, "2") + testing::fabTrack(0, 0, 274, 0, 10, 1), false},
        {"the same track on the other layer",
         pad(0, 1, "1") + pad(300, 1, "2") + testing::fabTrack(0, 0, 300, 0, 10, 6), false},
        {"top and bottom through a via",
         pad(0, 1, "1") + pad(300, 6, "2") + testing::fabTrack(0, 0, 150, 0, 10, 1) +
             testing::fabTrack(150, 0, 300, 0, 10, 6) + "FV\r\n150 0 40 20\r\n",
         true},
        {"an arc between two pads",
         pad(0, 1, "1") + pad(200, 1, "2") + "FA\r\n100 0 100 3 10 1\r\n", true},
        {"pads that overlap", pad(0, 1, "1") + pad(39, 1, "2"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BoardModel model = testing::modelOf(
            dir, "PCB FILE 4\r\n" + testing::fabComponent("U1", c.records) + "ENDPCB\r\n");
        const Netlist netlist = buildNetlist(model, connectCopper(model));
        ASSERT_EQ(netlist.padNet.size(), 2u);
        // Pads alone are each "N/C"; joined, both take the first pin's name.
        EXPECT_EQ(netlist.padNet[0] == "U1-1" && netlist.padNet[1] == "U1-1", c.joined)
            << netlist.padNet[0] << " " << netlist.padNet[1];
    }
}

TEST(Nets, ANetdefBoardGivesItsOpenAndItsShortAtTheirPlaces) {
    testing::ScratchDir dir;
    const std::string nets = netdefBlock("GND", "R1-1\r\nR2-1\r\nR3-1\r\n") +
                             netdefBlock("SIG", "R1-2\r\nU1-1\r\n") +
                             netdefBlock("OUT", "R2-2\r\nU1-2\r\nQ9-1\r\n");
    const BoardModel model = testing::modelOf(dir, netBoard(true, nets));
    const Netlist netlist = buildNetlist(model, connectCopper(model));
    EXPECT_TRUE(netlist.fromNetdef);
    ASSERT_EQ(netlist.opens.size(), 1u);
    EXPECT_EQ(netlist.opens[0].net, "GND");
    EXPECT_EQ(netlist.opens[0].pins, (std::vector<std::string>{"R1-1", "R3-1"}));
    EXPECT_EQ(netlist.opens[0].places[1].x, 2500);
    ASSERT_EQ(netlist.shorts.size(), 1u);
    EXPECT_EQ(netlist.shorts[0].first, "OUT");
    EXPECT_EQ(netlist.shorts[0].second, "SIG");
    EXPECT_DOUBLE_EQ(netlist.shorts[0].at.x, 1200);
    EXPECT_DOUBLE_EQ(netlist.shorts[0].at.y, 1487.5);
    ASSERT_EQ(netlist.warnings.size(), 1u);
    EXPECT_NE(netlist.warnings[0].find("net \"OUT\" names Q9-1, which no pad of the board is"),
              std::string::npos);
    // The via's copper is shorted to SIG: it takes the net defined first.
    EXPECT_EQ(netlist.viaNet, std::vector<std::string>{"SIG"});
    EXPECT_EQ(netsOf(netlist).at("GND"), (std::set<std::string>{"R1-1", "R2-1", "R3-1"}));

    // The same nets on the board without the open and the short: none.
    const BoardModel clean =
        testing::modelOf(dir, netBoard(false, netdefBlock("GND", "R1-1\r\nR2-1\r\n") +
                                                  netdefBlock("SIG", "R1-2\r\nU1-1\r\n") +
                                                  netdefBlock("OUT", "R2-2\r\nU1-2\r\n")));
    const Netlist checked = buildNetlist(clean, connectCopper(clean));
    EXPECT_TRUE(checked.opens.empty());
    EXPECT_TRUE(checked.shorts.empty());
    EXPECT_EQ(checked.netCount, 3u);
    EXPECT_EQ(checked.pinCount, 6u);
}

// Copper that touches itself over a million times: the nets and the short
// come out as for any board, from one joining pair an item at most.
TEST(Nets, CopperTouchingItselfOverAndOverKeepsAPairAnItem) {
    testing::ScratchDir dir;
    std::string records =
        testing::fabPad(0, 0, 40, 0, 1, "1", 2) + testing::fabPad(3000, 0, 40, 0, 1, "2", 2);
    constexpr int Tracks = 1500; // each touches every other: 1.1 million pairs
    for (int t = 0; t < Tracks; ++t)
        records += testing::fabTrack(0, t % 10, 3000, t % 10, 10, 1);
    const BoardModel model = testing::modelOf(
        dir, "PCB FILE 4\r\n" + testing::fabComponent("U1", records) +
                 netdefBlock("A", "U1-1\r\n") + netdefBlock("B", "U1-2\r\n") + "ENDPCB\r\n");
    const CopperConnection copper = connectCopper(model);
    EXPECT_LT(copper.contacts.size(), copper.items.size());
    const Netlist netlist = buildNetlist(model, copper);
    ASSERT_EQ(netlist.shorts.size(), 1u);
    EXPECT_EQ(netlist.shorts[0].first, "A");
    EXPECT_EQ(netlist.shorts[0].second, "B");
    // Where the second pad first meets the copper joined to the first.
    EXPECT_GT(netlist.shorts[0].at.x, 2970);
    EXPECT_TRUE(netlist.opens.empty());
}

TEST(Nets, NaturalOrder) {
    EXPECT_TRUE(naturalLess("R7-1", "R10-1"));
    EXPECT_FALSE(naturalLess("R10-1", "R7-1"));
    EXPECT_TRUE(naturalLess("C1-2", "R1-1"));
    EXPECT_TRUE(naturalLess("R1-2", "R1-10"));
    EXPECT_FALSE(naturalLess("R1-1", "R1-1"));
}

TEST(Nets, AGridOfManyPadsIsJoinedRowByRow) {
    // 40 rows of 50 pads, each row joined by one track: 40 nets, named after
    // each row's first pin, whatever the order of the records.
    std::string records;
    for (int row = 0; row < 40; ++row) {
        std::string pads;
        for (int col = 49; col >= 0; --col)
            pads += testing::fabPad(col * 100, row * 100, 50, 0, 1, std::to_string(col + 1), 2);
        records += testing::fabComponent("J" + std::to_string(row + 1), pads);
        records += testing::fabTrack(0, row * 100, 4900, row * 100, 10, 1);
    }
    testing::ScratchDir dir;
    const BoardModel model = testing::modelOf(dir, "PCB FILE 4\r\n" + records + "ENDPCB\r\n");
    const Netlist netlist = buildNetlist(model, connectCopper(model));
    EXPECT_EQ(netlist.netCount, 40u);
    EXPECT_EQ(netlist.pinCount, 2000u);
    EXPECT_EQ(netlist.padNet[0], "J1-1");
    EXPECT_EQ(netlist.padNet[1999], "J40-1");
}

} // namespace
} // namespace vesk
