/*
 * Checks that one board's drill files and the outputs a caller adds to them are replaced together
 * or not at all. Most cases put a board into a scratch directory, call convertBoardWithOutputs
 * with an AddedOutputs request, and then compare the bytes on disk with a plain convertBoard run
 * or with old contents written beforehand. One case takes the conversion apart and runs
 * extractDrillPoints, an extra output and sortAndFinish in that order over one DrillOutputs. The
 * last test stands apart and checks how isOwnDrillOutput judges a file by its text.
 */
#include "conversion/addedoutputs.h"
#include "fab/ownoutput.h"
#include "fabboard.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace vesk {
namespace {

using testing::FabBoard;
using testing::readAll;
using testing::ScratchDir;

class AddedOutputsTest : public ::testing::Test {
protected:
    std::string path(std::string_view name) const { return dir.file(name); }
    ScratchDir dir;
    // Shared by the conversions of one test, so an openCount of 0 after a call shows that the call
    // closed what it opened, on failure as well as on success.
    FileTable files;
};

TEST_F(AddedOutputsTest, WrittenWithTheThreeFilesWhichStayAsTheyWere) {
    dir.write("fab.pcb", FabBoard);
    ASSERT_TRUE(convertBoard(files, dir.str(), "fab.pcb").ok());
    const std::string txt = readAll(path("fab.txt"));
    const std::string srt = readAll(path("fab.srt"));
    const std::string fin = readAll(path("fab.fin"));
    // With the point file gone, the comparison of fab.txt below passes only if the second
    // conversion writes it again, not because the first one's copy is still there.
    std::filesystem::remove(path("fab.txt"));

    AddedOutputs added;
    added.excellon = added.report = true;
    added.order = DrillOrder::Shortest;
    const auto done = convertBoardWithOutputs(files, dir.str(), "fab.pcb", added);
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(files.openCount(), 0);
    EXPECT_EQ(done.value().conversion.pointCount, 7u);
    EXPECT_EQ(done.value().addedPaths,
              (std::vector<std::string>{path("fab.drl"), path("fab.drr")}));
    EXPECT_EQ(done.value().warnings.size(), 5u);
    EXPECT_EQ(done.value().unsizedHoles, 1u);
    // Strictly less, so FabBoard must keep holes whose sorted order leaves some travel to save; a
    // board already in its shortest order would fail here.
    EXPECT_LT(done.value().shortestTravelInch, done.value().sortedTravelInch);
    EXPECT_EQ(readAll(path("fab.txt")), txt);
    EXPECT_EQ(readAll(path("fab.srt")), srt);
    EXPECT_EQ(readAll(path("fab.fin")), fin);
    EXPECT_TRUE(readAll(path("fab.drl")).starts_with("M48\r\n"));
    EXPECT_TRUE(isOwnDrillOutput(path("fab.drl")));
    EXPECT_TRUE(isOwnDrillOutput(path("fab.drr")));

    // Asked for nothing more, exactly the plain conversion.
    const auto plain = convertBoardWithOutputs(files, dir.str(), "fab.pcb", AddedOutputs{});
    // The drill file and report of the call before are still on disk, so the empty addedPaths, not
    // a missing file, shows that this call added nothing.
    ASSERT_TRUE(plain.ok());
    EXPECT_TRUE(plain.value().addedPaths.empty());
}

TEST_F(AddedOutputsTest, AFailureLeavesEveryFileAsItWas) {
    dir.write("fab.pcb", FabBoard);
    for (const char *name : {"fab.txt", "fab.srt", "fab.fin", "fab.drl"})
        dir.write(name, "old\r\n");
    std::filesystem::create_directory(path("fab.drr")); // cannot be replaced
    AddedOutputs added;
    added.excellon = added.report = true;
    const auto done = convertBoardWithOutputs(files, dir.str(), "fab.pcb", added);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.error().message.find("fab.drr"), std::string::npos) << done.error().message;
    EXPECT_EQ(files.openCount(), 0);
    for (const char *name : {"fab.txt", "fab.srt", "fab.fin", "fab.drl"})
        EXPECT_EQ(readAll(path(name)), "old\r\n") << name;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // The six are fab.pcb, the four old files and the directory fab.drr; a seventh entry would be
    // something the failed call left.
    EXPECT_EQ(entries, 6u); // no temporary file left behind

    // A bad board: nothing written at all, and the conversion's own reason.
    dir.write("bad.pcb", "PCB FILE 4\r\nCV\r\n1 2 3 4\r\n");
    const auto bad = convertBoardWithOutputs(files, dir.str(), "bad.pcb", added);
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().message.find("ends without \"ENDPCB\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path("bad.drl")));
}

// A board saved over, or checked out, while it is read: outputs of two
// boards must never pass as one set, even with as many holes in each.
TEST_F(AddedOutputsTest, ABoardThatChangesBetweenItsReadingsLeavesTheOldSet) {
    std::string other(FabBoard);
    // The same holes, one moved: as long, as many holes.
    const std::size_t at = other.find("1150");
    ASSERT_NE(at, std::string::npos);
    other.replace(at, 4, "1160");
    const std::filesystem::path board = path("fab.pcb");
    const struct {
        const char *name;
        std::function<void()> change;
    } changes[] = {
        {"replaced by a rename",
         [&] {
             dir.write("next.pcb", other);
             // The path now leads to a different file, while one opened before the rename still
             // reads the old board.
             std::filesystem::rename(path("next.pcb"), board);
         }},
        {"rewritten in place",
         [&] {
             const auto before = std::filesystem::last_write_time(board);
             dir.write("fab.pcb", other);
             // Here the file keeps its name and its length, and a quick rewrite can fall within
             // one step of the file system's clock. Setting the time two seconds past the old one
             // makes sure that it differs.
             std::filesystem::last_write_time(board, before + std::chrono::seconds(2));
         }},
    };
    for (const auto &change : changes) {
        // The round before left the moved hole in fab.pcb, so each round starts again from the
        // original board and old outputs.
        dir.write("fab.pcb", FabBoard);
        for (const char *name : {"fab.txt", "fab.srt", "fab.fin", "fab.drl"})
            dir.write(name, "old\r\n");
        AddedOutputs added;
        added.excellon = true;
        added.betweenReadings = change.change;
        const auto done = convertBoardWithOutputs(files, dir.str(), "fab.pcb", added);
        ASSERT_FALSE(done.ok()) << change.name;
        EXPECT_NE(done.error().message.find("changed while it was being converted"),
                  std::string::npos)
            << done.error().message;
        for (const char *name : {"fab.txt", "fab.srt", "fab.fin", "fab.drl"})
            EXPECT_EQ(readAll(path(name)), "old\r\n") << change.name << ": " << name;
        EXPECT_EQ(files.openCount(), 0);
    }
}

TEST_F(AddedOutputsTest, ABoardNamedLikeAnOutputIsRefused) {
    dir.write("odd.drl", FabBoard);
    AddedOutputs added;
    added.excellon = true;
    // The drill file takes the board's name with the ending .drl, as fab.pcb gives fab.drl, so
    // odd.drl would be overwritten by its own output. The missing odd.txt shows that the refusal
    // comes without leaving the ordinary outputs either.
    const auto done = convertBoardWithOutputs(files, dir.str(), "odd.drl", added);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(readAll(path("odd.drl")), FabBoard);
    EXPECT_FALSE(std::filesystem::exists(path("odd.txt")));
}

// An output added to the set before the sorted and final files are opened
// keeps its own bytes, and they theirs.
TEST_F(AddedOutputsTest, AnOutputAddedFirstLeavesTheSortedAndFinalFilesTheirOwn) {
    dir.write("fab.pcb", FabBoard);
    ASSERT_TRUE(convertBoard(files, dir.str(), "fab.pcb").ok());
    const std::string srt = readAll(path("fab.srt"));
    const std::string fin = readAll(path("fab.fin"));
    const DrillPaths paths = deriveDrillPaths(dir.str(), "fab.pcb");
    SortedList list;
    DrillOutputs outputs(files);
    ASSERT_TRUE(extractDrillPoints(files, paths, list, outputs).ok());
    // The place of this call is the point of the test: after the points are extracted, before
    // sortAndFinish adds its own files to the same set.
    auto extra = outputs.add(path("fab.extra"));
    ASSERT_TRUE(extra.ok()) << extra.error().message;
    extra.value()->writeRaw("extra\r\n");
    ASSERT_TRUE(sortAndFinish(outputs, paths, list).ok());
    // Read while outputs is still alive, so the set must be at its final paths once sortAndFinish
    // returns, not only when the object is destroyed.
    EXPECT_EQ(readAll(path("fab.extra")), "extra\r\n");
    EXPECT_EQ(readAll(path("fab.srt")), srt);
    EXPECT_EQ(readAll(path("fab.fin")), fin);
}

// The tool's name in braces must stand where this program puts it: on the second line after M48,
// or on the first line of a report. Hence the same comment line without M48 before it, or with a %
// line ahead, does not count, while the version and the kind of line ending make no difference.
TEST(OwnDrillOutput, OnlyFilesThisToolWrote) {
    ScratchDir dir;
    const std::pair<const char *, bool> cases[] = {
        {"M48\r\n; DRILL file {vesk-drill 1.0.0} a.pcb\r\nINCH\r\n", true},
        {"M48\n; DRILL file {vesk-drill 2.1} a.pcb\n", true},
        {"Drill report {vesk-drill 1.0.0} a.pcb\r\n\r\ntool\r\n", true},
        {"M48\r\n; DRILL file {KiCad 7.0} a.kicad_pcb\r\n", false},
        {"M48\r\nINCH,TZ\r\n", false},
        {"; DRILL file {vesk-drill 1.0.0} a.pcb\r\n", false},
        {"M48", false},
        {"", false},
        {"%\r\nM48\r\n; DRILL file {vesk-drill 1.0.0}\r\n", false},
    };
    for (const auto &[text, own] : cases)
        EXPECT_EQ(isOwnDrillOutput(dir.write("a.drl", text)), own) << text;
    // A file that is not there gives a plain false.
    EXPECT_FALSE(isOwnDrillOutput(dir.file("missing.drl")));
}

} // namespace
} // namespace vesk
