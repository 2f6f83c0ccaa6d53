/*
 * Checks which program a launch request starts and with what arguments, and which requests must
 * start nothing. A fixture lays out programs and boards as real files in a temporary directory,
 * and tables of requests go through a QtLauncher. In the first three tests its starter records
 * what it is told to start, so the calls can be compared with what is expected. The last two use
 * QtProcessStarter, to see what a started program receives and what is reported when the system
 * refuses one. Requests are either composed from a setting and a board or typed as a line.
 */
#include "platform/qtlauncher.h"
#include "platform/qtprocessstarter.h"

#include "platformtestsupport.h"
#include "recordingprocessstarter.h"

#include <QDir>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

using testing::RecordingProcessStarter;
using testing::ScopedCurrentDirectory;
using testing::ScopedEnvironment;
using testing::writeFile;

// Group and others get no bits; the owner's are enough, since the files are made and run by the
// same user.
constexpr QFileDevice::Permissions Executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                QFileDevice::WriteUser | QFileDevice::ExeUser;

// The file must exist before its permissions can be set. writeFile has closed it by then, which
// matters for a real start: Linux refuses to run a file that is still open for writing.
bool writeProgram(const QString &path, const QByteArray &text) {
    return writeFile(path, text) && QFile::setPermissions(path, Executable);
}

bool onWindows() {
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
}

// Wraps a program's path where it holds blanks, so that in a setting or a line it counts as one
// word.
const QString Q = QStringLiteral("\"");

// Programs and boards in directories whose names hold blanks and a ";", as a
// user's own might; the boards carry the exec bit, as boards unpacked from a
// zip file or copied from a FAT stick do.
class LauncherTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT in here keeps the test's body from running, so the bodies can
    // count on the whole tree being in place.
    void SetUp() override {
        if (onWindows())
            GTEST_SKIP() << "the programs here are marked executable by permission bits, which "
                            "Windows does not use";
        ASSERT_TRUE(m_root.isValid());
        tools = path("my tools; x");
        boards = path("my boards; echo injected");
        run = tools + "/run";
        runMe = tools + "/run me";
        notes = tools + "/notes.txt";
        board = boards + "/a b.pcb";
        evilBoard = boards + "/evil x.pcb";
        // The upper-case extension checks that a board is refused as a program however its
        // extension is written.
        runBoard = boards + "/run.PCB";
        ASSERT_TRUE(writeProgram(run, "#!/bin/sh\n"));
        ASSERT_TRUE(writeProgram(runMe, "#!/bin/sh\n"));
        ASSERT_TRUE(writeFile(notes, "not a program\n"));
        // With the exec bit set, a refusal to run a board cannot come from missing permission.
        for (const QString &b : {board, evilBoard, runBoard})
            ASSERT_TRUE(writeProgram(b, "#!/bin/sh\n"));
        // Beside the boards and in the current directory, never on the path.
        ASSERT_TRUE(writeProgram(boards + "/evil", "#!/bin/sh\n"));
        // Two tests make "current" the working directory. There "evil", "./evil" and "bin/ed" name
        // programs that exist, so a refusal is not down to a missing file.
        ASSERT_TRUE(writeProgram(path("current/evil"), "#!/bin/sh\n"));
        ASSERT_TRUE(writeProgram(path("current/bin/ed"), "#!/bin/sh\n"));
    }

    // Only joins the names and does not look at the disk, so it also serves for programs and
    // boards that are not there.
    QString path(const QString &name) const { return m_root.filePath(name); }

    // The setting also goes in by itself, because the joined line no longer shows where the
    // program ends and the board begins: "sh" and "/x/a b.pcb" make "sh /x/a b.pcb".
    static LaunchRequest composed(const QString &setting, const QString &forBoard) {
        return {setting + ' ' + forBoard, forBoard, setting};
    }
    // No setting at all, which is not the same as the empty setting of composed(""): here the
    // words of the line have to tell what to run.
    static LaunchRequest typed(const QString &line, const QString &forBoard = {}) {
        return {line, forBoard, std::nullopt};
    }

    QString tools, boards, run, runMe, notes, board, evilBoard, runBoard;

private:
    // Each test has its own fixture object and so a fresh tree, which is removed with it.
    QTemporaryDir m_root;
};

// A composed request passes the board whole as the last argument, even when it holds blanks or
// quotes. A typed one passes just the words of its line: "sh -a b" gives "-a" and "b", and the
// board is not added. In the edited line the board falls into five words and the trailing blank
// adds no empty one; path("my") as the first of them relies on the temporary directory's own path
// having no blanks.
TEST_F(LauncherTest, StartsWhatTheRulesAllowWithTheBoardAsOneArgument) {
    // Where sh lives differs between systems, so the expected program is looked up on the search
    // path.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    ASSERT_FALSE(shell.isEmpty()) << "no sh on the search path";
    const struct {
        const char *what;
        LaunchRequest request;
        QString program;
        QStringList arguments;
    } cases[] = {
        {"composed, blanks in program and board", composed(runMe, board), runMe, {board}},
        {"composed, a board gone since",
         composed(run, path("gone/x y.pcb")),
         run,
         {path("gone/x y.pcb")}},
        {"composed, a trailing blank in the setting", composed(run + " ", board), run, {board}},
        {"composed, arguments in the setting",
         composed(Q + runMe + Q + " -n", board),
         runMe,
         {"-n", board}},
        {"composed, a bare name on the search path", composed("sh", board), shell, {board}},
        {"composed, quotes in the board's name",
         composed(run, boards + "/x \"-c\" y.pcb"),
         run,
         {boards + "/x \"-c\" y.pcb"}},
        {"typed, quotes grouping",
         typed(Q + runMe + Q + " \"one arg\" two", board),
         runMe,
         {"one arg", "two"}},
        {"typed, split at blanks", typed(shell + " -a b", board), shell, {"-a", "b"}},
        // What the user wrote is run: the board's name is split at its blanks.
        {"typed, a composed line edited",
         typed(shell + " " + board + " ", board),
         shell,
         {path("my"), "boards;", "echo", "injected/a", "b.pcb"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new starter for each case, so that the count below covers this launch alone. It is
        // declared before the launcher and so outlives it.
        RecordingProcessStarter starter;
        QtLauncher launcher(starter);
        const Status status = launcher.launch(c.request);
        ASSERT_TRUE(status.ok()) << status.error().message;
        // Has to be an ASSERT, since the next lines read started[0].
        ASSERT_EQ(starter.started.size(), 1U);
        EXPECT_EQ(starter.started[0].program, c.program);
        EXPECT_EQ(starter.started[0].arguments, c.arguments);
    }
}

// Both the status and the starter are checked, as a launch that reports failure after starting
// something would still be wrong. In "evil x.pcb" the first word names a program that lies beside
// the board and in the current directory, but not on the search path.
TEST_F(LauncherTest, RunsNothingItMustNot) {
    // Goes back to the old directory when the body ends, before the fixture removes the tree that
    // holds this one.
    const ScopedCurrentDirectory inCurrent(path("current"));
    ASSERT_TRUE(inCurrent.ok());
    const struct {
        const char *what;
        LaunchRequest request;
    } cases[] = {
        {"an empty setting: the line is a blank and the board", composed("", runBoard)},
        {"a setting of blanks", composed("   ", board)},
        {"an empty line", typed("")},
        {"a line of blanks", typed("   ", board)},
        {"the board as the program", composed(runBoard, runBoard)},
        {"the board typed as the program", typed(runBoard + " x", runBoard)},
        {"another board as the program", composed(runBoard, board)},
        {"a board with blanks typed", typed(Q + evilBoard + Q, board)},
        {"a board's name cut at a blank, beside the board", typed(boards + "/evil x.pcb", board)},
        {"a bare name only in the current directory", composed("evil", board)},
        {"a bare name only beside the board", typed("evil x.pcb", evilBoard)},
        {"the box's first text", typed("Editor Path")},
        {"a relative path", composed("bin/ed", board)},
        {"a relative path to the current directory", typed("./evil", board)},
        {"not a program", composed(notes, board)},
        {"a directory", composed(tools, board)},
        {"no such program", composed(path("gone/ed"), board)},
        {"no such program by name", composed("no-such-program-of-vesk", board)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingProcessStarter starter;
        QtLauncher launcher(starter);
        const Status status = launcher.launch(c.request);
        EXPECT_FALSE(status.ok());
        // The message is evaluated only when the check fails, and then the list has a first entry
        // to print.
        EXPECT_TRUE(starter.started.empty()) << starter.started[0].program.toStdString();
    }
}

TEST_F(LauncherTest, NeverSearchesRelativeEntriesOfTheSearchPath) {
    const ScopedCurrentDirectory inCurrent(path("current"));
    ASSERT_TRUE(inCurrent.ok());
    // With "." or an empty entry a search would come upon current/evil, with "bin" or "./bin" upon
    // current/bin/ed; both requests are tried with each entry.
    for (const char *entries : {".", "", "bin", "./bin"}) {
        SCOPED_TRACE(entries);
        // For the empty entry the value is ":/nonexistent" on Unix, where an empty entry in PATH
        // traditionally means the current directory.
        const ScopedEnvironment searchPath("PATH", QString::fromLatin1(entries) +
                                                       QDir::listSeparator() + "/nonexistent");
        RecordingProcessStarter starter;
        QtLauncher launcher(starter);
        EXPECT_FALSE(launcher.launch(composed("evil", board)).ok());
        EXPECT_FALSE(launcher.launch(typed("ed x", board)).ok());
        EXPECT_TRUE(starter.started.empty());
    }
}

// A real start: the recording program writes how many arguments it got and
// each one, then moves the record into place so it is never read half done.
TEST_F(LauncherTest, StartsTheProgramForRealWithoutAShell) {
    const QString record = path("arguments.txt");
    const QString recorder = tools + "/record arguments";
    // printf repeats its format for every argument after it, so the record holds the count and
    // then one line per argument: a board and "-x;y" give "2" and two more lines.
    ASSERT_TRUE(writeProgram(recorder, "#!/bin/sh\n"
                                       "out='" +
                                           record.toLocal8Bit() +
                                           "'\n"
                                           "printf '%s\\n' \"$#\" \"$@\" > \"$out.part\" && "
                                           "mv \"$out.part\" \"$out\"\n"));
    const struct {
        const char *what;
        LaunchRequest request;
        QString logged;
    } cases[] = {
        {"composed", composed(recorder, board), "1\n" + board + "\n"},
        {"typed", typed(Q + recorder + Q + " \"" + board + "\" -x;y", board),
         "2\n" + board + "\n-x;y\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise the wait below would be met at once by the record of the case before. In the
        // first case there is nothing to remove, and the result is ignored.
        QFile::remove(record);
        QtProcessStarter starter;
        QtLauncher launcher(starter);
        const Status status = launcher.launch(c.request);
        ASSERT_TRUE(status.ok()) << status.error().message;

        // The program runs as a process of its own and may write its record after launch has
        // returned, hence the wait of up to 20 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(record); }, 20000))
            << "the program never wrote " << record.toStdString();
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Had a shell read the line, the ";" would have ended the command.
        EXPECT_EQ(QString::fromLocal8Bit(file.readAll()), c.logged);
    }
}

// The exec bit makes the file look like a program, but its contents have no valid header, so the
// failure shows up when the system tries to run it. The message has to name the program's path.
TEST_F(LauncherTest, ReportsAProgramTheSystemCannotRun) {
    const QString junk = path("junk program");
    // The literal is in two pieces because "E" is a hex digit: written together, "\x7fE" would be
    // read as one escape.
    ASSERT_TRUE(writeProgram(junk, QByteArray("\x7f"
                                              "ELF not really a program")));
    QtProcessStarter starter;
    QtLauncher launcher(starter);
    const Status status = launcher.launch(composed(junk, board));
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find(junk.toStdString()), std::string::npos)
        << status.error().message;
}

} // namespace
} // namespace vesk
