#pragma once

// gerbv, the reader the tests read the Excellon files back with: it reads a
// file and writes it out again in its own drill form, or draws it as SVG.

#include "board/drillholes.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>

namespace vesk::testing {

// x, y in tenths of a mil and the diameter in mil: what survives gerbv's
// own form (four decimals of an inch for places, three for sizes).
using Hit = std::tuple<long long, long long, long long>;

// The sized holes of a board, as gerbv gives them back.
inline std::multiset<Hit> boardHits(const BoardDrill &board) {
    std::multiset<Hit> hits;
    for (const DrillHole &hole : board.holes) {
        if (hole.sized())
            hits.emplace(std::llround(hole.xMil * 10), std::llround(hole.yMil * 10),
                         std::llround(hole.diameterMil));
    }
    return hits;
}

inline std::string gerbvPath() {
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

struct GerbvReading {
    int status = -1;
    std::string errors; // gerbv ends with 0 even for a file it cannot read: its words tell
    std::string written;
};

// gerbv reads the file at path and writes it as format ("drill" or "svg").
inline GerbvReading readWithGerbv(const ScratchDir &dir, const std::string &gerbv,
                                  const std::string &path, std::string_view format = "drill") {
    const std::string out = dir.file("gerbv-out");
    const std::string err = dir.file("gerbv-err.txt");
    std::filesystem::remove(out);
    const std::string command = "'" + gerbv + "' -x " + std::string(format) + " -o '" + out +
                                "' '" + path + "' >/dev/null 2>'" + err + "'";
    GerbvReading reading;
    reading.status = std::system(command.c_str());
    reading.errors = readAll(err);
    reading.written = readAll(out);
    return reading;
}

// gerbv's drill output: INCH with trailing zeros kept, two and four digits.
inline std::multiset<Hit> gerbvHits(const std::string &text) {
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

} // namespace vesk::testing
