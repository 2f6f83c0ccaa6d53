/*
 * Checks how a board's holes become a drill plan: tools grouped by diameter, hits in the order of
 * the final file, travel and findings. A small hand-made board pins exact results; boards of
 * 100000 holes and more, made from a fixed random seed, are compared with a slow reference plan or
 * with text rebuilt hit by hit. Plans name holes by their index in the board's holes, so a plan
 * means something only together with the board it was made from. Later tests hand such plans to
 * the Excellon and SVG writers.
 */
#include "fab/drillplan.h"

#include "fab/decimaltext.h"
#include "fab/drillmapsvg.h"
#include "fab/excellon.h"
#include "files/entryorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace vesk {
namespace {

// Fills in both the texts and their values, because the file order goes by text and travel by
// value. An empty diameter leaves both diameter fields at their defaults, which is how these tests
// make a hole without a size.
DrillHole hole(std::string x, std::string y, HoleKind kind, std::string diameter, double copper,
               std::size_t line) {
    DrillHole h;
    // The values are read before the texts are moved away; the other way round std::stod could
    // meet an empty string and throw.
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
    // All three copper sizes agree, so a finding does not depend on which of them it is measured
    // against.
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
    // Kept apart from the holes, this pad leads to a finding but takes no tool; its 30 mil would
    // otherwise be a fourth diameter.
    b.undrilledPadsWithHole = {hole("10", "20", HoleKind::Pad, "30", 50, 7)};
    return b;
}

TEST(DrillPlan, ToolsAscendByValueWithHitsInTheFinalFileOrder) {
    const BoardDrill b = board();
    const DrillPlan plan = planDrilling(b, DrillOrder::Sorted);
    ASSERT_EQ(plan.tools.size(), 3u);
    const std::vector<std::string> diameters = {plan.tools[0].diameter, plan.tools[1].diameter,
                                                plan.tools[2].diameter};
    // Sizes are ordered by value: as text, "100" would come before "28".
    EXPECT_EQ(diameters, (std::vector<std::string>{"28", "35.5", "100"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plan.tools[static_cast<std::size_t>(i)].number, i + 1);
    // Text order: "0", "120", "1200" (not numeric for longer numbers).
    EXPECT_EQ(plan.tools[0].holes, (std::vector<std::size_t>{5, 2, 1}));
    EXPECT_EQ(plan.tools[0].pads, 3u);
    EXPECT_EQ(plan.tools[1].vias, 1u);
    EXPECT_EQ(plan.unsized, (std::vector<std::size_t>{4}));
    // '-' sorts before the digits, and the blank after "120" sorts before the last 0 of "1200".
    // Indexes 1 and 3 share a place and stay in record order. The unsized hole 4 has its place
    // here although it is on no tool.
    EXPECT_EQ(FinalFileOrder(b), (std::vector<std::size_t>{4, 5, 2, 1, 3, 0}));
    // 0,0 -> 0,0 -> 120,50 -> 1200,50 -> 1200,50 -> 900,100
    const double mil = 130 + 1080 + std::hypot(300.0, 50.0);
    // The sum is in mil and the plan's travel in inches: 130 + 1080 + 304.138 = 1514.138 mil,
    // about 1.514 in.
    EXPECT_NEAR(plan.sortedTravelInch, mil / 1000, 1e-9);
    // The shortest order was not asked for, so its travel stays 0 instead of repeating the sorted
    // one.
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
        // 7919 has no factor in common with 2000, so the 300 x values all differ and no two holes
        // share a place. The largest product, 299 * 104729, is about 31.3 million and fits an int.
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
        // Copies sorted by index compare only which holes a tool has, and leave the plan's own
        // order alone for the check after the loop.
        auto a = sorted.tools[t].holes;
        auto c = shortest.tools[t].holes;
        std::sort(a.begin(), a.end());
        std::sort(c.begin(), c.end());
        EXPECT_EQ(a, c);
    }
    // Planning the same board again must give the same order of hits, here for the 40 mil tool
    // with its 100 holes.
    EXPECT_EQ(planDrilling(b, DrillOrder::Shortest).tools[1].holes, shortest.tools[1].holes);
    // Holes already in the best order stay in it.
    BoardDrill line;
    // The holes lie on one line leading away from 0,0, so the sorted path of 500 mil cannot be
    // beaten.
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

// Holes enough for the plan and the writers to go in many pieces at once:
// coordinates short and long (entries that agree in their first sixteen
// bytes), negative, decimal and repeated; sizes of one value in two texts,
// and holes without a size.
BoardDrill manyHoles(std::size_t count) {
    // With a fixed seed, a failure comes back on the next run of the same build. pick(n) gives 0
    // to n - 1, so n must not be 0.
    std::mt19937 random(11);
    const auto pick = [&](std::size_t n) {
        return std::size_t(random() % n);
    };
    // "28" and "28.0" are one value, so the five texts with a size make four tools: 12.25, 28,
    // 35.5 and 100. About a third of the holes go to the 28 mil tool.
    const std::vector<std::string> sizes = {"28", "28.0", "35.5", "100", "", "12.25"};
    BoardDrill b;
    b.boardName = "many.pcb";
    for (std::size_t i = 0; i < count; ++i) {
        std::string x;
        std::string y = std::to_string(pick(4000));
        switch (pick(5)) {
        case 0:
            x = "-" + std::to_string(1 + pick(900));
            break;
        case 1:
            x = std::to_string(pick(20000)) + "." + std::to_string(1 + pick(9));
            break;
        case 2:
            // Of 150000 holes about 30000 come here and share 99 x texts, some 300 to each, so
            // their order is settled by y, beyond the sixteenth byte.
            x = "1234567890123." + std::to_string(1 + pick(99)); // the same first 16 bytes
            break;
        default:
            x = std::to_string(pick(3000)); // many repeated places
        }
        b.holes.push_back(hole(x, y, pick(3) == 0 ? HoleKind::Via : HoleKind::Pad,
                               sizes[pick(sizes.size())], 50, i + 1));
    }
    return b;
}

// What the plan is, found one hole at a time.
struct SimplePlan {
    std::vector<std::size_t> finalOrder;
    std::vector<std::string> diameters;
    // holes[t] belongs to diameters[t], and t counts up with the diameter.
    std::vector<std::vector<std::size_t>> holes;
    std::vector<std::size_t> unsized;
    double travelInch = 0;
};

// A slow reference that sorts whole entry texts, finds tools by linear search and adds up travel
// hit by hit. For comparing it relies on the program's compareEntriesFrom and compareDecimal.
SimplePlan simplePlan(const BoardDrill &b) {
    SimplePlan plan;
    const auto entry = [&](std::size_t i) {
        const DrillHole &h = b.holes[i];
        // A y without a minus gets a second blank in the sign's place: "120" with "50" gives "120
        // 50 ", with "-50" it gives "120 -50 ". y must not be empty, because front() reads its
        // first character.
        return std::string(h.x) + (h.y.front() == '-' ? " " : "  ") + std::string(h.y) + " ";
    };
    plan.finalOrder.resize(b.holes.size());
    std::iota(plan.finalOrder.begin(), plan.finalOrder.end(), std::size_t(0));
    // The sort is stable, so holes with equal entries stay in record order.
    std::stable_sort(plan.finalOrder.begin(), plan.finalOrder.end(),
                     [&](std::size_t p, std::size_t q) {
                         return compareEntriesFrom(entry(p), entry(q), 0) < 0;
                     });
    // SIZE_MAX marks a hole on no tool. It has to be tested before toolOf is used as an index.
    std::vector<std::size_t> toolOf(b.holes.size(), SIZE_MAX);
    for (std::size_t i = 0; i < b.holes.size(); ++i) {
        if (!b.holes[i].sized()) {
            plan.unsized.push_back(i);
            continue;
        }
        // Tools are numbered as they are first met and keep that hole's text: if "28.0" comes
        // before "28", the tool is called "28.0".
        std::size_t t = 0;
        while (t < plan.diameters.size() &&
               compareDecimal(plan.diameters[t], b.holes[i].diameter) != 0)
            ++t;
        if (t == plan.diameters.size())
            plan.diameters.emplace_back(b.holes[i].diameter);
        toolOf[i] = t;
    }
    // rank lists the tools by ascending diameter, and position is its inverse, from a tool as met
    // to its final place. board() meets 100, 28, 35.5, so rank is {1, 2, 0} and position {2, 0,
    // 1}.
    std::vector<std::size_t> rank(plan.diameters.size());
    std::iota(rank.begin(), rank.end(), std::size_t(0));
    std::sort(rank.begin(), rank.end(), [&](std::size_t p, std::size_t q) {
        return compareDecimal(plan.diameters[p], plan.diameters[q]) < 0;
    });
    std::vector<std::string> diameters;
    std::vector<std::size_t> position(rank.size());
    for (std::size_t r = 0; r < rank.size(); ++r) {
        position[rank[r]] = r;
        diameters.push_back(plan.diameters[rank[r]]);
    }
    plan.diameters = diameters;
    plan.holes.resize(rank.size());
    for (const std::size_t i : plan.finalOrder) {
        if (toolOf[i] != SIZE_MAX)
            plan.holes[position[toolOf[i]]].push_back(i);
    }
    double mil = 0;
    // The path starts at 0,0, and x and y carry over from tool to tool, so the moves between tools
    // count too.
    double x = 0;
    double y = 0;
    for (const std::vector<std::size_t> &tool : plan.holes) {
        for (const std::size_t i : tool) {
            mil += std::hypot(b.holes[i].xMil - x, b.holes[i].yMil - y);
            x = b.holes[i].xMil;
            y = b.holes[i].yMil;
        }
    }
    plan.travelInch = mil / 1000;
    return plan;
}

TEST(DrillPlan, ALargeBoardIsPlannedAsOneHoleAtATimeWouldPlanIt) {
    const BoardDrill b = manyHoles(150000);
    const DrillPlan plan = planDrilling(b, DrillOrder::Sorted);
    const SimplePlan want = simplePlan(b);
    EXPECT_EQ(FinalFileOrder(b), want.finalOrder);
    ASSERT_EQ(plan.tools.size(), want.diameters.size());
    for (std::size_t t = 0; t < plan.tools.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(plan.tools[t].diameter, want.diameters[t]);
        EXPECT_EQ(plan.tools[t].holes, want.holes[t]);
        EXPECT_EQ(plan.tools[t].pads + plan.tools[t].vias, want.holes[t].size());
        EXPECT_EQ(plan.tools[t].diameterMil, std::stod(want.diameters[t]));
    }
    EXPECT_EQ(plan.unsized, want.unsized);
    EXPECT_EQ(plan.sortedTravelInch, want.travelInch); // added in the same order
}

// The writers make a large plan's hits in runs at once: every hit comes
// once, in the plan's order, under its own tool, and the pieces one after
// another are the whole file.
TEST(DrillPlan, TheWritersGiveEveryHitOnceInThePlansOrder) {
    BoardDrill b = manyHoles(120000);
    DrillPlan plan = planDrilling(b, DrillOrder::Sorted);
    // A fifth tool without hits: it must still get its heading in the program, and its SVG group
    // must close at once.
    plan.tools.push_back(DrillTool{static_cast<int>(plan.tools.size()) + 1, "500", 500, {}, 0, 0});
    const std::string drl = excellonText(b, plan);
    std::string want;
    for (const DrillTool &tool : plan.tools) {
        want += (tool.number < 10 ? "T0" : "T") + std::to_string(tool.number) + "\r\n";
        for (const std::size_t i : tool.holes)
            want +=
                "X" + inchTextFromMil(b.holes[i].x) + "Y" + inchTextFromMil(b.holes[i].y) + "\r\n";
    }
    // Lines of the tool table go on with C and the size, so a line that is T01 alone is the first
    // heading. The 2 added below skips the line end before it.
    const std::size_t hits = drl.find("\r\nT01\r\n");
    ASSERT_NE(hits, std::string::npos);
    EXPECT_EQ(drl.substr(hits + 2, want.size()), want);
    EXPECT_EQ(drl.substr(hits + 2 + want.size()), "M30\r\n");
    std::vector<std::string> pieces;
    const auto keep = [&pieces](std::string_view piece) {
        pieces.emplace_back(piece);
    };
    ASSERT_TRUE(writeExcellonFile(b, plan, "many.pcb", keep).ok());
    // Without a good number of pieces, joining them would prove little.
    EXPECT_GT(pieces.size(), 8u);
    EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), std::string()), drl);

    const std::string svg = drillMapSvg(b, plan);
    pieces.clear();
    writeDrillMapSvgTo(b, plan, {}, keep);
    EXPECT_GT(pieces.size(), 8u);
    EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), std::string()), svg);
    std::size_t at = 0;
    for (const DrillTool &tool : plan.tools) {
        // The search goes on from the last line checked, so the groups must come in the plan's
        // order. "T0" fits because there are only five tools.
        at = svg.find("id=\"T0" + std::to_string(tool.number) + "\"", at);
        ASSERT_NE(at, std::string::npos);
        for (const std::size_t i : tool.holes) {
            const std::string circle = "<circle class=\"hole\" cx=\"" + std::string(b.holes[i].x) +
                                       "\" cy=\"" + std::string(b.holes[i].y) + "\"";
            // at stays in the line checked last, and the next circle must open the line after it,
            // so an extra, missing or misplaced hit fails.
            ASSERT_EQ(svg.compare(svg.find('\n', at) + 1, circle.size(), circle), 0) << i;
            at = svg.find('\n', at) + 1;
        }
        EXPECT_EQ(svg.compare(svg.find('\n', at) + 1, 4, "</g>"), 0);
    }
}

// Where two hits are too long for the file, the first in the file's order
// is told, wherever the runs are cut.
TEST(DrillPlan, TheExcellonFileTellsItsFirstNumberTooLong) {
    BoardDrill b = manyHoles(100000);
    const std::string tooLong = std::string(40, '7');
    const DrillPlan plain = planDrilling(b, DrillOrder::Sorted);
    ASSERT_EQ(plain.tools[1].diameter, "28"); // in two texts: the most holes
    const std::vector<std::size_t> &hits = plain.tools[1].holes;
    ASSERT_GT(hits.size(), 30000u);
    // y is part of the entry text, so the changed holes may move; the board is planned again and
    // their places are looked up afresh. hits belongs to the earlier plan and does not change.
    for (const std::size_t k : {hits.size() - 10, std::size_t(100), hits.size() / 2})
        b.holes[hits[k]].y = tooLong;
    const DrillPlan plan = planDrilling(b, DrillOrder::Sorted);
    const std::vector<std::size_t> &order = plan.tools[1].holes;
    const auto first = std::find_if(order.begin(), order.end(),
                                    [&](std::size_t i) { return b.holes[i].y == tooLong; });
    // base() gives the place just after the last long hit, not the hit itself.
    const auto last = std::find_if(order.rbegin(), order.rend(), [&](std::size_t i) {
                          return b.holes[i].y == tooLong;
                      }).base();
    ASSERT_NE(first, order.end());
    ASSERT_GT(last - first, 16384); // in runs apart

    const auto refused = excellonFile(b, plan, "many.pcb");
    ASSERT_FALSE(refused.ok());
    // rfind at 0 with the result 0 asks for a prefix: the file name and the line of the first long
    // hit in drilling order. The rest of the message is left open.
    EXPECT_EQ(refused.error().message.rfind(
                  "many.pcb:" + std::to_string(b.holes[*first].line) + ": the ", 0),
              0u)
        << refused.error().message;
}

} // namespace
} // namespace vesk
