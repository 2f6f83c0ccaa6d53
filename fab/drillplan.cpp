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
#include <string_view>
#include <unordered_map>

namespace vesk {

namespace {

// The point line of a hole without its first character, as the sorted
// list holds it: x and y in their written forms, appended to out.
void appendSortedEntry(std::string &out, const DrillHole &hole) {
    // " x  y " with its first character dropped: a negative x has no space
    // before it, so nothing is dropped but the space a positive one has.
    out += hole.x;
    out += hole.y.front() != '-' ? "  " : " ";
    out += hole.y;
    out += ' ';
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
        for (std::size_t k = 0; k < tool.holes.size(); ++k) {
            prefetchHole(board.holes, tool.holes, k);
            const PlanePoint next = placeOf(board.holes[tool.holes[k]]);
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
        prefetchHole(board.holes, finalOrder, k);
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
    // Keys alone, from each entry made in turn in one scratch string; the
    // rare tie past sixteen bytes makes its two entries again.
    std::string scratch;
    std::vector<Key> keys;
    keys.reserve(board.holes.size());
    for (std::size_t index = 0; index < board.holes.size(); ++index) {
        scratch.clear();
        appendSortedEntry(scratch, board.holes[index]);
        Key key{0, 0, index};
        for (std::size_t i = 0; i < 16; ++i) {
            const std::uint64_t byte = i < scratch.size() ? foldedForOrder(scratch[i]) : 0;
            (i < 8 ? key.high : key.low) |= byte << (8 * (7 - i % 8));
        }
        keys.push_back(key);
    }
    std::string first;
    std::string second;
    std::stable_sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        first.clear();
        second.clear();
        appendSortedEntry(first, board.holes[a.index]);
        appendSortedEntry(second, board.holes[b.index]);
        return compareEntriesFrom(first, second, 16) < 0;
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
    const auto byValue = [](std::string_view a, std::string_view b) {
        return compareDecimal(a, b) < 0;
    };
    // Each hole's tool by its exact text, found by hashing; the few distinct
    // texts are then ordered as decimals ("28" and "28.0" are one tool).
    std::unordered_map<std::string_view, std::size_t> textTool;
    for (const DrillHole &hole : board.holes) {
        if (hole.sized())
            textTool.emplace(hole.diameter, 0);
    }
    std::map<std::string_view, std::size_t, decltype(byValue)> toolOf(byValue);
    for (const auto &[text, tool] : textTool)
        toolOf.emplace(text, 0);
    // The first text of a value in board order names its tool, as before.
    for (const DrillHole &hole : board.holes) {
        if (!hole.sized())
            continue;
        const auto found = toolOf.find(hole.diameter);
        if (found->second == 0 && found->first != hole.diameter) {
            toolOf.erase(found);
            toolOf.emplace(hole.diameter, 1);
        } else {
            found->second = 1;
        }
    }
    for (auto &[diameter, index] : toolOf) {
        index = plan.tools.size();
        DrillTool tool;
        tool.number = static_cast<int>(plan.tools.size()) + 1;
        tool.diameter = std::string(diameter);
        plan.tools.push_back(std::move(tool));
    }
    for (auto &[text, tool] : textTool)
        tool = toolOf.find(text)->second;
    // The tool of each hole, Unsized for none: the holes themselves are
    // not visited again in the final file's order.
    constexpr std::uint32_t Unsized = 0xFFFFFFFF;
    std::vector<std::uint32_t> toolIndex(board.holes.size(), Unsized);
    const std::string_view *lastText = nullptr;
    std::size_t lastTool = 0;
    for (std::size_t i = 0; i < board.holes.size(); ++i) {
        const DrillHole &hole = board.holes[i];
        if (!hole.sized()) {
            plan.unsized.push_back(i);
            continue;
        }
        // Neighbours mostly share a size: the last one is tried first.
        const std::string_view diameter = hole.diameter;
        if (lastText == nullptr || *lastText != diameter) {
            const auto found = textTool.find(diameter);
            lastText = &found->first;
            lastTool = found->second;
        }
        toolIndex[i] = static_cast<std::uint32_t>(lastTool);
        DrillTool &tool = plan.tools[toolIndex[i]];
        tool.diameterMil = hole.diameterMil;
        ++(hole.kind == HoleKind::Pad ? tool.pads : tool.vias);
    }
    const std::vector<std::size_t> finalOrder = FinalFileOrder(board);
    for (std::size_t t = 0; t < plan.tools.size(); ++t)
        plan.tools[t].holes.reserve(plan.tools[t].pads + plan.tools[t].vias);
    for (const std::size_t index : finalOrder) {
        if (toolIndex[index] != Unsized)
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
