#pragma once

#include "base/result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// What the added outputs (Excellon, drill report, drill map) are made from.
// Board units are mil (1/1000 inch). Coordinates and sizes keep the board's
// decimal text for exact writing, and carry a number beside it for geometry.

enum class HoleKind { Pad, Via };

struct DrillHole {
    std::string x; // plain decimal text, as the point file has it
    std::string y;
    double xMil = 0;
    double yMil = 0;
    HoleKind kind = HoleKind::Pad;
    std::string diameter;   // hole diameter text; empty when the record holds no usable size
    double diameterMil = 0; // > 0 exactly when the hole is sized
    double copperMil = 0;   // copper diameter of the pad or via, 0 when unknown
    std::string name;       // the pad's name where the board gives one
    std::size_t line = 0;   // board line of the record
    // The pad's copper across x and y (for a via both are its diameter), 0
    // when unknown; copperMil is the smaller of the two, the copper a hole
    // must leave around itself.
    double copperXMil = 0;
    double copperYMil = 0;

    bool sized() const { return diameterMil > 0; }
};

// Asks for the hole at holes[order[k + ahead]] ahead of its use: a tool's
// holes come in an order of their own, each elsewhere in memory, and a
// writer that waits for each in turn spends most of its time waiting.
inline void prefetchHole(const std::vector<DrillHole> &holes, const std::vector<std::size_t> &order,
                         std::size_t k) {
    constexpr std::size_t Ahead = 12;
    if (k + Ahead < order.size() && order[k + Ahead] < holes.size()) {
        const DrillHole &hole = holes[order[k + Ahead]];
        __builtin_prefetch(&hole);
        __builtin_prefetch(&hole.xMil);
    }
}

// Every coordinate of every record the board holds that carries x and y.
struct BoardExtent {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    bool empty = true;
};

// A finding of the drill report, at a place on the board.
enum class FindingKind {
    UndrilledPadWithHole, // a pad with a hole size that is not on the drilled layer
    ViaHoleNotSmaller,    // a via whose hole is as large as its copper or larger
    DrilledTwice,         // the same place drilled twice
    HoleAsLargeAsPad,     // likely an unplated mounting hole
    UnsizedHole,          // a drilled hole without a usable size
};

struct DrillFinding {
    FindingKind kind;
    double xMil = 0;
    double yMil = 0;
    std::string text;     // "line N: " and one line for a person, with its coordinates
    std::size_t line = 0; // board line of the record it is about
};

// The drilled holes (in board order, exactly the points of the point file),
// the board's extent and the pads that carry a hole size but are not drilled.
struct BoardDrill {
    std::string boardName; // file name of the board
    std::vector<DrillHole> holes;
    std::vector<DrillHole> undrilledPadsWithHole;
    BoardExtent extent;
};

enum class DrillOrder { Sorted, Shortest };

// One tool per distinct hole diameter, in ascending diameter; tools are
// numbered from 1.
struct DrillTool {
    int number = 0;
    std::string diameter; // the board's text (mil)
    double diameterMil = 0;
    std::vector<std::size_t> holes; // indices into BoardDrill::holes, in drilling order
    std::size_t pads = 0;
    std::size_t vias = 0;
};

struct DrillPlan {
    DrillOrder order = DrillOrder::Sorted;
    std::vector<DrillTool> tools;
    std::vector<std::size_t> unsized; // indices of drilled holes without a usable size
    std::vector<DrillFinding> findings;
    double sortedTravelInch = 0;
    double shortestTravelInch = 0; // 0 unless the shortest order was computed
};

} // namespace vesk
