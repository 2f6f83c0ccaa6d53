#include "fab/drillplan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vesk {
namespace {

DrillHole hole(std::string x, std::string y, HoleKind kind, std::string diameter, double copper,
               std::size_t line) {
    DrillHole h;
    h.xMil = std::stod(x);
    h.yMil = std::stod(y);
    h.x = std::move(x);
    h.y = std::move(y);
    h.kind = kind;
    h.line = line;
    if (!diameter.empty()) {
        h.diameterMil = std::stod(diameter);
        h.diameter = std::move(diameter);
    }
    h.copperMil = h.copperXMil = h.copperYMil = copper;
    return h;
}

BoardDrill board() {
    BoardDrill b;
    b.boardName = "board.pcb";
    b.holes = {
        hole("900", "100", HoleKind::Pad, "100", 125, 1), // T3
        hole("1200", "50", HoleKind::Pad, "28", 62, 2),   // T1
        hole("120", "50", HoleKind::Pad, "28", 62, 3),    // T1
        hole("1200", "50", HoleKind::Via, "35.5", 30, 4), // T2, on the pad of line 2
        hole("-5", "0", HoleKind::Via, "", 40, 5),        // no size
        hole("0", "0", HoleKind::Pad, "28", 28, 6),       // T1, hole as large as its pad
    };
    b.undrilledPadsWithHole = {hole("10", "20", HoleKind::Pad, "30", 50, 7)};
    return b;
}

TEST(DrillPlan, ToolsAscendByValueWithHitsInTheFinalFileOrder) {
    const BoardDrill b = board();
    const DrillPlan plan = planDrilling(b, DrillOrder::Sorted);
    ASSERT_EQ(plan.tools.size(), 3u);
    const std::vector<std::string> diameters = {plan.tools[0].diameter, plan.tools[1].diameter,
                                                plan.tools[2].diameter};
    EXPECT_EQ(diameters, (std::vector<std::string>{"28", "35.5", "100"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plan.tools[static_cast<std::size_t>(i)].number, i + 1);
    // Text order: "0", "120", "1200" (not numeric for longer numbers).
    EXPECT_EQ(plan.tools[0].holes, (std::vector<std::size_t>{5, 2, 1}));
    EXPECT_EQ(plan.tools[0].pads, 3u);
    EXPECT_EQ(plan.tools[1].vias, 1u);
    EXPECT_EQ(plan.unsized, (std::vector<std::size_t>{4}));
    EXPECT_EQ(FinalFileOrder(b), (std::vector<std::size_t>{4, 5, 2, 1, 3, 0}));
    // 0,0 -> 0,0 -> 120,50 -> 1200,50 -> 1200,50 -> 900,100
    const double mil = 130 + 1080 + std::hypot(300.0, 50.0);
    EXPECT_NEAR(plan.sortedTravelInch, mil / 1000, 1e-9);
    EXPECT_EQ(plan.shortestTravelInch, 0);
}

TEST(DrillPlan, FindingsNameTheirPlaces) {
    const DrillPlan plan = planDrilling(board(), DrillOrder::Sorted);
    std::vector<std::pair<FindingKind, std::string>> got;
    for (const DrillFinding &f : plan.findings)
        got.emplace_back(f.kind, f.text);
    const std::vector<std::pair<FindingKind, std::string>> expected = {
        {FindingKind::UndrilledPadWithHole,
         "line 7: pad at (10, 20) has a 30 mil hole but is not on layer 13, so it is not drilled"},
        {FindingKind::ViaHoleNotSmaller,
         "line 4: via at (1200, 50) has a 35.5 mil hole, as large as its copper or larger"},
        {FindingKind::DrilledTwice,
         "line 4: via at (1200, 50) is drilled again where the record of line 2 is drilled"},
        {FindingKind::HoleAsLargeAsPad,
         "line 6: pad at (0, 0) has a 28 mil hole, as large as its pad or larger: likely an "
         "unplated mounting hole"},
        {FindingKind::UnsizedHole,
         "line 5: via at (-5, 0) has no usable hole size; it is left out of the Excellon file"},
    };
    EXPECT_EQ(got, expected);
}

TEST(DrillPlan, ShortestOrderIsNeverLongerAndKeepsEveryHoleOnItsTool) {
    BoardDrill b;
    for (int i = 0; i < 300; ++i) {
        const int x = (i * 7919) % 2000;
        const int y = (i * 104729) % 1500;
        b.holes.push_back(hole(std::to_string(x), std::to_string(y), HoleKind::Pad,
                               i % 3 == 0 ? "40" : "28", 62, static_cast<std::size_t>(i)));
    }
    const DrillPlan sorted = planDrilling(b, DrillOrder::Sorted);
    const DrillPlan shortest = planDrilling(b, DrillOrder::Shortest);
    EXPECT_GT(shortest.shortestTravelInch, 0);
    EXPECT_LT(shortest.shortestTravelInch, shortest.sortedTravelInch * 0.7);
    EXPECT_DOUBLE_EQ(shortest.sortedTravelInch, sorted.sortedTravelInch);
    ASSERT_EQ(shortest.tools.size(), sorted.tools.size());
    for (std::size_t t = 0; t < sorted.tools.size(); ++t) {
        auto a = sorted.tools[t].holes;
        auto c = shortest.tools[t].holes;
        std::sort(a.begin(), a.end());
        std::sort(c.begin(), c.end());
        EXPECT_EQ(a, c);
    }
    EXPECT_EQ(planDrilling(b, DrillOrder::Shortest).tools[1].holes, shortest.tools[1].holes);
    // Holes already in the best order stay in it.
    BoardDrill line;
    for (int x = 100; x <= 500; x += 100)
        line.holes.push_back(hole(std::to_string(x), "0", HoleKind::Via, "20", 40, 1));
    const DrillPlan straight = planDrilling(line, DrillOrder::Shortest);
    EXPECT_DOUBLE_EQ(straight.shortestTravelInch, straight.sortedTravelInch);
    EXPECT_EQ(straight.tools[0].holes, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(DrillPlan, ABoardWithoutHolesHasNoTools) {
    const DrillPlan plan = planDrilling(BoardDrill{}, DrillOrder::Shortest);
    EXPECT_TRUE(plan.tools.empty());
    EXPECT_TRUE(plan.findings.empty());
    EXPECT_EQ(plan.sortedTravelInch, 0);
}

} // namespace
} // namespace vesk
