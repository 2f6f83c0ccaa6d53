// The Excellon file as a real reader sees it: gerbv reads it and writes it
// out again in its own form, and the holes must come back the same.

#include "conversion/boardholes.h"
#include "conversion/drillplan.h"
#include "conversion/excellon.h"
#include "fabboard.h"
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

// x, y in tenths of a mil and the diameter in mil: what survives gerbv's
// own form (four decimals of an inch for places, three for sizes).
using Hit = std::tuple<long long, long long, long long>;

std::string gerbvPath() {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / "gerbv";
        if (std::filesystem::is_regular_file(candidate))
            return candidate.string();
    }
    return {};
}

std::multiset<Hit> boardHits(const BoardDrill &board) {
    std::multiset<Hit> hits;
    for (const DrillHole &hole : board.holes) {
        if (hole.sized())
            hits.emplace(std::llround(hole.xMil * 10), std::llround(hole.yMil * 10),
                         std::llround(hole.diameterMil));
    }
    return hits;
}

// gerbv's drill output: INCH with trailing zeros kept, two and four digits.
std::multiset<Hit> gerbvHits(const std::string &text) {
    std::multiset<Hit> hits;
    std::map<std::string, long long> diameters;
    std::istringstream in(text);
    std::string line;
    long long diameter = -1;
    bool inch = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with("INCH"))
            inch = true;
        const std::size_t c = line.find('C');
        if (line.starts_with("T") && c != std::string::npos) {
            diameters[line.substr(0, c)] = std::llround(std::stod(line.substr(c + 1)) * 1000);
        } else if (line.starts_with("T")) {
            diameter = diameters.count(line) ? diameters[line] : -1;
        } else if (line.starts_with("X")) {
            const std::size_t y = line.find('Y');
            hits.emplace(std::stoll(line.substr(1, y - 1)), std::stoll(line.substr(y + 1)),
                         diameter);
        }
    }
    EXPECT_TRUE(inch) << text;
    return hits;
}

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
        const auto read = ReadBoardDrill(dir.write("board.pcb", text));
        ASSERT_TRUE(read.ok()) << read.error().message;
        const std::multiset<Hit> expected = boardHits(read.value());
        ASSERT_FALSE(expected.empty());
        for (const DrillOrder order : {DrillOrder::Sorted, DrillOrder::Shortest}) {
            const std::string drl = dir.write(
                "board.drl", ExcellonText(read.value(), PlanDrilling(read.value(), order)));
            std::filesystem::remove(dir.file("out.drl"));
            const std::string command = "'" + gerbv + "' -x drill -o '" + dir.file("out.drl") +
                                        "' '" + drl + "' >/dev/null 2>'" + dir.file("err.txt") +
                                        "'";
            const int status = std::system(command.c_str());
            const std::string errors = readAll(dir.file("err.txt"));
            // gerbv ends with 0 even for a file it cannot read: its words tell.
            EXPECT_EQ(errors.find("Unknown file type"), std::string::npos) << errors;
            EXPECT_EQ(errors.find("Could not read"), std::string::npos) << errors;
            EXPECT_EQ(status, 0) << errors;
            EXPECT_EQ(gerbvHits(readAll(dir.file("out.drl"))), expected);
        }
    }
}

} // namespace
} // namespace vesk
