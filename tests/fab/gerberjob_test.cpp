// The Gerber job file: each file of the set with the function its own
// header states, the narrowest track of the outer and the inner layers, the
// layer stack, and the same bytes from one making to the next.

#include "board/boarddrill.h"
#include "fab/fabdrill.h"
#include "fab/gerberjob.h"
#include "fab/gerberlayers.h"
#include "fab/outlineloops.h"
#include "fab/plating.h"
#include "fabboards.h"
#include "fabtestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace vesk {
namespace {

// Checks the text that gerberJobText makes, from its parts up to a whole job. The first tests take
// the smallest track and hole of small boards, then the rules written from given widths.
// jobOfNetBoard runs the full chain, from board model through layer and drill files to job text,
// and its test looks for the files' entries, the stack and the same text on a second making. The
// last test feeds in awkward names. The job text is matched literally, so its spacing and key
// order count.
struct Smallest {
    const char *what;
    std::string extra; // records added to the net board
    std::string outer; // mil
    std::string inner;
    std::string hole;
};

TEST(GerberJob, SmallestTracksAreOfTheOuterAndInnerCopperAndTheHoleOfTheDrilled) {
    // An empty string means there is no such track. The net board's copper tracks are 10 mil on
    // layers 1 and 6, and its smallest hole is the via's 20, against 30 and 118. Layers 3 and 5
    // count as inner, so a 25 mil track there is the inner smallest although the outer one is 10.
    // Tracks on layer 7 and tracks of width 0 do not count.
    const std::vector<Smallest> cases = {
        // The outline's tracks (8 mil, layer 11) are narrower and not copper.
        {"the net board", "", "10", "", "20"},
        {"a narrower inner track", testing::fabTrack(900, 900, 950, 900, 6, 3), "10", "6", "20"},
        {"a wider inner track", testing::fabTrack(900, 900, 950, 900, 25, 5), "10", "25", "20"},
        {"a narrower track on the legend", testing::fabTrack(900, 900, 950, 900, 5, 7), "10", "",
         "20"},
        {"a copper track of no width", testing::fabTrack(900, 900, 950, 900, 0, 1), "10", "", "20"},
        {"a finer bottom track and hole",
         testing::fabTrack(900, 900, 950, 900, 7, 6) + "FV\r\n2500 2000 30 12.5\r\n", "7", "",
         "12.5"},
    };
    for (const Smallest &c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScratchDir dir;
        std::string board = testing::netBoard(false);
        // The extra records go in ahead of ENDPCB, which closes the board.
        board.insert(board.find("ENDPCB"), c.extra);
        const BoardModel model = testing::modelOf(dir, board);
        const CopperWidths widths = smallestCopperWidths(model);
        EXPECT_EQ(widths.outerMil, c.outer);
        EXPECT_EQ(widths.innerMil, c.inner);
        EXPECT_EQ(smallestHole(deriveBoardDrill(model)), c.hole);
    }
}

struct Rules {
    const char *what;
    CopperWidths widths;
    std::string rules; // the job file's DesignRules, empty for none
};

TEST(GerberJob, TheNarrowestLineIsARuleOfTheOuterAndOfTheInnerLayers) {
    const auto rule = [](const std::string &layers, const std::string &width) {
        return "    {\n      \"Layers\": \"" + layers + "\",\n      \"MinLineWidth\": " + width +
               "\n    }";
    };
    // Widths come in mil and are written in millimetres, times 0.0254: 10 gives 0.254, 6 gives
    // 0.1524 and 12.5 gives 0.3175. An empty width gives no rule, and with both empty the
    // DesignRules key is left out.
    const std::vector<Rules> cases = {
        {"no track", {}, ""},
        {"outer tracks", {"10", ""}, rule("Outer", "0.254")},
        {"inner tracks alone", {"", "6"}, rule("Inner", "0.1524")},
        {"both", {"12.5", "6"}, rule("Outer", "0.3175") + ",\n" + rule("Inner", "0.1524")},
    };
    for (const Rules &c : cases) {
        SCOPED_TRACE(c.what);
        GerberJobInput input;
        input.projectName = "b";
        input.smallestTrack = c.widths;
        const std::string j = gerberJobText(input, {});
        const std::size_t at = j.find("  \"DesignRules\": [\n");
        if (c.rules.empty()) {
            EXPECT_EQ(at, std::string::npos) << j;
            continue;
        }
        // Matching through the closing bracket makes the expected rules the whole list, so an
        // extra rule fails too.
        EXPECT_NE(j.find("  \"DesignRules\": [\n" + c.rules + "\n  ],\n"), std::string::npos) << j;
    }
}

// The job file of the net board's own Gerber layers and drill files.
struct Job {
    std::vector<ZipEntry> files;
    std::string text;
};

// The order of job.files, layers first and then drill files, is the order the job text must list.
// A failed step marks the test failed and returns the job as far as it got, because an ASSERT
// cannot be used in a function that returns a value.
Job jobOfNetBoard(const testing::ScratchDir &dir) {
    const BoardModel model = testing::modelOf(dir, testing::netBoard(false), "nets.pcb");
    const BoardDrill drill = deriveBoardDrill(model);
    Job job;
    auto layers = makeGerberSet(model, {});
    EXPECT_TRUE(layers.ok());
    if (!layers.ok())
        return job;
    for (const GerberLayerFile &file : layers.value().files)
        job.files.push_back({"nets." + file.extension, file.text});
    const HolePlatings plating = classifyHoles(drill, {}, "nets.plating");
    auto drills = fabDrillFiles(drill, plating, DrillOrder::Sorted, FabDrillSplit::PlatedApart,
                                "nets", 2, "nets.pcb");
    EXPECT_TRUE(drills.ok());
    if (!drills.ok())
        return job;
    for (const FabDrillFile &file : drills.value())
        job.files.push_back({file.name, file.text});
    GerberJobInput input;
    input.projectName = "nets";
    input.copperLayers = 2;
    input.smallestTrack = smallestCopperWidths(model);
    // The extent runs between the outline's centre lines: 2700 - 800 = 1900 mil, or 48.26 mm, and
    // 2200 - 800 = 1400 mil, or 35.56 mm. The 8 mil line width is not added.
    std::tie(input.widthMil, input.heightMil) = outlineExtent(findOutlineLoops(model));
    job.text = gerberJobText(input, job.files);
    return job;
}

std::string entry(const std::string &path, const std::string &function,
                  const std::string &polarity) {
    return "    {\n      \"Path\": \"" + path + "\",\n      \"FileFunction\": \"" + function +
           "\",\n      \"FilePolarity\": \"" + polarity + "\"\n    }";
}

TEST(GerberJob, NamesEachFileWithTheFunctionItsHeaderStates) {
    testing::ScratchDir dir;
    const Job job = jobOfNetBoard(dir);
    const std::string &j = job.text;
    // Every file, in the package's order.
    std::size_t after = 0;
    for (const ZipEntry &file : job.files) {
        SCOPED_TRACE(file.name);
        const std::size_t at = j.find("\"Path\": \"" + file.name + "\"");
        ASSERT_NE(at, std::string::npos) << j;
        // Each entry must start after the previous one, so this checks the order and not just the
        // presence.
        EXPECT_GT(at, after);
        after = at;
    }
    for (const std::string &expected : {entry("nets.gtl", "Copper,L1,Top", "Positive"),
                                        entry("nets.gbl", "Copper,L2,Bot", "Positive"),
                                        entry("nets.gts", "Soldermask,Top", "Positive"),
                                        entry("nets.gko", "Profile,NP", "Positive"),
                                        entry("nets-PTH.drl", "Plated,1,2,PTH", "Positive"),
                                        entry("nets-NPTH.drl", "NonPlated,1,2,NPTH", "Positive")})
        EXPECT_NE(j.find(expected), std::string::npos) << expected << "\n" << j;
    EXPECT_EQ(j.find("\"FileFunction\": \"\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"Layers\": \"Outer\",\n      \"MinLineWidth\": 0.254\n    }\n  ],\n"),
              std::string::npos)
        << j;
    // The outline rectangle's extent, 1900 by 1400 mil.
    EXPECT_NE(j.find("\"X\": 48.26,\n      \"Y\": 35.56\n"), std::string::npos) << j;
    EXPECT_NE(j.find("\"LayerNumber\": 2\n"), std::string::npos) << j;
    EXPECT_NE(j.find("\"Application\": \"vesk-drill\""), std::string::npos) << j;
    EXPECT_EQ(j.find("Date"), std::string::npos) << "nothing that changes from run to run";
    // The stack from the top legend down, as far as the layers give it.
    const std::size_t stack = j.find("\"MaterialStackup\"");
    ASSERT_NE(stack, std::string::npos);
    std::string order;
    // Takes the string value of the key at the given place: it skips past the colon, space and
    // opening quote and stops at the next quote, so it suits only values without escaped quotes.
    const auto value = [&](std::size_t at) {
        const std::size_t from = j.find(": \"", at) + 3;
        return j.substr(from, j.find('"', from) - from);
    };
    // Pairs each Type with the first Name after it, so a layer's Name must follow its Type in the
    // text.
    for (std::size_t at = j.find("\"Type\"", stack); at != std::string::npos;
         at = j.find("\"Type\"", at + 1))
        order += value(at) + " " + value(j.find("\"Name\"", at)) + "; ";
    EXPECT_EQ(order, "Legend Top; SolderMask Top; Copper L1; Dielectric L1-L2; Copper L2; "
                     "SolderMask Bottom; ")
        << j;
    EXPECT_EQ(jobOfNetBoard(dir).text, j);
}

TEST(GerberJob, AnyFileNameGivesAValidJsonString) {
    GerberJobInput input;
    // The lone byte ff is not valid UTF-8 and comes out as the character U+00FF, in bytes c3 bf,
    // while c3 a9 is already valid and stays. The quote and the backslash are escaped, and the
    // control character 1 becomes a four-digit escape.
    input.projectName = std::string("a\"b\\c\x01\xff\xc3\xa9", 9);
    const std::string j = gerberJobText(
        input,
        {{"x\ty", "G04 #@! TF.FileFunction,Legend,Top*\r\nG04 #@! TF.FilePolarity,Negative*"}});
    EXPECT_NE(j.find("\"Name\": \"a\\\"b\\\\c\\u0001\xc3\xbf\xc3\xa9\""), std::string::npos) << j;
    EXPECT_NE(j.find(entry("x\\u0009y", "Legend,Top", "Negative")), std::string::npos) << j;
    // Without a track or a hole there is no rule to state.
    EXPECT_EQ(j.find("DesignRules"), std::string::npos) << j;
    // The width and height were not set, so no size is stated.
    EXPECT_EQ(j.find("\"Size\""), std::string::npos) << j;
}

} // namespace
} // namespace vesk
