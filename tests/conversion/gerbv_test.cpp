// The Excellon file as a real reader sees it: gerbv reads it and writes it
// out again in its own form, and the holes must come back the same.

#include "board/boardholes.h"
#include "fab/drillplan.h"
#include "fab/excellon.h"
#include "fabboard.h"
#include "gerbvrun.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <tuple>

namespace vesk {
namespace {

using testing::readAll;
using testing::ScratchDir;

using testing::boardHits;
using testing::gerbvHits;
using testing::gerbvPath;
using testing::Hit;
using testing::readWithGerbv;

std::string board(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::ostringstream out;
    out << "PCB FILE 4\r\n";
    const char *const sizes[] = {"28", "31.5", "40", "125", "0", "12"};
    for (int i = 0; i < 300; ++i) {
        const long long x = static_cast<long long>(random() % 80000) - 20000;
        const long long y = static_cast<long long>(random() % 60000) - 10000;
        out << (i % 4 ? "CP\r\n" : "CV\r\n") << x / 10 << (x % 10 ? "." : "")
            << (x % 10 ? std::to_string(std::abs(x % 10)) : "") << " " << y;
        if (i % 4)
            out << " 62 62 1 " << sizes[random() % 6] << " 1 13\r\nP" << i << "\r\n";
        else
            out << " 62 " << sizes[random() % 6] << "\r\n";
    }
    out << "ENDPCB\r\n";
    return out.str();
}

TEST(GerbvRoundTrip, ReadsEveryHoleBackWithItsSize) {
    const std::string gerbv = gerbvPath();
    if (gerbv.empty())
        GTEST_SKIP() << "gerbv is not installed (scripts/setup installs it)";
    ScratchDir dir;
    const std::string boards[] = {std::string(testing::FabBoard), board(1), board(2)};
    for (const std::string &text : boards) {
        const auto read = readBoardDrill(dir.write("board.pcb", text));
        ASSERT_TRUE(read.ok()) << read.error().message;
        const std::multiset<Hit> expected = boardHits(read.value());
        ASSERT_FALSE(expected.empty());
        for (const DrillOrder order : {DrillOrder::Sorted, DrillOrder::Shortest}) {
            const std::string drl = dir.write(
                "board.drl", excellonText(read.value(), planDrilling(read.value(), order)));
            const auto reading = readWithGerbv(dir, gerbv, drl);
            EXPECT_EQ(reading.errors, "");
            EXPECT_EQ(reading.status, 0) << reading.errors;
            EXPECT_EQ(gerbvHits(reading.written), expected);
        }
    }
}

// Without a sized hole the program has no tool: it unloads the tool instead,
// and gerbv still takes it for a drill file, with no hole in it.
TEST(GerbvRoundTrip, AProgramWithoutToolsIsReadAsAnEmptyDrillFile) {
    const std::string gerbv = gerbvPath();
    if (gerbv.empty())
        GTEST_SKIP() << "gerbv is not installed (scripts/setup installs it)";
    ScratchDir dir;
    for (const std::string_view text :
         {"PCB FILE 4\r\nENDPCB\r\n",
          "PCB FILE 4\r\nCV\r\n10 10\r\nCV\r\n20 20 40 0\r\nENDPCB\r\n"}) {
        const auto board = readBoardDrill(dir.write("Y2K.pcb", text));
        ASSERT_TRUE(board.ok()) << board.error().message;
        const auto drl =
            excellonFile(board.value(), planDrilling(board.value(), DrillOrder::Sorted), "Y2K.pcb");
        ASSERT_TRUE(drl.ok()) << drl.error().message;
        const auto reading = readWithGerbv(dir, gerbv, dir.write("Y2K.drl", drl.value()));
        EXPECT_EQ(reading.errors, "") << text;
        EXPECT_EQ(reading.status, 0);
        EXPECT_NE(reading.written.find("M48"), std::string::npos) << reading.written;
        EXPECT_EQ(gerbvHits(reading.written), std::multiset<Hit>{});
    }
}

// A board of vias, one per hole size from 0.1 mil on in steps of 0.1 mil.
std::string viasOfSizes(int sizes) {
    std::string text = "PCB FILE 4\r\n";
    for (int i = 1; i <= sizes; ++i)
        text += "CV\r\n" + std::to_string(i * 100) + " 0 2000 " + std::to_string(i / 10) + "." +
                std::to_string(i % 10) + "\r\n";
    return text + "ENDPCB\r\n";
}

// One pad with the given x, y and hole size, on board line 2.
std::string onePad(std::string_view x, std::string_view y, std::string_view size) {
    return "PCB FILE 4\r\nCP\r\n" + std::string(x) + " " + std::string(y) + " 200 200 1 " +
           std::string(size) + " 1 13\r\nP1\r\nENDPCB\r\n";
}

// An inch text of the given length, 1.25 and zeros and a last 1, and the mil
// it is written from; and a hole size the same way from 0.028 inch.
std::string inches(std::size_t characters) {
    return "1.25" + std::string(characters - 5, '0') + "1";
}
std::string milOf(const std::string &inch) {
    return inch.substr(0, 1) + inch.substr(2, 3) + "." + inch.substr(5);
}
std::string sizeInches(std::size_t characters) {
    return "0.028" + std::string(characters - 6, '0') + "1";
}
std::string sizeMilOf(const std::string &inch) {
    return inch.substr(2, 3) + "." + inch.substr(5);
}

// What the file cannot say is refused, found by trying gerbv: it takes tool
// numbers up to 9998, numbers of up to 31 characters and hole sizes below 4
// inches. Up to the limits gerbv reads every hole with nothing to say; past
// them it misreads the file (a tool out of bounds, a number read as two, a
// size taken for mils), and the writer refuses it with the board and, for a
// hole, its line.
TEST(GerbvRoundTrip, WhatTheReaderCannotTakeIsRefusedNamingTheBoardAndLine) {
    const std::string gerbv = gerbvPath();
    ScratchDir dir;
    const std::string takes = " characters; an Excellon file's reader takes at most 31";
    const struct {
        std::string board;
        std::string refusal; // after the board's path; empty: written
        bool misread;        // by gerbv, were it written all the same
    } cases[] = {
        {viasOfSizes(9998), "", false},
        {viasOfSizes(9999),
         ": the board has 9999 hole sizes; an Excellon file can name at most 9998 tools", true},
        {onePad(milOf(inches(31)), "-" + milOf(inches(30)), sizeMilOf(sizeInches(31))), "", false},
        {onePad(milOf(inches(32)), "0", "28"),
         ":2: the pad's x in inches, " + inches(32) + ", has 32" + takes, true},
        {onePad("0", "-" + milOf(inches(31)), "28"),
         ":2: the pad's y in inches, -" + inches(31) + ", has 32" + takes, true},
        // gerbv would take a size one longer: the limit is one for every number.
        {onePad("0", "0", sizeMilOf(sizeInches(32))),
         ":2: the pad's hole size in inches, " + sizeInches(32) + ", has 32" + takes, false},
        {onePad("0", "0", "3999.9"), "", false},
        {onePad("0", "0", "4000"),
         ":2: the pad's hole size, 4.0000 in, is 4 inches or more; an Excellon file's "
         "reader takes such a size for mils",
         true},
    };
    for (const auto &c : cases) {
        const std::string path = dir.write("limits.pcb", c.board);
        const auto board = readBoardDrill(path);
        ASSERT_TRUE(board.ok()) << board.error().message;
        const DrillPlan plan = planDrilling(board.value(), DrillOrder::Sorted);
        const auto drl = excellonFile(board.value(), plan, path);
        if (!c.refusal.empty()) {
            ASSERT_FALSE(drl.ok()) << c.refusal;
            EXPECT_EQ(drl.error().kind, ErrorKind::BadBoard);
            EXPECT_EQ(drl.error().message, path + c.refusal);
        } else {
            ASSERT_TRUE(drl.ok()) << drl.error().message;
            EXPECT_EQ(drl.value(), excellonText(board.value(), plan));
        }
        if (gerbv.empty())
            continue;
        // What gerbv makes of the text written all the same.
        const std::string written = dir.write("limits.drl", excellonText(board.value(), plan));
        const auto drawn = readWithGerbv(dir, gerbv, written, "svg");
        if (c.misread) {
            EXPECT_NE(drawn.errors, "") << c.refusal;
            continue;
        }
        EXPECT_EQ(drawn.errors.substr(0, 2000), "");
        if (!c.refusal.empty())
            continue;
        // Every hole drawn (gerbv's own drill form renumbers tools past 9989).
        std::size_t paths = 0;
        for (std::size_t at = 0; (at = drawn.written.find("<path", at)) != std::string::npos; ++at)
            ++paths;
        EXPECT_EQ(paths, board.value().holes.size());
        if (board.value().holes.size() == 1) {
            const auto reading = readWithGerbv(dir, gerbv, written);
            EXPECT_EQ(reading.errors, "");
            EXPECT_EQ(gerbvHits(reading.written), boardHits(board.value()));
        }
    }
}

} // namespace
} // namespace vesk
