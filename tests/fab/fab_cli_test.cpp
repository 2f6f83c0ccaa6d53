// vesk-drill's fab options as a user runs them: the files they write beside
// the board, the same bytes from run to run, --excellon alone as before, and
// a failed or killed run that leaves the old package and files whole.

#include "fabboards.h"
#include "runprogram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace clitest;

// Runs the drill program as a child process in a scratch directory and compares the files it
// leaves, byte for byte, through contents(). The tests go from repeated good runs, to runs that
// are refused or fail over the zip, to runs killed at stepped moments. Snapshots follow FabNames
// by index, and its last entry must stay the zip, since the failure test clears that entry with
// back().
const std::vector<std::string> FabNames = {"nets.txt",     "nets.srt",      "nets.fin",
                                           "nets-PTH.drl", "nets-NPTH.drl", "nets.ipc",
                                           "nets-fab.zip"};

// A name that is not a regular file gives nullopt, so a missing file and a directory of that name
// look the same here, and both differ from an empty file.
std::vector<std::optional<std::string>> contents(const fs::path &dir,
                                                 const std::vector<std::string> &names) {
    std::vector<std::optional<std::string>> out;
    for (const std::string &name : names)
        out.push_back(fs::is_regular_file(dir / name) ? readBytes(dir / name) : std::nullopt);
    return out;
}

TEST(FabProgram, WritesThePackageBesideTheBoardTheSameFromRunToRun) {
    Scratch scratch;
    const fs::path board = scratch.work() / "nets.pcb";
    writeBytes(board, vesk::testing::netBoard(false));
    const std::string base = (scratch.work() / "nets").string();

    const DrillRun alone = runDrill({"--excellon", board.string()}, scratch.log());
    ASSERT_EQ(alone.status, 0) << alone.err;
    const auto drl = readBytes(base + ".drl");
    EXPECT_FALSE(fs::exists(base + "-PTH.drl"));

    const DrillRun first =
        runDrill({"--excellon", "--fab", "--netlist", board.string()}, scratch.log());
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_NE(first.out.find("; also " + base + ".drl and " + base + "-PTH.drl and " + base +
                             "-NPTH.drl and " + base + ".ipc and " + base + "-fab.zip\n"),
              std::string::npos)
        << first.out;
    // The plated holes are two in R1, two in R2 and the via. The non-plated one is the mounting
    // hole, whose 118 mil drill takes up its whole 118 mil pad. U1's pads have no hole.
    EXPECT_NE(first.out.find("fab: 5 plated and 1 non-plated holes; outline from layer 11"),
              std::string::npos)
        << first.out;
    // This must come before the merged run, which writes other content to the same BOARD.drl.
    EXPECT_EQ(readBytes(base + ".drl"), drl) << "--excellon's file is as it was";
    const auto once = contents(scratch.work(), FabNames);
    for (std::size_t i = 0; i < FabNames.size(); ++i)
        EXPECT_TRUE(once[i].has_value()) << FabNames[i];
    const DrillRun second =
        runDrill({"--excellon", "--fab", "--netlist", board.string()}, scratch.log());
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(contents(scratch.work(), FabNames), once);

    // Merged: one drill file, BOARD.drl, with the mixed function.
    const DrillRun merged =
        runDrill({"--fab", "--fab-drill=merged", board.string()}, scratch.log());
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(readBytes(base + ".drl").value_or("").find("TF.FileFunction,MixedPlating,1,2"),
              std::string::npos);
    const DrillRun wrong = runDrill({"--fab-drill=one", board.string()}, scratch.log());
    EXPECT_EQ(wrong.status, 2);
}

TEST(FabProgram, AFailedRunLeavesTheOldPackageAndFilesWhole) {
    Scratch scratch;
    const fs::path board = scratch.work() / "nets.pcb";
    writeBytes(board, vesk::testing::netBoard(false));
    const std::string base = (scratch.work() / "nets").string();
    ASSERT_EQ(runDrill({"--fab", "--netlist", board.string()}, scratch.log()).status, 0);
    const auto old = contents(scratch.work(), FabNames);
    // A plating file with a wrong line, then a package that cannot be renamed.
    writeBytes(base + ".plating", "npth 2000\n");
    const DrillRun refused = runDrill({"--fab", "--netlist", board.string()}, scratch.log());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "vesk-drill: " + base +
                               ".plating:1: a line of the plating file is \"npth X Y\" or \"pth "
                               "X Y\"\n");
    EXPECT_EQ(contents(scratch.work(), FabNames), old);
    // This file is valid and turns the mounting hole plated, so the new drill data would differ
    // from the old. The comparison below can therefore show a file that was replaced and not put
    // back.
    writeBytes(base + ".plating", "pth 2000 2000\nnpth 1 1 # no such hole\n");
    fs::remove(base + "-fab.zip");
    // A directory in the zip's place makes renaming a file onto it fail.
    fs::create_directory(base + "-fab.zip");
    const DrillRun failed = runDrill({"--fab", "--netlist", board.string()}, scratch.log());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.rfind("vesk-drill: " + base + "-fab.zip", 0), 0u) << failed.err;
    auto expected = old;
    // contents() gives nullopt for the directory, so only the zip's entry may differ from the old
    // set.
    expected.back().reset();
    EXPECT_EQ(contents(scratch.work(), FabNames), expected);
    // The override makes the mounting hole plated: no NPTH file is written
    // (an old one is no output of this run and stays); the warning names the
    // unused line.
    fs::remove(base + "-fab.zip");
    const DrillRun plated = runDrill({"--fab", board.string()}, scratch.log());
    EXPECT_EQ(plated.status, 0) << plated.err;
    EXPECT_NE(plated.err.find(base + ".plating:2: no drilled hole at (1, 1); the line is unused"),
              std::string::npos)
        << plated.err;
    EXPECT_NE(plated.out.find("fab: 6 plated and 0 non-plated holes"), std::string::npos)
        << plated.out;
}

// A board of many pads and tracks, so that a run takes long enough to kill.
std::string largeNetBoard() {
    // 120 rows of 100 pads make 12000 plated holes, each row joined by one track. The free pad at
    // (-500, -500) has a drill as wide as its copper and gives the one non-plated hole; without it
    // no NPTH file would be written and the set would not be complete.
    std::string b = "PCB FILE 4\r\n";
    for (int row = 0; row < 120; ++row) {
        std::string pads;
        for (int col = 0; col < 100; ++col)
            pads +=
                vesk::testing::fabPad(col * 100, row * 100, 60, 30, 13, std::to_string(col + 1));
        b += vesk::testing::fabComponent("J" + std::to_string(row + 1), pads);
        b += vesk::testing::fabTrack(0, row * 100, 9900, row * 100, 10, 1);
    }
    b += "FP\r\n-500 -500 118 118 1 118 1 13\r\nM\r\n";
    return b + vesk::testing::fabRectangle(-1000, -1000, 10500, 12500) + "ENDPCB\r\n";
}

TEST(FabProgram, AKilledRunLeavesOneWholeSetWithThePackage) {
    Scratch scratch;
    const fs::path board = scratch.work() / "nets.pcb";
    const std::string boardBytes = largeNetBoard();
    writeBytes(board, boardBytes);
    const std::vector<std::string> args = {"--fab", "--netlist", board.string()};
    const auto started = std::chrono::steady_clock::now();
    const DrillRun reference = runDrill(args, scratch.log());
    const auto duration = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto complete = contents(scratch.work(), FabNames);
    std::vector<std::optional<std::string>> old;
    for (const std::string &name : FabNames)
        old.push_back("old " + name + "\r\n");
    int settled = 0;
    for (int step = 0; step <= 24; ++step) {
        for (std::size_t i = 0; i < FabNames.size(); ++i)
            writeBytes(scratch.work() / FabNames[i], *old[i]);
        const pid_t pid = startDrill(args, scratch.log() / "stdout", scratch.log() / "stderr");
        // A pid of 0 or -1 would make kill() signal the test's own process group or every process
        // it may signal.
        ASSERT_GT(pid, 0);
        // The kills fall at twentieths of the reference run's time, from 0 to 1.2 times it. For a
        // run of 200 ms they are 10 ms apart and the last comes at 240 ms, so late steps may find
        // the run finished.
        std::this_thread::sleep_for(duration * step / 20);
        // SIGKILL cannot be caught, so the program gets no chance to tidy up and a half-replaced
        // set has to be mended by the next run.
        kill(pid, SIGKILL);
        waitFor(pid);
        const auto now = contents(scratch.work(), FabNames);
        if (now == old || now == complete)
            continue;
        ++settled;
        for (std::size_t i = 0; i < FabNames.size(); ++i)
            EXPECT_TRUE(now[i] == old[i] || now[i] == complete[i])
                << FabNames[i] << " is neither old nor new after a kill at step " << step;
        // The next run, even one that fails, puts the whole old set back.
        writeBytes(board, "PCB FILE 4\r\n");
        EXPECT_EQ(runDrill(args, scratch.log()).status, 1);
        EXPECT_EQ(contents(scratch.work(), FabNames), old) << "after a kill at step " << step;
        // The next step needs the good board again, or its run would fail before replacing any
        // file.
        writeBytes(board, boardBytes);
    }
    ASSERT_EQ(runDrill(args, scratch.log()).status, 0);
    EXPECT_EQ(contents(scratch.work(), FabNames), complete);
    for (const auto &entry : fs::directory_iterator(scratch.work()))
        EXPECT_NE(entry.path().filename().string().front(), '.')
            << "left behind: " << entry.path().filename();
    // The count is printed and not checked, because timing decides where each kill lands.
    std::cout << settled << " kills fell between two renames\n";
}

} // namespace
