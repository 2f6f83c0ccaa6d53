// vesk-drill killed (SIGKILL) while it converts a large board: every derived
// file then holds its old content or its complete new content, never a part,
// and what a killed run leaves behind is hidden from every pattern the tool
// lists or washes, and does not disturb the next run.

#include "runprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace clitest;
using Clock = std::chrono::steady_clock;

std::string largeBoard(std::size_t points) {
    std::string board = "PCB FILE 4\r\n";
    board.reserve(points * 24);
    std::uint32_t state = 7;
    const auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return std::to_string(state >> 12);
    };
    for (std::size_t i = 0; i < points; ++i) {
        if (i % 2 == 0)
            board += "CV\r\n " + next() + "  " + next() + " \r\n";
        else
            board += "CP\r\n " + next() + "  -" + next() + "  60  60  0  1  0  13\r\n";
    }
    return board + "ENDPCB\r\n";
}

bool matchesAnyPattern(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string ext : {".pcb", ".txt", ".srt", ".fin", ".eco", ".vld"})
        if (name.size() >= ext.size() &&
            name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
            return true;
    return false;
}

TEST(CrashSafety, AKilledRunLeavesOldOrCompleteFilesAndNothingVisible) {
    Scratch scratch;
    const fs::path board = scratch.work() / "big.pcb";
    writeBytes(board, largeBoard(300000));
    const std::vector<std::string> derived = {"big.txt", "big.srt", "big.fin"};
    const std::vector<std::string> known = {"big.pcb", "big.txt", "big.srt", "big.fin"};

    // The complete new content, from a run left alone; its length in time
    // only spreads the kills over the run.
    const auto started = Clock::now();
    const DrillRun reference = runDrill({board.string()}, scratch.log());
    const auto duration = Clock::now() - started;
    ASSERT_EQ(reference.status, 0) << reference.err;
    std::vector<std::string> complete;
    for (const std::string &name : derived)
        complete.push_back(readBytes(scratch.work() / name).value());

    int oldSeen = 0;
    int newSeen = 0;
    for (int step = 0; step <= 10; ++step) {
        for (const std::string &name : derived)
            writeBytes(scratch.work() / name, "old " + name + "\r\n");
        const pid_t pid =
            startDrill({board.string()}, scratch.log() / "stdout", scratch.log() / "stderr");
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(duration * step / 10);
        kill(pid, SIGKILL);
        waitFor(pid);
        for (std::size_t i = 0; i < derived.size(); ++i) {
            const auto now = readBytes(scratch.work() / derived[i]);
            ASSERT_TRUE(now.has_value()) << derived[i] << " vanished after a kill at step " << step;
            const bool old = *now == "old " + derived[i] + "\r\n";
            EXPECT_TRUE(old || *now == complete[i])
                << derived[i] << " holds " << now->size() << " bytes after a kill at step " << step
                << ": neither its old nor its complete new content";
            (old ? oldSeen : newSeen) += 1;
        }
    }

    // What the killed runs left: only hidden temporary files that match no
    // board or derived file pattern.
    int leftovers = 0;
    for (const auto &entry : fs::directory_iterator(scratch.work())) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) != known.end())
            continue;
        ++leftovers;
        EXPECT_TRUE(name.front() == '.' && name.ends_with(".vesk-tmp") && !matchesAnyPattern(name))
            << "a killed run left " << name;
    }

    std::cout << "after the kills the derived files were old " << oldSeen << " times, new "
              << newSeen << " times; " << leftovers << " temporary files were left\n";

    // A later run, with those leftovers and a stale one of each derived
    // file present, converts as before.
    for (const std::string &name : derived)
        writeBytes(scratch.work() / ("." + name + ".00000000deadbeef.vesk-tmp"), "stale");
    const DrillRun again = runDrill({board.string()}, scratch.log());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, reference.out);
    for (std::size_t i = 0; i < derived.size(); ++i)
        EXPECT_EQ(readBytes(scratch.work() / derived[i]), complete[i]) << derived[i];
}

} // namespace
