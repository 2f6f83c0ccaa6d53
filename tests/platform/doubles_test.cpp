/*
 * Drives the launcher, deleter and program-end doubles directly, to show that they record what
 * they are asked and give back the failures scripted into them.
 */
#include "files/filetable.h"
#include "recordinglauncher.h"
#include "recordingprogramend.h"
#include "scriptedfiledeleter.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// The doubles the window tests stand in with: they record, and fail as told.
TEST(PlatformDoubles, RecordAndFailAsScripted) {
    testing::RecordingLauncher launcher;
    EXPECT_TRUE(launcher.launch({QStringLiteral("ed a.pcb"), {}, std::nullopt}).ok());
    launcher.failing = true;
    EXPECT_FALSE(launcher.launch({QStringLiteral("Editor Path"), {}, std::nullopt}).ok());
    // The refused launch is recorded as well, so a test can see what was tried.
    EXPECT_EQ(launcher.lines, QStringList({"ed a.pcb", "Editor Path"}));

    testing::ScriptedFileDeleter deleter;
    deleter.cannotRemove.insert(QStringLiteral("/b/a.txt"), QStringLiteral("in use"));
    deleter.cannotRemove.insert(QStringLiteral("/b/sub/g.txt"), QStringLiteral("in use"));
    EXPECT_FALSE(deleter.deleteFile(QStringLiteral("/b/a.txt")).ok());
    deleter.untrashable.append(QStringLiteral("/b/c.txt"));
    EXPECT_EQ(deleter.deleteFile(QStringLiteral("/b/c.txt")).value(), Removal::KeptForNoTrash);
    EXPECT_TRUE(deleter.deleteFile(QStringLiteral("/b/f.pcb")).ok());
    const DeletionReport report = deleter.deleteMatching(QStringLiteral("/b"), "*.txt");
    // The failure scripted for /b/sub/g.txt must not show up: a pattern covers the files directly
    // in /b only.
    ASSERT_EQ(report.failures.size(), 1U);
    EXPECT_EQ(report.failures[0].path, QStringLiteral("/b/a.txt"));
    EXPECT_EQ(report.keptForNoTrash, QStringList{"/b/c.txt"});
    EXPECT_TRUE(deleter.deleteMatching(QStringLiteral("/b"), "*.eco").ok());
    // The pattern deletions count here, including the one that matched nothing; the three
    // single-file deletions do not.
    EXPECT_EQ(deleter.washes.size(), 2U);

    testing::RecordingProgramEnd end;
    FileTable files;
    // The table is handed over before the end is called and holds no file, hence the zero below.
    end.watched = &files;
    end.endProgram();
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.openFilesAtEnd, 0);
}

} // namespace
} // namespace vesk
