#include "fab/drillplan.h"

#include "base/printabletext.h"
#include "fab/decimaltext.h"
#include "fab/drillorder.h"
#include "files/entryorder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

namespace vesk {

namespace {

// The point line of a hole without its first character, as the sorted
// list holds it: x and y in their written forms.
std::string sortedEntry(const DrillHole &hole) {
    std::string entry;
    entry.reserve(hole.x.size() + hole.y.size() + 4);
    if (hole.x.front() != '-')
        entry += ' ';
    entry += hole.x;
    entry += ' ';
    if (hole.y.front() != '-')
        entry += ' ';
    entry += hole.y;
    entry += ' ';
    if (entry.front() == ' ')
        entry.erase(0, 1);
    return entry;
}

PlanePoint placeOf(const DrillHole &hole) {
    return {hole.xMil, hole.yMil};
}

std::string where(const DrillHole &hole) {
    return "(" + hole.x + ", " + hole.y + ")";
}

std::string what(const DrillHole &hole) {
    if (hole.kind == HoleKind::Via)
        return "via";
    // A name is the board's text, line ends and all: escaped, a finding
    // stays one line wherever it goes.
    return hole.name.empty() ? "pad" : "pad \"" + printableText(hole.name) + "\"";
}

DrillFinding finding(FindingKind kind, const DrillHole &hole, const std::string &text) {
    return DrillFinding{kind, hole.xMil, hole.yMil,
                        "line " + std::to_string(hole.line) + ": " + what(hole) + " at " +
                            where(hole) + " " + text,
                        hole.line};
}

// The length of the tools' paths one after another, from 0,0, in inches.
double travelInch(const BoardDrill &board, const std::vector<DrillTool> &tools) {
    double mil = 0;
    PlanePoint here{0, 0};
    for (const DrillTool &tool : tools) {
        for (const std::size_t index : tool.holes) {
            const PlanePoint next = placeOf(board.holes[index]);
            mil += std::hypot(next.x - here.x, next.y - here.y);
            here = next;
        }
    }
    return mil / 1000;
}

// Each tool's own shortest path, from where the one before ended; a tool
// keeps its sorted order where that is no longer.
std::vector<DrillTool> shortestTools(const BoardDrill &board, std::vector<DrillTool> tools) {
    PlanePoint here{0, 0};
    std::vector<PlanePoint> points;
    for (DrillTool &tool : tools) {
        points.clear();
        for (const std::size_t index : tool.holes)
            points.push_back(placeOf(board.holes[index]));
        std::vector<std::size_t> sorted(points.size());
        std::iota(sorted.begin(), sorted.end(), std::size_t(0));
        const std::vector<std::size_t> shortest = ShortestPath(points, here);
        if (PathLength(points, shortest, here) < PathLength(points, sorted, here)) {
            std::vector<std::size_t> holes;
            holes.reserve(tool.holes.size());
            for (const std::size_t k : shortest)
                holes.push_back(tool.holes[k]);
            tool.holes = std::move(holes);
        }
        if (!tool.holes.empty())
            here = placeOf(board.holes[tool.holes.back()]);
    }
    return tools;
}

void addFindings(const BoardDrill &board, const std::vector<std::size_t> &finalOrder,
                 DrillPlan &plan) {
    std::vector<DrillFinding> &out = plan.findings;
    for (const DrillHole &pad : board.undrilledPadsWithHole)
        out.push_back(finding(FindingKind::UndrilledPadWithHole, pad,
                              "has a " + pad.diameter +
                                  " mil hole but is not on layer 13, so it is not drilled"));
    for (const DrillHole &hole : board.holes) {
        if (hole.kind == HoleKind::Via && hole.sized() && hole.copperMil > 0 &&
            hole.diameterMil >= hole.copperMil)
            out.push_back(
                finding(FindingKind::ViaHoleNotSmaller, hole,
                        "has a " + hole.diameter + " mil hole, as large as its copper or larger"));
    }
    // Holes at the same place stand next to each other in the final file's
    // order, the first drilled there first.
    std::vector<std::pair<std::size_t, std::size_t>> again; // hole, first hole there
    for (std::size_t k = 1, first = 0; k < finalOrder.size(); ++k) {
        const DrillHole &hole = board.holes[finalOrder[k]];
        const DrillHole &previous = board.holes[finalOrder[k - 1]];
        if (hole.x == previous.x && hole.y == previous.y)
            again.emplace_back(finalOrder[k], finalOrder[first]);
        else
            first = k;
    }
    std::sort(again.begin(), again.end());
    for (const auto &[index, firstIndex] : again)
        out.push_back(finding(FindingKind::DrilledTwice, board.holes[index],
                              "is drilled again where the record of line " +
                                  std::to_string(board.holes[firstIndex].line) + " is drilled"));
    for (const DrillHole &hole : board.holes) {
        if (hole.kind == HoleKind::Pad && hole.sized() && hole.copperMil > 0 &&
            hole.diameterMil >= hole.copperMil)
            out.push_back(finding(FindingKind::HoleAsLargeAsPad, hole,
                                  "has a " + hole.diameter +
                                      " mil hole, as large as its pad or larger: likely an "
                                      "unplated mounting hole"));
    }
    for (const std::size_t index : plan.unsized)
        out.push_back(finding(FindingKind::UnsizedHole, board.holes[index],
                              "has no usable hole size; it is left out of the Excellon file"));
}

} // namespace

std::vector<std::size_t> FinalFileOrder(const BoardDrill &board) {
    // Each entry's first sixteen bytes, folded as the sorted list folds them,
    // decide almost every comparison; only longer entries that agree in all
    // sixteen are compared further.
    struct Key {
        std::uint64_t high;
        std::uint64_t low;
        std::size_t index;
    };
    std::vector<std::string> entries;
    entries.reserve(board.holes.size());
    std::vector<Key> keys;
    keys.reserve(board.holes.size());
    for (const DrillHole &hole : board.holes) {
        entries.push_back(sortedEntry(hole));
        const std::string &entry = entries.back();
        Key key{0, 0, keys.size()};
        for (std::size_t i = 0; i < 16; ++i) {
            const std::uint64_t byte = i < entry.size() ? foldedForOrder(entry[i]) : 0;
            (i < 8 ? key.high : key.low) |= byte << (8 * (7 - i % 8));
        }
        keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        return compareEntriesFrom(entries[a.index], entries[b.index], 16) < 0;
    });
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const Key &key : keys)
        order.push_back(key.index);
    return order;
}

DrillPlan planDrilling(const BoardDrill &board, DrillOrder order) {
    DrillPlan plan;
    plan.order = order;
    // Tools by diameter, compared as decimals: the board's text is exact.
    const auto byValue = [](const std::string &a, const std::string &b) {
        return compareDecimal(a, b) < 0;
    };
    std::map<std::string, std::size_t, decltype(byValue)> toolOf(byValue);
    for (const DrillHole &hole : board.holes) {
        if (hole.sized())
            toolOf.emplace(hole.diameter, 0);
    }
    for (auto &[diameter, index] : toolOf) {
        index = plan.tools.size();
        DrillTool tool;
        tool.number = static_cast<int>(plan.tools.size()) + 1;
        tool.diameter = diameter;
        plan.tools.push_back(std::move(tool));
    }
    std::vector<std::size_t> toolIndex(board.holes.size(), 0);
    for (std::size_t i = 0; i < board.holes.size(); ++i) {
        const DrillHole &hole = board.holes[i];
        if (!hole.sized()) {
            plan.unsized.push_back(i);
            continue;
        }
        toolIndex[i] = toolOf.find(hole.diameter)->second;
        DrillTool &tool = plan.tools[toolIndex[i]];
        tool.diameterMil = hole.diameterMil;
        ++(hole.kind == HoleKind::Pad ? tool.pads : tool.vias);
    }
    const std::vector<std::size_t> finalOrder = FinalFileOrder(board);
    for (const std::size_t index : finalOrder) {
        if (board.holes[index].sized())
            plan.tools[toolIndex[index]].holes.push_back(index);
    }
    plan.sortedTravelInch = travelInch(board, plan.tools);
    if (order == DrillOrder::Shortest) {
        std::vector<DrillTool> shortest = shortestTools(board, plan.tools);
        const double travel = travelInch(board, shortest);
        // Each tool is no longer than before, but it may end elsewhere; the
        // whole is kept only where it is no longer either.
        if (travel <= plan.sortedTravelInch) {
            plan.tools = std::move(shortest);
            plan.shortestTravelInch = travel;
        } else {
            plan.shortestTravelInch = plan.sortedTravelInch;
        }
    }
    addFindings(board, finalOrder, plan);
    return plan;
}

} // namespace vesk
