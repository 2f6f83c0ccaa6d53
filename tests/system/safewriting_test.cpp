// The flushes and the held ending signals on which a set of outputs rests,
// seen and failed through the system seam: every name that counts reaches
// the disk after the content it names and in the order that leaves one
// whole set after a power cut at any moment, no ending signal cuts the
// renames, and a flush that fails is never taken for done.

#include "drillfiles/drillconversion.h"
#include "files/itemwriter.h"
#include "files/outputnames.h"
#include "files/outputset.h"
#include "recordingseam.h"
#include "tests/conversion/scratchdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::readAll;
using testing::RecordingSeam;
using testing::ScratchDir;

const char *const Names[] = {"b.txt", "b.srt", "b.fin"};

enum class Targets { Old, New, Mixed };

// What the directory holds when the engine asks for its flush.
struct Moment {
    bool record = false; // the record of a replacement under way
    Targets targets = Targets::Mixed;
    bool held = false;           // ending signals wait
    bool contentFlushed = false; // every new target and the record were flushed before
};

class SafeWriting : public ::testing::Test {
protected:
    SafeWriting() {
        for (const char *name : Names)
            dir.write(name, std::string("old ") + name);
        seam.watch = [this](SystemCall call, const fs::path &path) {
            if (call == SystemCall::FlushFile)
                flushed.insert(readAll(path.string()));
            if (call == SystemCall::FlushDirectory)
                moments.push_back(now());
        };
    }

    Targets targets() const {
        int olds = 0;
        int news = 0;
        for (const char *name : Names) {
            const std::string content = readAll(dir.file(name));
            olds += content == std::string("old ") + name;
            news += content == std::string("new ") + name;
        }
        return olds == 3 ? Targets::Old : news == 3 ? Targets::New : Targets::Mixed;
    }

    // The record of the replacement under way, named by a tag of its own;
    // empty when there is none.
    std::string record() const {
        const std::string key = outputSetKey(dir.file(Names[0]));
        for (const auto &entry : fs::directory_iterator(dir.path())) {
            if (journalTagOf(entry.path().filename().string(), key))
                return entry.path().string();
        }
        return {};
    }

    Moment now() const {
        Moment moment;
        moment.record = !record().empty();
        moment.targets = targets();
        moment.held = seam.signalsHeld();
        moment.contentFlushed = !moment.record || flushed.count(readAll(record())) == 1;
        for (const char *name : Names) {
            const std::string content = readAll(dir.file(name));
            if (content != std::string("old ") + name && flushed.count(content) == 0)
                moment.contentFlushed = false;
        }
        return moment;
    }

    // Claims the set, writes "new NAME" into each target's writer and
    // commits them.
    Status replaceSet(const std::function<void(std::size_t)> &afterRename = {}) {
        auto set = OutputSet::claim(dir.file(Names[0]));
        if (!set)
            return set.error();
        std::vector<std::unique_ptr<ItemWriter>> writers;
        std::vector<ItemWriter *> pointers;
        for (const char *name : Names) {
            auto writer = ItemWriter::open(dir.file(name));
            if (!writer)
                return writer.error();
            writer.value()->writeRaw(std::string("new ") + name);
            writers.push_back(std::move(writer).value());
            pointers.push_back(writers.back().get());
        }
        return set.value().commit(pointers, afterRename);
    }

    ScratchDir dir;
    RecordingSeam seam;
    std::multiset<std::string> flushed; // the content of each file flushed
    std::vector<Moment> moments;        // one per directory flush
};

TEST_F(SafeWriting, EveryNewFileIsOnTheDiskBeforeItsNameIs) {
    const Status replaced = replaceSet();
    ASSERT_TRUE(replaced.ok()) << replaced.error().message;
    EXPECT_EQ(targets(), Targets::New);
    for (const char *name : Names)
        EXPECT_EQ(flushed.count(std::string("new ") + name), 1u) << name;
    ASSERT_FALSE(moments.empty());
    for (std::size_t i = 0; i < moments.size(); ++i)
        EXPECT_TRUE(moments[i].contentFlushed) << "directory flush " << i;
}

// The record is on the disk before the first rename, so that a power cut
// among the renames is settled back to the old set; the renames are before
// the record's removal, so that its removal alone makes the new set count;
// and the removal is before the commit returns.
TEST_F(SafeWriting, TheDirectoryIsFlushedAtEachStepOfTheReplacement) {
    const Status replaced = replaceSet();
    ASSERT_TRUE(replaced.ok()) << replaced.error().message;
    const auto at = [&](bool record, Targets targets) {
        for (std::size_t i = 0; i < moments.size(); ++i)
            if (moments[i].record == record && moments[i].targets == targets)
                return i;
        return moments.size();
    };
    const std::size_t recorded = at(true, Targets::Old);
    const std::size_t renamed = at(true, Targets::New);
    const std::size_t settled = at(false, Targets::New);
    ASSERT_LT(recorded, moments.size()) << "no flush with the record and every old file";
    ASSERT_LT(renamed, moments.size()) << "no flush with the record and every new file";
    ASSERT_LT(settled, moments.size()) << "no flush with every new file and no record";
    EXPECT_LT(recorded, renamed);
    EXPECT_LT(renamed, settled);
    EXPECT_FALSE(moments.back().record);
    EXPECT_EQ(moments.back().targets, Targets::New);
}

TEST_F(SafeWriting, EndingSignalsWaitThroughEveryRename) {
    std::size_t renames = 0;
    const Status replaced = replaceSet([&](std::size_t) {
        ++renames;
        EXPECT_TRUE(seam.signalsHeld()) << "rename " << renames;
    });
    ASSERT_TRUE(replaced.ok()) << replaced.error().message;
    EXPECT_EQ(renames, 3u);
    // From the record's flush to the one after its removal, as well.
    for (std::size_t i = 0; i < moments.size(); ++i) {
        if (moments[i].record || moments[i].targets == Targets::New) {
            EXPECT_TRUE(moments[i].held) << "directory flush " << i;
        }
    }
    EXPECT_FALSE(seam.signalsHeld());
}

// A file put in place alone, as the settings are.
TEST_F(SafeWriting, AFileWrittenAloneIsOnTheDiskBeforeItsNameAndItsNameBeforeTheEnd) {
    auto writer = ItemWriter::open(dir.file(Names[0]));
    ASSERT_TRUE(writer.ok());
    writer.value()->writeRaw("new b.txt");
    const Status committed = writer.value()->commit();
    ASSERT_TRUE(committed.ok()) << committed.error().message;
    EXPECT_EQ(flushed.count("new b.txt"), 1u);
    ASSERT_FALSE(moments.empty());
    EXPECT_TRUE(moments.back().contentFlushed);
    EXPECT_EQ(readAll(dir.file(Names[0])), "new b.txt");
}

struct FailedFlush {
    const char *name;
    int code;             // as the seam fails the flush
    std::string reason;   // what the message then ends with
    bool oldFiles = true; // the outputs exist before the conversion
};

void PrintTo(const FailedFlush &row, std::ostream *out) {
    *out << row.name;
}

class AFailedFlush : public ::testing::TestWithParam<FailedFlush> {};

std::vector<std::string> outputsOf(const DrillPaths &paths) {
    return {readAll(paths.TxtPath), readAll(paths.SrtPath), readAll(paths.FinPath)};
}

// Whatever the directory holds besides the board and its three outputs.
std::vector<std::string> leftBeside(const ScratchDir &dir) {
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "board.pcb" && name != "board.txt" && name != "board.srt" &&
            name != "board.fin")
            left.push_back(name);
    }
    return left;
}

const char *const OldBoard = "PCB FILE 4\r\nCV\r\n 1200  3400\r\nCV\r\n 900  -50\r\nENDPCB\r\n";
const char *const NewBoard = "PCB FILE 4\r\nCV\r\n 700  100\r\nCV\r\n 200  300\r\nCV\r\n 5  6\r\n"
                             "ENDPCB\r\n";

// Each flush of a whole conversion fails in turn: the conversion fails,
// naming one of its files and the system's reason, and the outputs are
// one whole set: the old one, but after the last flush, which comes once
// the new set counts.
TEST_P(AFailedFlush, FailsTheConversionAndLeavesOneWholeSet) {
    const FailedFlush &row = GetParam();
    const auto prepare = [&](const ScratchDir &dir) {
        if (row.oldFiles) {
            dir.write("board.pcb", OldBoard);
            FileTable files;
            ASSERT_TRUE(convertBoard(files, dir.str(), "board.pcb").ok());
        }
        dir.write("board.pcb", NewBoard);
    };
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::size_t flushes = 0;
    {
        ScratchDir dir;
        prepare(dir);
        const DrillPaths paths = deriveDrillPaths(dir.str(), "board.pcb");
        before = outputsOf(paths);
        RecordingSeam counting;
        FileTable files;
        ASSERT_TRUE(convertBoard(files, dir.str(), "board.pcb").ok());
        after = outputsOf(paths);
        flushes = counting.flushCount();
    }
    ASSERT_NE(before, after);
    ASSERT_GE(flushes, 3u);

    for (std::size_t failed = 0; failed < flushes; ++failed) {
        ScratchDir dir;
        prepare(dir);
        const DrillPaths paths = deriveDrillPaths(dir.str(), "board.pcb");
        FileTable files;
        RecordingSeam seam;
        seam.failFlush = failed;
        seam.failCode = row.code;
        const auto converted = convertBoard(files, dir.str(), "board.pcb");
        ASSERT_FALSE(converted.ok()) << "flush " << failed << " failed unnoticed";
        const std::string &message = converted.error().message;
        EXPECT_EQ(message.rfind(dir.str(), 0), 0u) << message;
        EXPECT_GE(message.size(), row.reason.size());
        EXPECT_EQ(message.substr(message.size() - std::min(message.size(), row.reason.size())),
                  row.reason)
            << message;
        EXPECT_EQ(outputsOf(paths), failed + 1 < flushes ? before : after)
            << "flush " << failed << " of " << flushes;
        EXPECT_EQ(leftBeside(dir), std::vector<std::string>{}) << "flush " << failed;
        EXPECT_FALSE(seam.signalsHeld());
        EXPECT_EQ(files.openCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AFailedFlush,
    ::testing::Values(FailedFlush{"OverOldFiles", EIO, ": " + std::generic_category().message(EIO)},
                      FailedFlush{"WithoutOldFiles", ENOSPC,
                                  ": " + std::generic_category().message(ENOSPC), false},
                      // A system that sets no errno: never "Success".
                      FailedFlush{"WithoutAReason", -1,
                                  ": the flush to the disk failed, and the system gave no reason"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk
