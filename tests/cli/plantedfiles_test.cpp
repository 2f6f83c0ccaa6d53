// Files planted under the hidden names beside a board's outputs (from an
// unpacked archive, or by another user of a shared directory) reach nothing
// outside the board's own outputs: the conversion leaves them alone, says so,
// and writes the right files.

#include "runprogram.h"

#include "files/outputnames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace clitest;

const std::string Board = boardOf(FabRecords);
const std::string Victim = "the victim's own bytes\n";
const std::string Planted = "the planter's bytes\n";

std::string key() {
    return vesk::outputSetKey("b.txt");
}

fs::path hiddenFile(const fs::path &dir, const std::string &ending) {
    return dir / ("." + key() + ending);
}

std::string record(const std::vector<std::string> &entries) {
    std::string bytes;
    for (const std::string &entry : entries)
        bytes += entry + '\0';
    return bytes;
}

// Where a case plants its files: the board's directory, and a directory
// beside it holding a file that must never change.
struct Place {
    fs::path work;
    fs::path outside;
    fs::path victim() const { return outside / "victim"; }
};

struct PlantedCase {
    const char *name;
    std::function<void(const Place &)> plant;
    // Another file of the board's directory that must stay as it was.
    const char *keptName = nullptr;
    // A record as this program writes it, naming only the set's outputs:
    // settled and removed like any other, so nothing is left to warn of
    // but what else was planted.
    bool recordIsSound = false;
};

std::string nameOf(const ::testing::TestParamInfo<PlantedCase> &info) {
    return info.param.name;
}

const PlantedCase Cases[] = {
    {"RecordReachingUpOutOfTheDirectory",
     [](const Place &at) {
         writeBytes(hiddenFile(at.work, ".vesk-set"), record({"n../outside/victim"}));
     }},
    {"RecordWithAnAbsolutePath",
     [](const Place &at) {
         writeBytes(hiddenFile(at.work, ".vesk-set"), record({"n" + at.victim().string()}));
     }},
    {"RecordNamingTheBoard",
     [](const Place &at) {
         writeBytes(hiddenFile(at.work, ".vesk-set"), record({"nb.pcb"}));
     }},
    {"RecordAndBackupReplacingTheBoard",
     [](const Place &at) {
         writeBytes(hiddenFile(at.work, ".vesk-set"), record({"ob.pcb"}));
         writeBytes(hiddenFile(at.work, ".0.vesk-old"), Planted);
     }},
    {"RecordAndBackupReplacingAnotherFileOfTheBoardsName",
     [](const Place &at) {
         writeBytes(at.work / "b.sch", Victim);
         writeBytes(hiddenFile(at.work, ".vesk-set"), record({"ob.sch"}));
         writeBytes(hiddenFile(at.work, ".0.vesk-old"), Planted);
     },
     "b.sch"},
    {"RecordNamingAnOutputThatIsNotThere",
     [](const Place &at) {
         writeBytes(hiddenFile(at.work, ".vesk-set"), record({"ob.drl", "nb.drr"}));
         fs::create_symlink(at.victim(), hiddenFile(at.work, ".1.vesk-old"));
     },
     nullptr, true},
    {"FifoAsTheRecord",
     [](const Place &at) {
         ASSERT_EQ(mkfifo(hiddenFile(at.work, ".vesk-set").c_str(), 0600), 0);
     }},
    {"FifoAsTheLock",
     [](const Place &at) {
         ASSERT_EQ(mkfifo(hiddenFile(at.work, ".vesk-lock").c_str(), 0600), 0);
     }},
    {"LinkAsTheRecord",
     [](const Place &at) {
         writeBytes(at.outside / "record", record({"n../outside/victim"}));
         fs::create_symlink(at.outside / "record", hiddenFile(at.work, ".vesk-set"));
     }},
    {"LinkAsABackup",
     [](const Place &at) {
         writeBytes(hiddenFile(at.work, ".vesk-set"), record({"ob.txt"}));
         fs::create_symlink(at.victim(), hiddenFile(at.work, ".0.vesk-old"));
     },
     nullptr, true},
    {"LinkAsTheLock",
     [](const Place &at) {
         fs::create_symlink(at.victim(), hiddenFile(at.work, ".vesk-lock"));
     }},
    {"LinkAsALeftOverTemporary",
     [](const Place &at) {
         fs::create_symlink(at.victim(), hiddenFile(at.work, ".0123abcd.vesk-tmp"));
     }},
};

class PlantedFiles : public ::testing::TestWithParam<PlantedCase> {};

// What every planted file, and every file beside the board, holds now:
// links by their target, FIFOs by their kind.
std::vector<std::string> snapshot(const fs::path &dir) {
    std::vector<std::string> seen;
    for (const std::string &name : namesIn(dir)) {
        const fs::path path = dir / name;
        const auto status = fs::symlink_status(path);
        if (fs::is_symlink(status))
            seen.push_back(name + " -> " + fs::read_symlink(path).string());
        else if (fs::is_regular_file(status))
            seen.push_back(name + ": " + readBytes(path).value_or("?"));
        else
            seen.push_back(name + " (not a file)");
    }
    return seen;
}

std::vector<std::string> hiddenOnly(const std::vector<std::string> &seen) {
    std::vector<std::string> hidden;
    for (const std::string &entry : seen)
        if (entry.front() == '.')
            hidden.push_back(entry);
    return hidden;
}

TEST_P(PlantedFiles, ReachNothingOutsideTheOutputsAndTheConversionIsRight) {
    Scratch clean;
    writeBytes(clean.work() / "b.pcb", Board);
    ASSERT_EQ(runDrill({(clean.work() / "b.pcb").string(), "--excellon"}, clean.log()).status, 0);

    Scratch scratch;
    const Place at{scratch.work() / "boards", scratch.work() / "outside"};
    fs::create_directories(at.work);
    fs::create_directories(at.outside);
    writeBytes(at.work / "b.pcb", Board);
    writeBytes(at.victim(), Victim);
    GetParam().plant(at);
    const auto outsideBefore = snapshot(at.outside);
    auto hiddenBefore = hiddenOnly(snapshot(at.work));

    const DrillRun run = runDrill({(at.work / "b.pcb").string(), "--excellon"}, scratch.log());

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: "), std::string::npos) << run.err;
    EXPECT_EQ(snapshot(at.outside), outsideBefore);
    EXPECT_EQ(readBytes(at.work / "b.pcb"), Board);
    if (GetParam().keptName) {
        EXPECT_EQ(readBytes(at.work / GetParam().keptName), Victim);
    }
    for (const char *output : {"b.txt", "b.srt", "b.fin", "b.drl"}) {
        EXPECT_FALSE(fs::is_symlink(at.work / output)) << output;
        EXPECT_EQ(readBytes(at.work / output), readBytes(clean.work() / output)) << output;
    }
    // Left alone: what was planted is still there as it was.
    const auto hiddenAfter = hiddenOnly(snapshot(at.work));
    if (GetParam().recordIsSound) {
        std::erase_if(hiddenBefore, [](const std::string &entry) {
            return entry.find(".vesk-set") != std::string::npos;
        });
    }
    EXPECT_EQ(hiddenAfter, hiddenBefore);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlantedFiles, ::testing::ValuesIn(Cases), nameOf);

// In a directory every user may write to (sticky, as /tmp is), files that
// another user put under the board's hidden names cannot be removed or
// replaced by the one converting: the conversion still writes its set.
TEST(PlantedFilesOfAnotherUser, InAStickyDirectoryAreLeftAloneAndTheConversionIsRight) {
    const auto user = nobody();
    if (geteuid() != 0 || !user)
        GTEST_SKIP() << "needs root, to plant files as one user and convert as another";
    Scratch clean;
    writeBytes(clean.work() / "b.pcb", Board);
    ASSERT_EQ(runDrill({(clean.work() / "b.pcb").string(), "--excellon"}, clean.log()).status, 0);

    Scratch scratch;
    if (!scratch.openToAll())
        GTEST_SKIP() << "the scratch directory cannot be reached by another user";
    const fs::path shared = scratch.work() / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    writeBytes(shared / "b.pcb", Board);
    // Planted by root, who is the other user here; readable by all.
    writeBytes(hiddenFile(shared, ".vesk-set"), record({"nb.pcb", "ob.txt"}));
    writeBytes(hiddenFile(shared, ".0.vesk-old"), Planted);
    writeBytes(hiddenFile(shared, ".1.vesk-old"), Planted);
    writeBytes(hiddenFile(shared, ".vesk-lock"), "");
    const auto hiddenBefore = hiddenOnly(snapshot(shared));

    Launch launch;
    launch.args = {(shared / "b.pcb").string(), "--excellon"};
    launch.uid = user->uid;
    launch.gid = user->gid;
    const DrillRun run = clitest::run(std::move(launch), scratch.log());

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(shared / "b.pcb"), Board);
    for (const char *output : {"b.txt", "b.srt", "b.fin", "b.drl"})
        EXPECT_EQ(readBytes(shared / output), readBytes(clean.work() / output)) << output;
    EXPECT_EQ(hiddenOnly(snapshot(shared)), hiddenBefore);

    // And the next conversion, with the planted files still there, too.
    Launch again;
    again.args = {(shared / "b.pcb").string(), "--excellon"};
    again.uid = user->uid;
    again.gid = user->gid;
    EXPECT_EQ(clitest::run(std::move(again), scratch.log()).status, 0);
}

// A replacement never hands a set-user or set-group bit on to a new file.
TEST(PlantedFiles, AReplacedOutputKeepsItsReadAndWriteBitsButNeverASetIdBit) {
    Scratch scratch;
    writeBytes(scratch.work() / "b.pcb", Board);
    writeBytes(scratch.work() / "b.txt", "old\n");
    ASSERT_EQ(chmod((scratch.work() / "b.txt").c_str(), 06750), 0);
    writeBytes(scratch.work() / "b.srt", "old\n");
    ASSERT_EQ(chmod((scratch.work() / "b.srt").c_str(), 0640), 0);

    const DrillRun run = runDrill({(scratch.work() / "b.pcb").string()}, scratch.log());

    ASSERT_EQ(run.status, 0) << run.err;
    struct stat txt {};
    struct stat srt {};
    ASSERT_EQ(stat((scratch.work() / "b.txt").c_str(), &txt), 0);
    ASSERT_EQ(stat((scratch.work() / "b.srt").c_str(), &srt), 0);
    EXPECT_EQ(txt.st_mode & 07777, 0750u);
    EXPECT_EQ(srt.st_mode & 07777, 0640u);
}

} // namespace
