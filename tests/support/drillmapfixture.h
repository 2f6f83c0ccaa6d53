/*
 * Builds the same small board in two forms, as the text of a board file and as ready-made values,
 * along with a drill plan for it. fixtureBoard comes first: fixturePlan refers to its holes by
 * their index in the list, so a change in their order has to be carried into the plan, and a
 * change to the text into the values.
 */
#pragma once

#include "board/drillholes.h"

#include <string>
#include <vector>

namespace vesk::testing {

// A small board with three tools, an unsized via and a finding: the holes
// the map tests draw and look for. FixtureBoardText is the board file they
// are read from; the map tests use the values below so that the window tests
// need no file.
inline constexpr const char *FixtureBoardText = "PCB FILE 4\r\n"
                                                "CP\r\n1000 1000 60 60 1 28 1 13\r\nU1-1\r\n"
                                                "CP\r\n1100 1000 60 60 1 28 1 13\r\nU1-2\r\n"
                                                "CP\r\n1200 1000 80 80 1 40 1 13\r\nJ1-1\r\n"
                                                "CV\r\n1500 1500 40 20\r\n"
                                                "CV\r\n2000 1200\r\n"
                                                "CP\r\n1300 1600 80 80 1 40 1 13\r\nJ1-2\r\n"
                                                "CV\r\n500 1800 40 20\r\n"
                                                "CT\r\n400 800 2200 2000 4 8 1\r\n"
                                                "ENDPCB\r\n";

// The texts drop any fraction while the mil fields keep it, so the two agree only for whole
// numbers. A diameter of 0 leaves both diameter fields at their defaults, which makes the hole
// unsized.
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
    const std::size_t lines[] = {2, 5, 8, 11, 13, 15, 18};
    for (std::size_t i = 0; i < board.holes.size(); ++i)
        board.holes[i].line = lines[i];
    // The first four numbers are those of the CT record in the text.
    board.extent = {400, 800, 2200, 2000, false};
    return board;
}

inline DrillTool fixtureTool(int number, double diameter, std::vector<std::size_t> holes,
                             const BoardDrill &board) {
    DrillTool tool;
    tool.number = number;
    tool.diameter = std::to_string(static_cast<long>(diameter));
    tool.diameterMil = diameter;
    // Counts before the indices are moved into the tool below. Every index must lie within
    // board.holes.
    for (const std::size_t index : holes)
        (board.holes[index].kind == HoleKind::Pad ? tool.pads : tool.vias) += 1;
    tool.holes = std::move(holes);
    return tool;
}

// Each of the seven holes appears once, under the tool of its diameter or as unsized. The travel
// figures are fixed values, not worked out from the holes.
inline DrillPlan fixturePlan(const BoardDrill &board, DrillOrder order = DrillOrder::Sorted) {
    DrillPlan plan;
    plan.order = order;
    plan.tools = {fixtureTool(1, 20, {3, 6}, board), fixtureTool(2, 28, {0, 1}, board),
                  fixtureTool(3, 40, {2, 5}, board)};
    // Only the third tool's order differs between the two plans.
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
