/*
 * Runs the numbered-file table against real files in a scratch directory: handing out numbers,
 * writing items as text, putting finished output in place and reporting opens that fail. Output
 * follows one path: OpenForOutput claims a number, WriteItems adds a line, and the target changes
 * only at CloseFile, while AbandonAllFiles drops what was written. Each test has its own table and
 * directory, so no number or file carries over to the next.
 */
#include "files/filetable.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vesk {
namespace {

using testing::readAll;
using testing::ScratchDir;

TEST(FileTable, FreeFileNumberIsTheLowestNumberNotInUse) {
    ScratchDir dir;
    FileTable files;
    EXPECT_EQ(files.FreeFileNumber().value(), 1);
    ASSERT_TRUE(files.OpenForOutput(1, dir.file("a")).ok());
    EXPECT_EQ(files.FreeFileNumber().value(), 2);
    ASSERT_TRUE(files.OpenForOutput(2, dir.file("b")).ok());
    ASSERT_TRUE(files.CloseFile(1).ok());
    // With 1 closed and 2 still open the answer drops back to 1; a counter that only went up would
    // say 3 here.
    EXPECT_EQ(files.FreeFileNumber().value(), 1);
    ASSERT_TRUE(files.CloseAllFiles().ok());
    EXPECT_EQ(files.FreeFileNumber().value(), 1);
    EXPECT_EQ(files.openCount(), 0);
}

TEST(FileTable, NoFreeNumberOnceAll255AreInUse) {
    ScratchDir dir;
    const std::string path = dir.write("in", "x");
    FileTable files;
    // One input file serves under all the numbers, since several readers may share a path.
    for (int n = 1; n <= FileTable::MaxFiles; ++n)
        ASSERT_TRUE(files.OpenForInput(n, path).ok()) << n;
    const auto number = files.FreeFileNumber();
    ASSERT_FALSE(number.ok());
    EXPECT_EQ(number.error().kind, ErrorKind::NoFreeNumber);
    EXPECT_FALSE(files.OpenForInput(3, path).ok()); // in use
}

TEST(FileTable, WriteItemsFollowsTheWritingRules) {
    ScratchDir dir;
    FileTable files;
    ASSERT_TRUE(files.OpenForOutput(1, dir.file("out")).ok());
    NumberValue a, b, c, zero;
    ASSERT_TRUE(NumberValue::parse("1200", &a) && NumberValue::parse("3400", &b) &&
                NumberValue::parse("-35", &c) && NumberValue::parse("-0", &zero));
    ASSERT_TRUE(files.WriteItems(1, {a, b}).ok());
    // A number is written with a place for its sign and one blank after it, so 1200 and 3400 have
    // two blanks between them. -35 fills that place with its minus, -0 loses its sign and becomes
    // " 0 ", the empty value adds nothing, and text goes out as it stands.
    ASSERT_TRUE(files.WriteItems(1, {c, zero, EmptyValue{}, TextValue{"a b"}}).ok());
    ASSERT_TRUE(files.WriteItems(1, {TextValue{"text"}}).ok());
    // A lone empty value still ends its line, which gives the bare CR LF at the end of the file.
    ASSERT_TRUE(files.WriteItems(1, {EmptyValue{}}).ok());
    ASSERT_TRUE(files.CloseFile(1).ok());
    EXPECT_EQ(readAll(dir.file("out")), " 1200  3400 \r\n-35  0 a b\r\ntext\r\n\r\n");
}

TEST(FileTable, OutputReplacesTheTargetOnlyWhenClosed) {
    ScratchDir dir;
    const std::string target = dir.write("board.txt", "old content\r\n");
    FileTable files;
    ASSERT_TRUE(files.OpenForOutput(1, target).ok());
    ASSERT_TRUE(files.WriteItems(1, {TextValue{"new"}}).ok());
    // The line is already written, yet the target must still hold its old bytes until the close.
    EXPECT_EQ(readAll(target), "old content\r\n");
    ASSERT_TRUE(files.CloseFile(1).ok());
    EXPECT_EQ(readAll(target), "new\r\n");

    // Opened and closed with nothing written: the file is left empty.
    ASSERT_TRUE(files.OpenForOutput(1, target).ok());
    ASSERT_TRUE(files.CloseFile(1).ok());
    EXPECT_EQ(readAll(target), "");
    // The default-made iterator marks the end, so the distance counts directory entries: 1 is the
    // target, and a temporary left behind would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(FileTable, AReplacedFileKeepsItsPermissions) {
    ScratchDir dir;
    const std::string target = dir.write("board.srt", "old\r\n");
    using std::filesystem::perms;
    // This is mode 0640. Under the common umask of 022 a new file gets 0644, so a replacement that
    // did not take over the old mode would show.
    const perms mode = perms::owner_read | perms::owner_write | perms::group_read;
    std::filesystem::permissions(target, mode);
    // Windows keeps a read-only flag alone: the mode as the file system took it.
    const perms kept = std::filesystem::status(target).permissions();
    FileTable files;
    ASSERT_TRUE(files.OpenForOutput(1, target).ok());
    ASSERT_TRUE(files.CloseFile(1).ok());
    EXPECT_EQ(std::filesystem::status(target).permissions(), kept);
}

TEST(FileTable, AbandonedOutputLeavesTheOldFileAndNoTemporary) {
    ScratchDir dir;
    const std::string target = dir.write("board.fin", "kept\r\n");
    FileTable files;
    ASSERT_TRUE(files.OpenForOutput(1, target).ok());
    ASSERT_TRUE(files.WriteItems(1, {TextValue{"half"}}).ok());
    // Gives up number 1 without the replacement that CloseFile makes.
    files.AbandonAllFiles();
    EXPECT_EQ(readAll(target), "kept\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(FileTable, OpenFailuresNameTheFileAndTheirKind) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    const std::string readOnly = dir.write("ro.txt", "x");
    // On POSIX systems renaming over a file needs no write permission on the file itself, so the
    // refusal expected below must come from looking at the target's own permissions.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    struct Case {
        bool output;
        std::string path;
        ErrorKind kind;
    } cases[] = {
        {false, dir.file("missing.pcb"), ErrorKind::NotFound},
        {false, dir.file("nodir/a.pcb"), ErrorKind::NotFound},
        {false, dir.file("sub"), ErrorKind::CannotOpen},
        {true, dir.file("nodir/a.txt"), ErrorKind::NotFound},
        {true, dir.file("sub"), ErrorKind::CannotOpen},
        {true, readOnly, ErrorKind::CannotOpen},
    };
    for (const Case &c : cases) {
        // A fresh table for each case keeps number 1 free, so a failure comes from the path and
        // not from the number.
        FileTable files;
        const Status opened =
            c.output ? files.OpenForOutput(1, c.path) : files.OpenForInput(1, c.path);
        ASSERT_FALSE(opened.ok()) << c.path;
        EXPECT_EQ(opened.error().kind, c.kind) << c.path;
        EXPECT_NE(opened.error().message.find(c.path), std::string::npos) << opened.error().message;
        // A failed open must not hold on to its number.
        EXPECT_FALSE(files.isOpen(1));
    }
    EXPECT_EQ(readAll(readOnly), "x");
}

} // namespace
} // namespace vesk
