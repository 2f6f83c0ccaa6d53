// The outputs of a conversion as one set: replaced all or none, settled
// after a kill between two renames, locked against a second conversion.

#include "files/outputset.h"

#include "files/itemwriter.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vesk {
namespace {

using testing::ScratchDir;

const char *const Names[] = {"b.txt", "b.srt", "b.fin"};

std::vector<std::string> contents(const ScratchDir &dir) {
    std::vector<std::string> now;
    for (const char *name : Names)
        now.push_back(std::filesystem::exists(dir.file(name)) ? testing::readAll(dir.file(name))
                                                              : "<missing>");
    return now;
}

std::vector<std::string> namesIn(const ScratchDir &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes "new NAME" into a writer of each target, ready to commit.
std::vector<std::unique_ptr<ItemWriter>> newFiles(const ScratchDir &dir) {
    std::vector<std::unique_ptr<ItemWriter>> writers;
    for (const char *name : Names) {
        auto writer = ItemWriter::open(dir.file(name));
        EXPECT_TRUE(writer.ok());
        writer.value()->writeRaw(std::string("new ") + name);
        writers.push_back(std::move(writer).value());
    }
    return writers;
}

std::vector<ItemWriter *> pointers(const std::vector<std::unique_ptr<ItemWriter>> &writers) {
    std::vector<ItemWriter *> out;
    for (const auto &writer : writers)
        out.push_back(writer.get());
    return out;
}

const std::vector<std::string> Old = {"old b.txt", "old b.srt", "old b.fin"};
const std::vector<std::string> New = {"new b.txt", "new b.srt", "new b.fin"};

TEST(OutputSet, ReplacesEveryTargetAndLeavesNothingBeside) {
    ScratchDir dir;
    for (std::size_t i = 0; i < 2; ++i) // the final file is new to the directory
        dir.write(Names[i], Old[i]);
    auto set = OutputSet::claim(dir.file("b.txt"));
    ASSERT_TRUE(set.ok()) << set.error().message;
    const auto writers = newFiles(dir);
    ASSERT_TRUE(set.value().commit(pointers(writers)).ok());
    EXPECT_EQ(contents(dir), New);
    set = Error{ErrorKind::BadArgument, "released"};
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"b.fin", "b.srt", "b.txt"}));
}

// A kill after the first, then after the second rename: the next claim of
// the set puts the old files back, and the target that had none loses its
// new one, so the set is whole again, all old. The kill is a throw from the
// commit's midst: nothing of the commit runs after it, as after a kill.
struct Killed {};

TEST(OutputSet, AKillBetweenRenamesIsSettledByTheNextClaim) {
    const std::vector<std::string> before = {Old[0], Old[1], "<missing>"};
    for (const std::size_t killedAfter : {1u, 2u}) {
        ScratchDir dir;
        for (std::size_t i = 0; i < 2; ++i)
            dir.write(Names[i], Old[i]);
        try {
            auto set = OutputSet::claim(dir.file("b.txt"));
            const auto writers = newFiles(dir);
            (void)set.value().commit(pointers(writers), [&](std::size_t done) {
                if (done == killedAfter)
                    throw Killed{};
            });
            ADD_FAILURE() << "the commit was not cut short";
        } catch (const Killed &) {
        }
        EXPECT_NE(contents(dir), before) << "the kill came between the renames";
        EXPECT_NE(contents(dir), New) << "the kill came between the renames";

        auto settled = OutputSet::claim(dir.file("b.txt"));
        ASSERT_TRUE(settled.ok()) << settled.error().message;
        EXPECT_EQ(contents(dir), before) << "killed after " << killedAfter;
        settled = Error{ErrorKind::BadArgument, "released"};
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"b.srt", "b.txt"}))
            << "killed after " << killedAfter;
    }
}

TEST(OutputSet, ASecondClaimWaitsForTheFirstOrSaysWhy) {
    ScratchDir dir;
    auto first = OutputSet::claim(dir.file("b.txt"));
    ASSERT_TRUE(first.ok());
    // The point file of b.PCB is the same b.txt.
    const auto refused = OutputSet::claim(dir.file("b.srt"), std::chrono::milliseconds(50));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              dir.file("b.srt") +
                  ": another conversion is writing the same files; try again when it has finished");

    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        first = Error{ErrorKind::BadArgument, "released"};
    });
    const auto waited = OutputSet::claim(dir.file("b.fin"), std::chrono::seconds(10));
    release.join();
    EXPECT_TRUE(waited.ok());
}

} // namespace
} // namespace vesk
