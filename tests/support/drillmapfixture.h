#pragma once

#include "conversion/drillholes.h"

#include <string>

namespace vesk::testing {

// A small board with three tools, an unsized via and a finding: the holes
// the map tests draw and look for.
inline DrillHole fixtureHole(double x, double y, HoleKind kind, double diameter,
                             std::string name = {}) {
    DrillHole hole;
    hole.x = std::to_string(static_cast<long>(x));
    hole.y = std::to_string(static_cast<long>(y));
    hole.xMil = x;
    hole.yMil = y;
    hole.kind = kind;
    if (diameter > 0) {
        hole.diameter = std::to_string(static_cast<long>(diameter));
        hole.diameterMil = diameter;
    }
    hole.name = std::move(name);
    return hole;
}

inline BoardDrill fixtureBoard() {
    BoardDrill board;
    board.boardName = "fixture.pcb";
    board.holes = {
        fixtureHole(1000, 1000, HoleKind::Pad, 28, "U1-1"),
        fixtureHole(1100, 1000, HoleKind::Pad, 28, "U1-2"),
        fixtureHole(1200, 1000, HoleKind::Pad, 40, "J1-1"),
        fixtureHole(1500, 1500, HoleKind::Via, 20),
        fixtureHole(2000, 1200, HoleKind::Via, 0),
        fixtureHole(1300, 1600, HoleKind::Pad, 40, "J1-2"),
        fixtureHole(500, 1800, HoleKind::Via, 20),
    };
    for (std::size_t i = 0; i < board.holes.size(); ++i)
        board.holes[i].line = 2 + 3 * i;
    board.extent = {400, 800, 2200, 2000, false};
    return board;
}

inline DrillTool fixtureTool(int number, double diameter, std::vector<std::size_t> holes,
                             const BoardDrill &board) {
    DrillTool tool;
    tool.number = number;
    tool.diameter = std::to_string(static_cast<long>(diameter));
    tool.diameterMil = diameter;
    for (const std::size_t index : holes)
        (board.holes[index].kind == HoleKind::Pad ? tool.pads : tool.vias) += 1;
    tool.holes = std::move(holes);
    return tool;
}

inline DrillPlan fixturePlan(const BoardDrill &board, DrillOrder order = DrillOrder::Sorted) {
    DrillPlan plan;
    plan.order = order;
    plan.tools = {fixtureTool(1, 20, {3, 6}, board), fixtureTool(2, 28, {0, 1}, board),
                  fixtureTool(3, 40, {2, 5}, board)};
    if (order == DrillOrder::Shortest)
        plan.tools[2].holes = {5, 2};
    plan.unsized = {4};
    plan.findings = {
        {FindingKind::UnsizedHole, 2000, 1200, "hole without a usable size at 2000, 1200"}};
    plan.sortedTravelInch = 4.2;
    plan.shortestTravelInch = order == DrillOrder::Shortest ? 3.9 : 0;
    return plan;
}

} // namespace vesk::testing
