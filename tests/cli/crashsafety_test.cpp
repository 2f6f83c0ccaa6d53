// vesk-drill killed (SIGKILL) while it converts a large board: the three
// derived files then form one set, all old or all new, or, killed between
// two renames, a state the next conversion of the board settles back to the
// old set; no file is ever missing or half written. What a killed run leaves
// behind is hidden from every pattern the tool lists or washes, and the next
// run removes it.

#include "runprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <optional>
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

// The three derived files as they stand now.
std::vector<std::optional<std::string>> contents(const fs::path &dir,
                                                 const std::vector<std::string> &names) {
    std::vector<std::optional<std::string>> now;
    for (const std::string &name : names)
        now.push_back(readBytes(dir / name));
    return now;
}

TEST(CrashSafety, AKilledRunLeavesOneWholeSetAndTheNextRunSettlesTheRest) {
    Scratch scratch;
    const fs::path board = scratch.work() / "big.pcb";
    const std::string boardBytes = largeBoard(300000);
    writeBytes(board, boardBytes);
    const std::vector<std::string> derived = {"big.txt", "big.srt", "big.fin"};
    const std::vector<std::string> known = {"big.pcb", "big.txt", "big.srt", "big.fin"};

    // The complete new content, from a run left alone; its length in time
    // only spreads the kills over the run.
    const auto started = Clock::now();
    const DrillRun reference = runDrill({board.string()}, scratch.log());
    const auto duration = Clock::now() - started;
    ASSERT_EQ(reference.status, 0) << reference.err;
    const auto complete = contents(scratch.work(), derived);
    std::vector<std::optional<std::string>> old;
    for (const std::string &name : derived)
        old.push_back("old " + name + "\r\n");

    int oldSeen = 0;
    int newSeen = 0;
    int settled = 0;
    for (int step = 0; step <= 20; ++step) {
        for (std::size_t i = 0; i < derived.size(); ++i)
            writeBytes(scratch.work() / derived[i], *old[i]);
        const pid_t pid =
            startDrill({board.string()}, scratch.log() / "stdout", scratch.log() / "stderr");
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(duration * step / 20);
        kill(pid, SIGKILL);
        waitFor(pid);
        const auto now = contents(scratch.work(), derived);
        for (std::size_t i = 0; i < derived.size(); ++i)
            ASSERT_TRUE(now[i].has_value())
                << derived[i] << " vanished after a kill at step " << step;
        if (now == old) {
            ++oldSeen;
            continue;
        }
        if (now == complete) {
            ++newSeen;
            continue;
        }
        // Killed between two renames: the next conversion of the board puts
        // the old set back, even one that fails (this board ends without
        // "ENDPCB").
        ++settled;
        for (std::size_t i = 0; i < derived.size(); ++i)
            EXPECT_TRUE(now[i] == old[i] || now[i] == complete[i])
                << derived[i] << " holds " << now[i]->size() << " bytes after a kill at step "
                << step << ": neither its old nor its complete new content";
        writeBytes(board, "PCB FILE 4\r\n");
        const DrillRun failed = runDrill({board.string()}, scratch.log());
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_EQ(contents(scratch.work(), derived), old) << "after a kill at step " << step;
        writeBytes(board, boardBytes);
    }

    // What the killed runs left is hidden and matches no board or derived
    // file pattern.
    int leftovers = 0;
    for (const auto &entry : fs::directory_iterator(scratch.work())) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) != known.end())
            continue;
        ++leftovers;
        EXPECT_TRUE(name.front() == '.' && name.find(".vesk-") != std::string::npos &&
                    !matchesAnyPattern(name))
            << "a killed run left " << name;
    }

    std::cout << "after the kills the derived files were old " << oldSeen << " times, new "
              << newSeen << " times, half replaced and settled " << settled << " times; "
              << leftovers << " hidden files were left\n";

    // A later run, with those leftovers and temporary files as earlier
    // versions named them, converts as before and removes them all.
    for (const std::string &name : derived)
        writeBytes(scratch.work() / ("." + name + ".00000000deadbeef.vesk-tmp"), "stale");
    const DrillRun again = runDrill({board.string()}, scratch.log());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, reference.out);
    EXPECT_EQ(contents(scratch.work(), derived), complete);
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(scratch.work()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.fin", "big.pcb", "big.srt", "big.txt"}));
}

} // namespace
