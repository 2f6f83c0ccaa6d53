/*
 * Checks the saving and loading of three one-line settings files against real files on disk, and
 * the cutting of a directory from a file name. The fixture's helpers put raw bytes in place or
 * read them back, around calls to WriteSettingsFile and LoadSettings that share one FileTable. A
 * saved value is its text followed by CR LF. Loading takes the editor file, then the printer file,
 * then the PcbDir file, so a failure in one decides what the later fields hold. The
 * directoryOfFile tests touch no files.
 */
#include "settings/settings.h"

#include "base/nativepath.h"
#include "files/outputnames.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesk {
namespace {

// Each test's own settings directory, inside a temporary directory that does
// not hold it yet.
class SettingsFiles : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on paths under a
    // directory that was not made.
    void SetUp() override { ASSERT_TRUE(m_temp.isValid()); }

    std::string root() const { return m_temp.path().toStdString() + "/"; }
    // Two levels below the temporary directory, neither of which exists at first, so a save has to
    // make both. The slash at the end lets a file name be appended directly.
    std::string dir() const { return root() + "config/veskhandler/"; }
    std::string path(std::string_view name) const { return dir() + std::string(name); }

    // Opens without text translation, so CR LF, a lone CR and Ctrl-Z reach the disk exactly as
    // given. A failed ASSERT leaves only this helper, not the test that called it.
    void put(std::string_view name, const QByteArray &bytes) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir())));
        QFile file(QString::fromStdString(path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened gives nullopt and an empty one gives an empty array, so a
    // missing file cannot pass for an empty one in a comparison.
    std::optional<QByteArray> bytes(std::string_view name) const {
        QFile file(QString::fromStdString(path(name)));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }

    void putAll(const QByteArray &editor, const QByteArray &printer, const QByteArray &pcbDir) {
        put(EditorSettingsFile, editor);
        put(PrinterSettingsFile, printer);
        put(PcbDirSettingsFile, pcbDir);
    }

    QTemporaryDir m_temp;
    // Shared by the saves and loads of one test, so a file left open by any of them shows in
    // openCount.
    FileTable m_files;
};

TEST_F(SettingsFiles, FirstSaveMakesTheDirectoryAndItsMissingParents) {
    // Without this the test could pass on a directory that was already there.
    ASSERT_FALSE(QFileInfo::exists(QString::fromStdString(root() + "config")));

    const Status saved = WriteSettingsFile(m_files, dir(), EditorSettingsFile, "/usr/bin/vim");

    ASSERT_TRUE(saved.ok()) << saved.error().message;
    EXPECT_EQ(bytes(EditorSettingsFile), QByteArray("/usr/bin/vim\r\n"));
    EXPECT_EQ(m_files.openCount(), 0);
}

// Whatever is saved comes back whole through the reader, blanks at its ends
// and an empty value included.
TEST_F(SettingsFiles, SavedValuesReadBackWhole) {
    // The rows cover blanks inside and around a value, empty values, a value of blanks alone,
    // commas and quotes, and UTF-8 bytes outside ASCII.
    const struct {
        const char *editor;
        const char *printer;
        const char *pcbDir;
    } cases[] = {
        {"/opt/edit/bin/edit", "/usr/bin/lpr", "/home/user/pcbs"},
        {"c:\\program files\\vesk tools\\edit.exe", " lead and trail  ", "c:"},
        {"", "", "/"},
        {"/home/us\xC3\xA9r/\xE6\x9D\xBF/ed", "a,b \"quoted\" 1200", "  "},
    };
    // All rows save into the same directory, so from the second row on each save replaces the
    // value of the row before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.editor);
        ASSERT_TRUE(WriteSettingsFile(m_files, dir(), EditorSettingsFile, c.editor).ok());
        ASSERT_TRUE(WriteSettingsFile(m_files, dir(), PrinterSettingsFile, c.printer).ok());
        ASSERT_TRUE(WriteSettingsFile(m_files, dir(), PcbDirSettingsFile, c.pcbDir).ok());
        // The empty printer value of the third row gives a file of CR LF alone. That loads as an
        // empty value, while a file of zero bytes makes the load fail.
        EXPECT_EQ(bytes(PrinterSettingsFile), QByteArray(c.printer) + "\r\n");

        StoredPaths paths;
        const Status loaded = LoadSettings(m_files, dir(), paths);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_EQ(paths.EditorPath, c.editor);
        EXPECT_EQ(paths.PrinterPath, c.printer);
        EXPECT_EQ(paths.PcbDirPath, c.pcbDir);
        EXPECT_EQ(m_files.openCount(), 0);
    }
}

TEST_F(SettingsFiles, AShortValueOverALongOneLeavesOnlyTheNewLine) {
    // The old content is longer than the new and has a second line, so writing over it without
    // cutting it off would leave a tail after "/b".
    put(PcbDirSettingsFile, "/a/much/longer/directory/than/the/next\r\nsecond line\r\n");

    ASSERT_TRUE(WriteSettingsFile(m_files, dir(), PcbDirSettingsFile, "/b").ok());

    EXPECT_EQ(bytes(PcbDirSettingsFile), QByteArray("/b\r\n"));
}

// A save killed before its rename leaves its hidden temporary file; the next
// save of the same file removes it, and leaves those of the other files to
// their own saves. Nothing else stays behind.
TEST_F(SettingsFiles, ASaveRemovesTheTemporariesAKilledSaveOfItsFileLeft) {
    namespace fs = std::filesystem;
    put(EditorSettingsFile, "old\r\n");
    // Both names come from temporaryNameFor, so the test does not depend on how a temporary name
    // is spelled.
    const fs::path own = temporaryNameFor(toFsPath(path(EditorSettingsFile)));
    const fs::path others = temporaryNameFor(toFsPath(path(PrinterSettingsFile)));
    for (const fs::path &left : {own, others}) {
        QFile file(QString::fromStdString(fromFsPath(left)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("/half/writ");
    }

    const Status saved = WriteSettingsFile(m_files, dir(), EditorSettingsFile, "/usr/bin/ed");

    ASSERT_TRUE(saved.ok()) << saved.error().message;
    EXPECT_EQ(bytes(EditorSettingsFile), QByteArray("/usr/bin/ed\r\n"));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::exists(others));
    std::vector<std::string> names;
    // The iterator lists hidden files too, in no set order, hence the sorting of both lists before
    // they are compared.
    for (const auto &entry : fs::directory_iterator(toFsPath(dir())))
        names.push_back(fromFsPath(entry.path().filename()));
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{std::string(EditorSettingsFile),
                                      fromFsPath(others.filename())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// Files made outside the program: only the first line counts, whichever line
// end it has.
TEST_F(SettingsFiles, OnlyTheFirstLineIsRead) {
    // The fifth row starts with a line end: its first line is empty, which is a value and not a
    // failure. In the last row Ctrl-Z ends the value just as a line end would.
    const struct {
        QByteArray content;
        const char *value;
    } cases[] = {
        {"/usr/bin/ed\r\n/usr/bin/other\r\n", "/usr/bin/ed"},
        {"/usr/bin/ed\n/usr/bin/other\n", "/usr/bin/ed"},
        {"/usr/bin/ed\r/usr/bin/other", "/usr/bin/ed"},
        {"/usr/bin/ed", "/usr/bin/ed"},
        {"\r\n/usr/bin/other\r\n", ""},
        {"/usr/bin/ed\x1a/usr/bin/other", "/usr/bin/ed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        // The other two files hold fixed values, so "p" and "d" below show that the rest of the
        // editor file does not spill into the later fields.
        putAll(c.content, "p\r\n", "d\r\n");
        StoredPaths paths;
        const Status loaded = LoadSettings(m_files, dir(), paths);
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_EQ(paths.EditorPath, c.value);
        EXPECT_EQ(paths.PrinterPath, "p");
        EXPECT_EQ(paths.PcbDirPath, "d");
    }
}

// Reading stops at the first file that fails; that one and the later ones
// stay empty even when they hold a value, no file stays open, and the
// failure names the file.
TEST_F(SettingsFiles, ReadingStopsAtTheFirstFailure) {
    // An absent optional means the file is not made. QByteArray("") and QByteArray() are both
    // present, and both make a file of zero bytes.
    const struct {
        const char *what;
        std::optional<QByteArray> editor, printer, pcbDir;
        ErrorKind kind;
        std::string_view failedFile;
        const char *editorPath;
    } cases[] = {
        {"zero-byte editor file", QByteArray(""), QByteArray("p\r\n"), QByteArray("d\r\n"),
         ErrorKind::AtEndOfFile, EditorSettingsFile, ""},
        {"editor file of a Ctrl-Z alone", QByteArray("\x1a"), QByteArray("p\r\n"),
         QByteArray("d\r\n"), ErrorKind::AtEndOfFile, EditorSettingsFile, ""},
        {"missing printer file", QByteArray("e\r\n"), std::nullopt, QByteArray("d\r\n"),
         ErrorKind::NotFound, PrinterSettingsFile, "e"},
        {"zero-byte printer file", QByteArray("e\r\n"), QByteArray(), QByteArray("d\r\n"),
         ErrorKind::AtEndOfFile, PrinterSettingsFile, "e"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the files of the row before. Otherwise the row without a printer file would find
        // the "p" written by the row above it and load without a failure.
        QDir(QString::fromStdString(dir())).removeRecursively();
        for (const auto &[name, content] :
             {std::pair{EditorSettingsFile, c.editor}, std::pair{PrinterSettingsFile, c.printer},
              std::pair{PcbDirSettingsFile, c.pcbDir}}) {
            if (content)
                put(name, *content);
        }
        // The fields start filled, so the checks below show that a failed load empties them. With
        // the printer file missing, they go from three times "stale" to "e", "" and "".
        StoredPaths paths{"stale", "stale", "stale"};
        const Status loaded = LoadSettings(m_files, dir(), paths);

        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, c.kind);
        // Looks for the whole path, directory included, not just the file's name.
        EXPECT_NE(loaded.error().message.find(path(c.failedFile)), std::string::npos)
            << loaded.error().message;
        EXPECT_EQ(paths.EditorPath, c.editorPath);
        EXPECT_EQ(paths.PrinterPath, "");
        EXPECT_EQ(paths.PcbDirPath, "");
        EXPECT_EQ(m_files.openCount(), 0);
    }
}

// A zero-byte editor file fails the load, yet the save after it needs no successful load and
// replaces that file.
TEST_F(SettingsFiles, AfterAFailedReadTheEditorPathCanBeSaved) {
    putAll("", "p\r\n", "d\r\n");
    StoredPaths paths;
    ASSERT_FALSE(LoadSettings(m_files, dir(), paths).ok());

    ASSERT_TRUE(WriteSettingsFile(m_files, dir(), EditorSettingsFile, "/usr/bin/ed").ok());
    EXPECT_EQ(bytes(EditorSettingsFile), QByteArray("/usr/bin/ed\r\n"));
}

// Nothing is put in place first, so the editor file, read first, is the one named. Unlike a save,
// a load must not make the directory.
TEST_F(SettingsFiles, ReadingWithoutTheDirectoryFailsAndMakesNothing) {
    StoredPaths paths;
    const Status loaded = LoadSettings(m_files, dir(), paths);

    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind, ErrorKind::NotFound);
    EXPECT_NE(loaded.error().message.find(path(EditorSettingsFile)), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root() + "config")));
}

// Another file open in the same table keeps its number and stays open: the
// settings take the next free number and close only their own file.
TEST_F(SettingsFiles, FilesOpenElsewhereAreLeftAlone) {
    putAll("e\r\n", "p\r\n", "d\r\n");
    // Takes number 1 on a file that the load below reads as well, so a load that used a fixed
    // number or closed the whole table would show.
    ASSERT_TRUE(m_files.OpenForInput(1, path(PcbDirSettingsFile)).ok());

    StoredPaths paths;
    ASSERT_TRUE(LoadSettings(m_files, dir(), paths).ok());
    ASSERT_TRUE(WriteSettingsFile(m_files, dir(), EditorSettingsFile, "/usr/bin/ed").ok());

    EXPECT_TRUE(m_files.isOpen(1));
    EXPECT_EQ(m_files.openCount(), 1);
    EXPECT_EQ(paths.EditorPath, "e");
}

// A save that cannot be completed says which file and why, and leaves no file
// open and no stored value changed.
TEST_F(SettingsFiles, ASaveThatCannotCompleteNamesTheFile) {
    // A directory under the editor file's own name stands where the save has to put its file. The
    // name is spelled out here and in the check below, so it must stay equal to
    // EditorSettingsFile.
    ASSERT_TRUE(QDir().mkpath(m_temp.filePath("dir/VeskHandlerEdit.txt")));
    // A plain file where the first row needs a directory, so nothing can be made beneath it.
    QFile blocker(m_temp.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Each reason is only a part of the message, looked for beside the full path of the file.
    const struct {
        const char *what;
        std::string dir;
        const char *value;
        const char *reason;
    } cases[] = {
        {"directory cannot be made", root() + "plain-file/veskhandler/", "/usr/bin/ed",
         "cannot be made"},
        {"the file is a directory", root() + "dir/", "/usr/bin/ed", "directory"},
        {"value with a line break", dir(), "/usr/bin/ed\nsecond", "line break"},
        {"value with a Ctrl-Z", dir(), "/usr/bin/ed\x1a", "Ctrl-Z"},
    };
    // The last two rows save into this directory, so the old value must survive both refused
    // values.
    put(EditorSettingsFile, "old\r\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Status saved = WriteSettingsFile(m_files, c.dir, EditorSettingsFile, c.value);

        ASSERT_FALSE(saved.ok());
        EXPECT_NE(saved.error().message.find(c.dir + "VeskHandlerEdit.txt"), std::string::npos)
            << saved.error().message;
        EXPECT_NE(saved.error().message.find(c.reason), std::string::npos) << saved.error().message;
        EXPECT_EQ(m_files.openCount(), 0);
    }
    EXPECT_EQ(bytes(EditorSettingsFile), QByteArray("old\r\n"));
}

// The separator is passed in, so both path styles are tested on any system. A file in the root
// keeps the slash as its directory, while "c:\\board.pcb" gives "c:" without the backslash.
TEST(DirectoryOfFile, CutsAtTheLastSeparator) {
    const struct {
        const char *file;
        char separator;
        const char *directory;
    } cases[] = {
        {"/home/user/pcbs/board.pcb", '/', "/home/user/pcbs"},
        {"/board.pcb", '/', "/"},
        {"/home/my pcbs/old.v2/board", '/', "/home/my pcbs/old.v2"},
        {"c:\\pcbs\\board.pcb", '\\', "c:\\pcbs"},
        {"c:\\board.pcb", '\\', "c:"},
        {"c:\\work\\pcbs\\old\\board.pcb", '\\', "c:\\work\\pcbs\\old"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto directory = directoryOfFile(c.file, c.separator);
        ASSERT_TRUE(directory.ok()) << directory.error().message;
        EXPECT_EQ(directory.value(), c.directory);
    }
}

// Such a name is an error, not an empty directory or the current one.
TEST(DirectoryOfFile, ANameWithoutASeparatorHasNoDirectory) {
    for (const char *file : {"", "board.pcb"}) {
        const auto directory = directoryOfFile(file, '/');
        EXPECT_FALSE(directory.ok()) << file;
    }
}

} // namespace
} // namespace vesk
