// vesk-drill's added outputs: what the options write, what the success and
// warning lines say, and that a failure keeps all five files as they were.

#include "runprogram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace clitest;

// The tests that convert each write this same text to a scratch folder of their own, so the
// counts, tool sizes and warning line expected below all hang on FabRecords.
const std::string Board = boardOf(FabRecords);

TEST(DrillProgramOutputs, ExcellonAndReportBesideTheThreeFiles) {
    Scratch scratch;
    const fs::path board = scratch.work() / "fab.pcb";
    writeBytes(board, Board);
    const std::string base = (scratch.work() / "fab.").string();

    // This run comes first because the next one writes the same .txt and .fin again; its bytes are
    // the baseline they are compared with.
    const DrillRun plain = runDrill({board.string()}, scratch.log());
    EXPECT_EQ(plain.out, base + "fin created ok, 4 drill points\n");
    EXPECT_FALSE(fs::exists(base + "drl"));
    EXPECT_FALSE(fs::exists(base + "drr"));
    const auto txt = readBytes(base + "txt");
    const auto fin = readBytes(base + "fin");

    const DrillRun run =
        runDrill({"--excellon", "--report", "--order=shortest", board.string()}, scratch.log());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              base + "fin created ok, 4 drill points; also " + base + "drl and " + base + "drr\n");
    // The whole text is compared, so a second warning would fail too. The via still counts among
    // the 4 drill points, and the status stays 0.
    EXPECT_EQ(run.err, "vesk-drill: warning: " + board.string() +
                           ":10: via at (900, -500) has no usable hole size; it is left out of "
                           "the Excellon file\n");
    // Even with --order=shortest, the older files must match the plain run byte for byte.
    EXPECT_EQ(readBytes(base + "txt"), txt);
    EXPECT_EQ(readBytes(base + "fin"), fin);
    const std::string drl = readBytes(base + "drl").value_or("");
    // rfind with position 0 can match only at the start, so 0 means the text is a prefix; the rest
    // of that line is left open.
    EXPECT_EQ(drl.rfind("M48\r\n; DRILL file {vesk-drill ", 0), 0u) << drl;
    EXPECT_NE(drl.find("T01C0.0200\r\nT02C0.0280\r\nT03C0.0400\r\n"), std::string::npos) << drl;
    EXPECT_NE(readBytes(base + "drr").value_or("").find("Travel, shortest order: "),
              std::string::npos);

    // The .drl of the run before still lies in the folder, so the success line, not the file's
    // absence, shows that none was written now.
    const DrillRun report = runDrill({"--report", board.string()}, scratch.log());
    EXPECT_EQ(report.out, base + "fin created ok, 4 drill points; also " + base + "drr\n");
    EXPECT_EQ(report.err, ""); // the report counts the hole; no .drl leaves it out
    // In the sorted order too, the report gives the travel of both orders.
    const std::string drr = readBytes(base + "drr").value_or("");
    EXPECT_NE(drr.find("\r\nTravel, sorted order: "), std::string::npos) << drr;
    EXPECT_NE(drr.find("\r\nTravel, shortest order: "), std::string::npos) << drr;
}

TEST(DrillProgramOutputs, AFailedSetLeavesAllFiveFiles) {
    Scratch scratch;
    const fs::path board = scratch.work() / "fab.pcb";
    writeBytes(board, Board);
    const std::string base = (scratch.work() / "fab.").string();
    for (const char *extension : {"txt", "srt", "fin", "drl"})
        writeBytes(base + extension, "old\r\n");
    // A directory in the place of the .drr makes that one output fail, even for root, whom
    // permission bits would not stop.
    fs::create_directory(base + "drr");
    const DrillRun run = runDrill({"--excellon", "--report", board.string()}, scratch.log());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("vesk-drill: " + base + "drr", 0), 0u) << run.err;
    // A file that was removed fails here as well as one that was rewritten.
    for (const char *extension : {"txt", "srt", "fin", "drl"})
        EXPECT_EQ(readBytes(base + extension), "old\r\n") << extension;
}

TEST(DrillProgramOutputs, AnUnknownOrderIsAUsageError) {
    Scratch scratch;
    const DrillRun run = runDrill({"--order=fastest", "x.pcb"}, scratch.log());
    // Status 2 marks a usage error, while a board that fails gives 1; x.pcb is never created.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("vesk-drill: --order takes sorted or shortest, not 'fastest'", 0), 0u)
        << run.err;
    const DrillRun help = runDrill({"--help"}, scratch.log());
    for (const char *option : {"--excellon", "--report", "--order=ORDER"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

} // namespace
