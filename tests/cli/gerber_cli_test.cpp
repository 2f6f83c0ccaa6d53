// vesk-drill --gerber: the options, the lines it prints and the layers it
// removes, as a user sees them.

#include "runprogram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace clitest;

// A one-sided board: a drilled pad, a bottom track, a top string, and a
// square outline on layer 11.
const std::string Board = boardOf("FP\r\n300 300 60 60 1 32 1 13\r\n1\r\n"
                                  "FT\r\n300 300 600 300 24 6\r\n"
                                  "FS\r\n300 500 60 0 8 7\r\nJ1\r\n"
                                  "FT\r\n100 100 900 100 10 11\r\nFT\r\n900 100 900 900 10 11\r\n"
                                  "FT\r\n900 900 100 900 10 11\r\nFT\r\n100 900 100 100 10 11\r\n");

TEST(DrillProgramGerber, WritesTheLayersWithContentAndSaysWhereTheOutlineCameFrom) {
    Scratch scratch;
    const fs::path board = scratch.work() / "one.pcb";
    writeBytes(board, Board);
    // The path ends in the dot, so appending an extension gives a full file name, and the same
    // string serves for the names expected in the output.
    const std::string base = (scratch.work() / "one.").string();
    // A top copper file with a vesk-drill generator line is planted before the run. The board puts
    // its track on the bottom, so this layer gets no content, and the stale file has to go and be
    // reported.
    writeBytes(base + "gtl", "G04 #@! TF.GenerationSoftware,Vesk,vesk-drill,0.9*\r\nM02*\r\n");

    const DrillRun run =
        runDrill({"--gerber", "--mask-expansion=2.5", board.string()}, scratch.log());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole text is compared, so the order of the layers and of the lines counts. The four
    // layer 11 tracks join end to end, from 100,100 round to 100,100 again, hence one closed loop.
    EXPECT_EQ(run.out, base + "fin created ok, 1 drill point; also " + base + "gbl and " + base +
                           "gbs and " + base + "gto and " + base + "gko\n" + board.string() +
                           ": outline from the 1 closed loop of layer 11\n" + base +
                           "gtl removed: that layer has no content now\n");
    EXPECT_FALSE(fs::exists(base + "gtl"));
    // The 60 mil pad grows by 2.5 mil on each side: 60 + 2 * 2.5 = 65 mil, or 0.065 inch. A
    // missing file reads as empty and fails here too.
    EXPECT_NE(readBytes(base + "gbs").value_or("").find("%ADD10C,0.065*%"), std::string::npos);
}

TEST(DrillProgramGerber, AMaskExpansionThatIsNoLengthIsAUsageError) {
    Scratch scratch;
    // In turn: below 0, not a number, four decimals, above 1000, and empty.
    for (const char *expansion : {"-1", "abc", "0.0005", "1000.5", ""}) {
        const DrillRun run = runDrill(
            {"--gerber", std::string("--mask-expansion=") + expansion, "x.pcb"}, scratch.log());
        EXPECT_EQ(run.status, 2) << expansion;
        // Searching backwards from position 0 can match at the start alone, so this tests a prefix
        // and lets more text follow.
        EXPECT_EQ(run.err.rfind("vesk-drill: --mask-expansion takes a length in mil from 0 to "
                                "1000 with at most three decimals, not '" +
                                    std::string(expansion) + "'",
                                0),
                  0u)
            << run.err;
    }
    const DrillRun help = runDrill({"--help"}, scratch.log());
    for (const char *option : {"--gerber", "--mask-expansion=MIL", "--open-vias"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

} // namespace
