#include "drillfiles/sortedlist.h"
#include "files/bytebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

// The order written plainly: byte by byte with the list's case rule, the
// shorter first where one begins the other; equal entries in insertion order.
std::vector<std::string> plainlySorted(std::vector<std::string> entries) {
    std::stable_sort(
        entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(),
                [](char x, char y) { return SortedList::folded(x) < SortedList::folded(y); });
        });
    return entries;
}

std::vector<std::string> inOrder(SortedList &list) {
    std::vector<std::string> order;
    list.forEachInOrder([&](std::string_view entry) { order.emplace_back(entry); });
    return order;
}

// Entries as points give them, and the rarer forms beside them: long ones,
// ones with letters, ones that begin one another, empty ones.
std::vector<std::string> randomEntries(unsigned seed, std::size_t count) {
    std::mt19937 random(seed);
    const auto pick = [&](unsigned n) {
        return random() % n;
    };
    const auto number = [&]() {
        std::string n = std::to_string(pick(4) == 0 ? pick(30) : pick(200000));
        if (pick(10) == 0)
            n += "." + std::to_string(pick(1000));
        return n;
    };
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < count; ++i) {
        std::string entry;
        switch (pick(20)) {
        case 0:
            entry = std::string(pick(24), 'x');
            entry += pick(2) ? "Ab" : "aB";
            break;
        case 1:
            entry = number() + "  " + number() + " " + std::string(pick(3), '9');
            break;
        case 2:
            entry = number().substr(0, pick(4));
            break;
        case 3:
            entry = std::string("1") + char(pick(2) ? 'a' : 'A') + number();
            break;
        default:
            entry = (pick(8) == 0 ? "-" : "") + number() + (pick(5) == 0 ? " -" : "  ") + number() +
                    " ";
            break;
        }
        entries.push_back(entry);
    }
    return entries;
}

TEST(SortedList, TheCaseRuleFoldsOnlyTheLetters) {
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const bool upper = c >= 'A' && c <= 'Z';
        EXPECT_EQ(SortedList::folded(ch), upper ? c + ('a' - 'A') : c) << "byte " << c;
    }
}

TEST(SortedList, OrdersAsThePlainRuleForEveryFormOfEntry) {
    const std::vector<std::string> cases = {"1200  3400 ",
                                            "120  3400 ",
                                            "900  3400 ",
                                            "1200  500 ",
                                            "1200  3400 ",
                                            "ABC",
                                            "abc",
                                            "Abd",
                                            "123456789012345",
                                            "1234567890123456",
                                            "123456789012345x",
                                            "12345678901234",
                                            "1234567890123X",
                                            "1234567890123a",
                                            "",
                                            " ",
                                            "12",
                                            std::string("12\0\0", 4)};
    SortedList list;
    for (const std::string &entry : cases)
        list.add(entry);
    EXPECT_EQ(inOrder(list), plainlySorted(cases));
}

TEST(SortedList, EntryAndEveryWayOfReadingGiveTheSameOrder) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        const std::vector<std::string> entries = randomEntries(seed, 5000);
        const std::vector<std::string> expected = plainlySorted(entries);

        SortedList whole;
        for (const std::string &entry : entries)
            whole.add(entry);
        std::vector<std::string> byIndex;
        for (std::size_t i = 0; i < whole.count(); ++i)
            byIndex.emplace_back(whole.entry(i));
        EXPECT_EQ(byIndex, expected) << "seed " << seed;

        // Parts sorted apart, then adopted, as the threads of a large board
        // do: two on two CPUs, more on more.
        const std::size_t parts = seed == 1 ? 2 : 5;
        const auto adopted = [&]() {
            SortedList list;
            for (std::size_t part = 0; part < parts; ++part) {
                SortedList piece;
                for (std::size_t i = part * entries.size() / parts;
                     i < (part + 1) * entries.size() / parts; ++i)
                    piece.add(entries[i]);
                if (part % 2 == 0)
                    (void)piece.entry(0);
                if (part == 0)
                    list = std::move(piece);
                else
                    list.adopt(std::move(piece));
            }
            return list;
        };
        SortedList merged = adopted();
        EXPECT_EQ(merged.count(), entries.size());
        EXPECT_EQ(inOrder(merged), expected) << "seed " << seed;

        SortedList pieces = adopted();
        std::vector<std::vector<std::string>> measured(8);
        std::vector<std::vector<std::string>> visited(8);
        const std::size_t count = pieces.forEachInOrderInPieces(
            8, [&](std::size_t k, std::string_view e) { measured[k].emplace_back(e); },
            [](std::size_t) { return true; },
            [&](std::size_t k, std::string_view e) { visited[k].emplace_back(e); });
        std::vector<std::string> all;
        std::size_t measuredCount = 0;
        for (std::size_t k = 0; k < count; ++k) {
            all.insert(all.end(), visited[k].begin(), visited[k].end());
            measuredCount += measured[k].size();
            EXPECT_EQ(measured[k].size(), visited[k].size());
        }
        EXPECT_GT(count, 1u);
        EXPECT_EQ(measuredCount, entries.size());
        EXPECT_EQ(all, expected) << "seed " << seed;
    }
}

// Long lists are sorted in pieces cut by their first bytes: full pieces,
// nearly empty ones and one-entry ones all keep the plain order.
TEST(SortedList, LongListsKeepThePlainOrder) {
    std::vector<std::string> entries = randomEntries(7, 150000);
    for (int i = 0; i < 40; ++i)
        entries.push_back(std::string(1, char('a' + i % 20)) + std::to_string(i));
    SortedList list;
    for (const std::string &entry : entries)
        list.add(entry);
    EXPECT_EQ(inOrder(list), plainlySorted(entries));
}

// A long list whose entries all begin with two bytes of a number is cut by
// those two in place, not stably: entries the case rule makes equal (and
// that print differently) still come in the order they were added.
TEST(SortedList, LongListsOfNumbersKeepTheOrderOfEqualEntries) {
    std::vector<std::string> entries;
    std::mt19937 random(11);
    for (int i = 0; i < 80000; ++i) {
        entries.push_back(std::to_string(10 + random() % 90) + " " + std::to_string(random()));
        if (i % 97 == 0)
            entries.push_back(std::to_string(10 + i % 7) + " the same text " +
                              (random() % 2 ? "Ab" : "aB") + std::to_string(i % 3));
    }
    SortedList list;
    for (const std::string &entry : entries)
        list.add(entry);
    EXPECT_EQ(inOrder(list), plainlySorted(entries));
}

// Entries that share their first eight bytes are put in order by the rest:
// runs of a few out of place and runs too long to insert one by one, with
// and without long entries in the list.
TEST(SortedList, EntriesSharingTheirStartKeepThePlainOrder) {
    for (const bool withLong : {false, true}) {
        std::vector<std::string> entries;
        for (int i = 0; i < 400; ++i) {
            entries.push_back("1234567 " + std::to_string(999 - i % 200));
            if (i % 3 == 0)
                entries.push_back("7654321 " + std::to_string(i % 7));
            if (withLong && i % 50 == 0)
                entries.push_back("1234567 " + std::to_string(i) + " and a longer tail");
        }
        SortedList list;
        for (const std::string &entry : entries)
            list.add(entry);
        EXPECT_EQ(inOrder(list), plainlySorted(entries)) << (withLong ? "with" : "without");
    }
}

// Short entries may hold bytes no number has (a comma, a plus, a tab): the
// sort made for numbers' bytes gives way to the plain one, for a whole list
// or for a piece of a long one, with the same order; past the eighth byte
// such a byte only leaves more for the last step to put in order.
TEST(SortedList, ShortEntriesOfOtherBytesKeepThePlainOrder) {
    const std::string numberBytes = " -.0123456789";
    const std::string otherBytes = ",+/:#\t";
    struct Case {
        std::size_t count;
        std::size_t otherAt; // where an entry may hold another byte
    } cases[] = {{5000, 3}, {70000, 0}, {70000, 6}, {5000, 8}, {70000, 9}};
    for (const Case &c : cases) {
        std::mt19937 random(unsigned(c.count + c.otherAt));
        std::vector<std::string> entries;
        for (std::size_t i = 0; i < c.count; ++i) {
            std::string entry;
            for (std::size_t k = 1 + random() % 15; k > 0; --k)
                entry += numberBytes[random() % numberBytes.size()];
            if (i % 100 == 7 && entry.size() > c.otherAt)
                entry[c.otherAt] = otherBytes[random() % otherBytes.size()];
            entries.push_back(entry);
        }
        SortedList list;
        for (const std::string &entry : entries)
            list.add(entry);
        EXPECT_EQ(inOrder(list), plainlySorted(entries))
            << c.count << " entries, another byte at " << c.otherAt;
    }
}

TEST(SortedList, ListGivenAwayByAdoptTakesNewEntries) {
    SortedList taker;
    SortedList given;
    given.add("a text longer than any key holds");
    given.add("5  6 ");
    taker.adopt(std::move(given));
    EXPECT_EQ(given.count(), 0u);
    given.add("another text longer than any key holds");
    given.add("7  8 ");
    EXPECT_EQ(inOrder(given),
              (std::vector<std::string>{"7  8 ", "another text longer than any key holds"}));
    EXPECT_EQ(inOrder(taker),
              (std::vector<std::string>{"5  6 ", "a text longer than any key holds"}));
}

TEST(ByteBuffer, MovedFromIsEmpty) {
    ByteBuffer from(64);
    ByteBuffer to(std::move(from));
    EXPECT_EQ(from.size(), 0u);
    EXPECT_EQ(to.size(), 64u);
    from.grow(16, 0);
    from.data()[15] = 'x';
    to = std::move(from);
    EXPECT_EQ(from.size(), 0u);
    EXPECT_EQ(to.data()[15], 'x');
}

} // namespace
} // namespace vesk
