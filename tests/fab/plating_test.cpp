// The plating rules in their order, the override file's lines, and the
// drill files a fab takes: gerbv reads both with nothing to say, and
// together they hold exactly the holes of BOARD.drl.

#include "conversion/gerbvrun.h"
#include "fab/drillplan.h"
#include "fab/excellon.h"
#include "fab/fabdrill.h"
#include "fab/plating.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

DrillHole hole(HoleKind kind, double x, double y, double diameter, double copperX, double copperY) {
    DrillHole h;
    h.kind = kind;
    h.xMil = x;
    h.yMil = y;
    h.x = std::to_string(int(x));
    h.y = std::to_string(int(y));
    h.diameterMil = diameter;
    h.diameter = std::to_string(int(diameter));
    h.copperXMil = copperX;
    h.copperYMil = copperY;
    h.line = 10 + std::size_t(x) / 100;
    return h;
}

// An override decides before anything else, then being a via, then the copper's size against the
// hole's. Each hole has an x of its own, from 100 to 800, so an override line can match one hole
// at most.
TEST(Plating, TheRulesInTheirOrder) {
    struct Case {
        const char *what;
        DrillHole hole;
        bool plated;
        PlatingReason reason;
    };
    // Copper larger in one direction is enough for plating: 120 x 100 around a 100 mil hole is
    // plated, while 118 x 118 around 118 is not. The via with 40 mil copper on a 40 mil hole shows
    // that the size rule does not reach vias.
    const Case cases[] = {
        {"a pad with a ring", hole(HoleKind::Pad, 100, 0, 30, 60, 60), true,
         PlatingReason::MultiLayerPad},
        {"a pad as large as its hole", hole(HoleKind::Pad, 200, 0, 118, 118, 118), false,
         PlatingReason::CopperNotLarger},
        {"a pad larger across x only", hole(HoleKind::Pad, 300, 0, 100, 120, 100), true,
         PlatingReason::MultiLayerPad},
        {"a pad smaller than its hole", hole(HoleKind::Pad, 400, 0, 100, 80, 80), false,
         PlatingReason::CopperNotLarger},
        {"a via, whatever its copper", hole(HoleKind::Via, 500, 0, 40, 40, 40), true,
         PlatingReason::Via},
        {"the override's npth before the ring", hole(HoleKind::Pad, 600, 0, 30, 60, 60), false,
         PlatingReason::OverrideNonPlated},
        {"the override's pth before the size", hole(HoleKind::Pad, 700, 0, 118, 118, 118), true,
         PlatingReason::OverridePlated},
        {"the override's npth on a via", hole(HoleKind::Via, 800, 0, 40, 60, 60), false,
         PlatingReason::OverrideNonPlated},
    };
    // The holes go in by the order of the cases, because the results are matched to the cases by
    // index below.
    BoardDrill board;
    for (const Case &c : cases)
        board.holes.push_back(c.hole);
    const std::string text = "# mounting holes\r\n"
                             "npth 600 0\r\n"
                             "pth 700 0   # its ring is on the inner layers\r\n"
                             "\r\n"
                             "  npth   800.0 0\r\n"
                             "npth 900 5\r\n";
    auto overrides = parsePlatingOverrides(text, "b.plating");
    ASSERT_TRUE(overrides.ok()) << overrides.error().message;
    const HolePlatings got = classifyHoles(board, overrides.value(), "b.plating");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(got.holes[i].plated, cases[i].plated);
        EXPECT_EQ(got.holes[i].reason, cases[i].reason);
    }
    // Plated are the holes at 100, 300, 500 and 700; the other four are not.
    EXPECT_EQ(got.plated, 4u);
    EXPECT_EQ(got.nonPlated, 4u);
    EXPECT_EQ(got.holes[5].overrideLine, 2u);
    ASSERT_EQ(got.warnings.size(), 1u);
    // An override that matches no hole is a warning and not an error: the other lines still take
    // effect.
    EXPECT_EQ(got.warnings[0], "b.plating:6: no drilled hole at (900, 5); the line is unused");
    EXPECT_EQ(nonPlatedLine(board.holes[1], got.holes[1], "b.plating"),
              "line 12: pad at (200, 0), 118 mil hole: not plated: its copper, 118 x 118 mil, is "
              "not larger than its hole");
    // With an override the reason given is the file and its line, not the copper's size.
    EXPECT_EQ(nonPlatedLine(board.holes[5], got.holes[5], "b.plating"),
              "line 16: pad at (600, 0), 30 mil hole: not plated: b.plating line 2");
}

TEST(Plating, ALineOfNeitherFormIsRefusedWithItsLine) {
    // In turn: a number too few, an unknown word, a number too many, and an X that is no number,
    // the last after a blank line.
    for (const char *text : {"npth 1\r\n", "drill 1 2\r\n", "pth 1 2 3\n", "\nnpth x 2\n"}) {
        SCOPED_TRACE(text);
        const auto got = parsePlatingOverrides(text, "b.plating");
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().message.rfind("b.plating:", 0), 0u) << got.error().message;
    }
    EXPECT_EQ(parsePlatingOverrides("npth x 2\n", "b.plating").error().message,
              "b.plating:1: a line of the plating file is \"npth X Y\" or \"pth X Y\"");
}

TEST(FabDrill, GerbvReadsBothFilesAndTogetherTheyAreTheMergedHoles) {
    const std::string gerbv = testing::gerbvPath();
    if (gerbv.empty())
        GTEST_SKIP() << "gerbv is not installed";
    testing::ScratchDir dir;
    BoardDrill board;
    board.boardName = "b.pcb";
    // The first pad and the via are plated. The other two pads are not, their copper being equal
    // to the hole (118) or smaller (100 against 125), so each file gets two holes.
    board.holes = {
        hole(HoleKind::Pad, 1000, 1000, 30, 60, 60), hole(HoleKind::Pad, 2000, 1000, 118, 118, 118),
        hole(HoleKind::Via, 1500, 500, 20, 40, 40), hole(HoleKind::Pad, 2500, 1500, 125, 100, 100)};
    const HolePlatings plating = classifyHoles(board, {}, "b.plating");
    auto files = fabDrillFiles(board, plating, DrillOrder::Sorted, FabDrillSplit::PlatedApart, "b",
                               2, "b.pcb");
    ASSERT_TRUE(files.ok()) << files.error().message;
    ASSERT_EQ(files.value().size(), 2u);
    EXPECT_EQ(files.value()[0].name, "b-PTH.drl");
    EXPECT_EQ(files.value()[1].name, "b-NPTH.drl");
    EXPECT_EQ(files.value()[0].text.find("; #@! TF.FileFunction,Plated,1,2,PTH\r\n"),
              files.value()[0].text.find("\r\n", files.value()[0].text.find("\r\n") + 2) + 2);
    EXPECT_NE(files.value()[1].text.find("\r\n; #@! TF.FileFunction,NonPlated,1,2,NPTH\r\n"),
              std::string::npos);
    // A multiset keeps repeats, so a hole written to both files would show as one hit too many.
    std::multiset<testing::Hit> together;
    for (const FabDrillFile &file : files.value()) {
        SCOPED_TRACE(file.name);
        const std::string path = dir.write(file.name, file.text);
        const testing::GerbvReading reading = testing::readWithGerbv(dir, gerbv, path);
        EXPECT_EQ(reading.errors, "");
        for (const testing::Hit &hit : testing::gerbvHits(reading.written))
            together.insert(hit);
    }
    EXPECT_EQ(files.value()[0].holes, 2u);
    EXPECT_EQ(files.value()[1].holes, 2u);
    EXPECT_EQ(together, testing::boardHits(board));
    // The board's own drill file comes from another writer, excellonText, so equal hits mean that
    // the split neither loses, adds nor moves a hole.
    const DrillPlan plan = planDrilling(board, DrillOrder::Sorted);
    const std::string drl = dir.write("b.drl", excellonText(board, plan));
    EXPECT_EQ(testing::gerbvHits(testing::readWithGerbv(dir, gerbv, drl).written), together);

    // No non-plated hole: no NPTH file; merged: one file of every hole.
    BoardDrill plated = board;
    // Takes out the 118 mil pad at index 1 and then the 125 mil pad, still the last, which leaves
    // the two plated holes. They are classified anew below, since platings go with holes by index.
    plated.holes.erase(plated.holes.begin() + 1);
    plated.holes.pop_back();
    auto only = fabDrillFiles(plated, classifyHoles(plated, {}, ""), DrillOrder::Sorted,
                              FabDrillSplit::PlatedApart, "b", 2, "b.pcb");
    ASSERT_TRUE(only.ok());
    ASSERT_EQ(only.value().size(), 1u);
    auto merged =
        fabDrillFiles(board, plating, DrillOrder::Sorted, FabDrillSplit::Merged, "b", 2, "b.pcb");
    ASSERT_TRUE(merged.ok());
    ASSERT_EQ(merged.value().size(), 1u);
    EXPECT_EQ(merged.value()[0].name, "b.drl");
    EXPECT_EQ(merged.value()[0].holes, 4u);
    // The merged file's function ends after the layers, without PTH or NPTH.
    EXPECT_NE(merged.value()[0].text.find("; #@! TF.FileFunction,MixedPlating,1,2\r\n"),
              std::string::npos);
    // Written as m.drl because b.drl in this folder already holds excellonText's output.
    const testing::GerbvReading reading =
        testing::readWithGerbv(dir, gerbv, dir.write("m.drl", merged.value()[0].text));
    EXPECT_EQ(reading.errors, "");
    EXPECT_EQ(testing::gerbvHits(reading.written), together);
}

} // namespace
} // namespace vesk
