// The outline's loops and what a fab's engineer is warned of.

#include "board/boarddrill.h"
#include "fab/outlinecheck.h"
#include "fab/outlineloops.h"
#include "fabboards.h"
#include "fabtestsupport.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using testing::fabPad;
using testing::fabRectangle;
using testing::fabTrack;

// Each case's records take the whole path: they are read into a model, searched for loops by
// findOutlineLoops and judged by checkOutline. The warnings are compared as a complete list, so
// their wording, order and number are all fixed, and an empty list means the outline must pass
// without a word.
TEST(Outline, WarningsForWhatStopsAnOrder) {
    const std::string pad = "FP\r\n500 500 60 60 1 30 1 13\r\n1\r\n";
    struct Case {
        const char *what;
        std::string records;
        // 0 when neither layer 11 nor 12 holds a track or arc; an open outline still gives the
        // layer it was found on.
        int layer;
        // Inner loops count too: a circle or rectangle within the board's edge makes it 2.
        std::size_t loops;
        std::vector<std::string> warnings;
    };
    // The frame for a board with no outline is measured from the pad's centre, not its copper
    // edge: the 60 mil pad at (500, 500) reaches from 470 to 530, yet the frame runs from 450 to
    // 550. A second loop is judged by where it lies: beside the first it raises the question of a
    // panel, as a full circle around a hole that of a cut-out, and as a rectangle inside with no
    // hole in it none.
    const std::vector<Case> cases = {
        {"one closed loop", pad + fabRectangle(0, 0, 1000, 1000), 11, 1, {}},
        {"layer 12 when 11 has none", pad + fabRectangle(0, 0, 1000, 1000, 12), 12, 1, {}},
        {"open: its loose ends named",
         pad + fabTrack(0, 0, 1000, 0, 8, 11) + fabTrack(1000, 0, 1000, 1000, 8, 11) +
             fabTrack(1000, 1000, 0, 1000, 8, 11),
         11,
         0,
         {"open outline on layer 11: 3 pieces in no closed loop, loose ends at (0, 0) (line 5), "
          "(0, 1000) (line 9)"}},
        {"none",
         pad,
         0,
         0,
         {"no outline: no track or arc on layer 11 or 12; the fab gets a frame 50 mil outside "
          "the board's extent, (450, 450) to (550, 550)"}},
        {"layer 12 open when 11 has nothing",
         pad + fabTrack(0, 0, 1000, 0, 8, 12) + fabTrack(1000, 0, 1000, 1000, 8, 12),
         12,
         0,
         {"open outline on layer 12: 2 pieces in no closed loop, loose ends at (0, 0) (line 5), "
          "(1000, 1000) (line 7)"}},
        {"two outlines",
         pad + fabRectangle(0, 0, 1000, 1000) + fabRectangle(2000, 0, 3000, 1000),
         11,
         2,
         {"2 outlines on layer 11: a panel of two boards, or two boards?"}},
        {"a circle around a hole",
         pad + fabRectangle(0, 0, 1000, 1000) + "FA\r\n500 500 80 15 10 11\r\n",
         11,
         2,
         {"a full circle on layer 11 (line 13, radius 80 mil) around the hole at (500, 500): a "
          "cut-out or a mark?"}},
        {"a cut-out with no hole in it",
         pad + fabRectangle(0, 0, 1000, 1000) + fabRectangle(700, 700, 900, 900),
         11,
         2,
         {}},
        {"copper outside",
         pad + fabRectangle(0, 0, 1000, 1000) + fabTrack(900, 900, 1200, 900, 10, 1) +
             "FV\r\n1500 1500 40 20\r\n",
         11,
         1,
         {"copper outside the outline: 2 places, the first at (1200, 900) (line 13)"}},
        {"an outline of arcs and tracks",
         pad + fabTrack(100, 0, 900, 0, 8, 11) + "FA\r\n900 100 100 8 8 11\r\n" +
             fabTrack(1000, 100, 1000, 900, 8, 11) + "FA\r\n900 900 100 1 8 11\r\n" +
             fabTrack(900, 1000, 100, 1000, 8, 11) + "FA\r\n100 900 100 2 8 11\r\n" +
             fabTrack(0, 900, 0, 100, 8, 11) + "FA\r\n100 100 100 4 8 11\r\n",
         11,
         1,
         {}},
    };
    testing::ScratchDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BoardModel model = testing::modelOf(dir, "PCB FILE 4\r\n" + c.records + "ENDPCB\r\n");
        const OutlineLoops loops = findOutlineLoops(model);
        EXPECT_EQ(loops.layer, c.layer);
        EXPECT_EQ(loops.loops.size(), c.loops);
        const OutlineCheck check = checkOutline(loops, model, deriveBoardDrill(model));
        EXPECT_EQ(check.warnings, c.warnings);
    }
}

// The smaller rectangle lies within the first and is counted apart, so the size in the sentence is
// the outer loop's alone.
TEST(Outline, TheSourceSaysTheLayerTheLoopsAndTheirSize) {
    testing::ScratchDir dir;
    const BoardModel model =
        testing::modelOf(dir, "PCB FILE 4\r\n" + fabRectangle(0, 0, 2000, 1500) +
                                  fabRectangle(100, 100, 300, 300) + "ENDPCB\r\n");
    const OutlineLoops loops = findOutlineLoops(model);
    EXPECT_EQ(checkOutline(loops, model, deriveBoardDrill(model)).source,
              "layer 11: 1 closed loop, 2000 x 1500 mil from line 2; 1 loop inside");
    EXPECT_TRUE(loops.inside({1000, 1000}));
    EXPECT_TRUE(loops.inside({2000, 700})); // on the line
    EXPECT_FALSE(loops.inside({2100, 700}));
}

// The Gerber outline layer and the package's checks read one outline: the
// same loops, the same cut-out, the same frame when nothing is closed.
TEST(Outline, TheGerberLayerAndThePackageTellOneOutline) {
    testing::ScratchDir dir;
    struct Case {
        const char *what;
        std::string records;
        std::string summary;
        std::string source;
    };
    const std::vector<Case> cases = {
        {"a board with a cut-out",
         fabRectangle(0, 0, 2000, 1500) + fabRectangle(100, 100, 300, 300),
         "outline from the 1 closed loop of layer 11 and 1 loop inside it",
         "layer 11: 1 closed loop, 2000 x 1500 mil from line 2; 1 loop inside"},
        {"two boards and a hole in one",
         fabRectangle(0, 0, 1000, 1000) + fabRectangle(2000, 0, 3000, 1000) +
             "FA\r\n500 500 80 15 10 11\r\n",
         "outline from the 2 closed loops of layer 11 and 1 loop inside them",
         "layer 11: 2 closed loops, 1000 x 1000 mil from line 2, 1000 x 1000 mil from line 10; 1 "
         "loop inside"},
        {"an open outline", fabTrack(0, 0, 1000, 0, 8, 11) + fabTrack(1000, 0, 1000, 1000, 8, 11),
         "outline a frame 50 mil outside the board's extent (layers 11 and 12 have no closed "
         "loop); 2 loose ends left out: layer 11 at 0,0 (line 2), layer 11 at 1000,1000 (line "
         "4)",
         "layer 11: open, no closed loop; a frame 50 mil outside the board's extent, (-50, -50) "
         "to (1050, 1050) stands in"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BoardModel model = testing::modelOf(dir, "PCB FILE 4\r\n" + c.records + "ENDPCB\r\n");
        const BoardOutline outline = boardOutline(model);
        EXPECT_EQ(outlineSummary(outline), c.summary);
        // The check gets the loops held by the very outline the summary was made from, not those
        // of a second search, so both sentences speak of one result.
        EXPECT_EQ(checkOutline(outlineLoopsOf(outline), model, deriveBoardDrill(model)).source,
                  c.source);
    }
}

} // namespace
} // namespace vesk
