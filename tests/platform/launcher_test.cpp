#include "platform/qtlauncher.h"

#include "platformtestsupport.h"

#include <QDir>
#include <QFile>
#include <QOperatingSystemVersion>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vesk {
namespace {

using testing::writeFile;

constexpr QFileDevice::Permissions Executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                QFileDevice::WriteUser | QFileDevice::ExeUser;

bool writeProgram(const QString &path, const QByteArray &text) {
    return writeFile(path, text) && QFile::setPermissions(path, Executable);
}

bool onWindows() {
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
}

// Programs and boards in directories whose names hold blanks and a ";", as a
// user's own might.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        tools = m_root.filePath(QStringLiteral("my tools; x"));
        run = tools + QStringLiteral("/run");
        runMe = tools + QStringLiteral("/run me");
        notes = tools + QStringLiteral("/notes.txt");
        board = m_root.filePath(QStringLiteral("my boards; echo injected/a b.pcb"));
        gone = m_root.filePath(QStringLiteral("gone"));
        ASSERT_TRUE(writeProgram(run, "#!/bin/sh\n"));
        ASSERT_TRUE(writeProgram(runMe, "#!/bin/sh\n"));
        ASSERT_TRUE(writeFile(notes, "not a program\n"));
        ASSERT_TRUE(writeFile(board, "PCB FILE 4\n"));
    }

    QString path(const QString &name) const { return m_root.filePath(name); }

    QString tools, run, runMe, notes, board, gone;

private:
    QTemporaryDir m_root;
};

TEST_F(LauncherTest, SplitsTheLineIntoProgramAndArguments) {
    if (onWindows())
        GTEST_SKIP() << "the programs here are marked executable by permission bits, which "
                        "Windows does not use";
    const QString q = QStringLiteral("\"");
    const struct {
        QString line;
        QString program;
        QStringList arguments;
    } cases[] = {
        // As the window composes it: both paths unquoted, both with blanks.
        {run + " " + board, run, {board}},
        {runMe + " " + board, runMe, {board}},
        {"  " + run + " " + board, run, {board}},
        {run, run, {}},
        {run + " ", run, {}},
        // A board deleted since: the program still starts, given the words.
        {run + " " + gone + "/x y.pcb", run, {gone + "/x", "y.pcb"}},
        {run + " -a \"two words\" b", run, {"-a", "two words", "b"}},
        // Typed with quotes.
        {q + runMe + q + " " + board, runMe, {board}},
        {q + runMe + q + " \"one arg\" two", runMe, {"one arg", "two"}},
        {q + runMe + q, runMe, {}},
        {q + run + q + "  -x", run, {"-x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const Result<LaunchCommand> command = splitCommandLine(c.line);
        ASSERT_TRUE(command.ok()) << command.error().message;
        EXPECT_EQ(command.value().program, c.program);
        EXPECT_EQ(command.value().arguments, c.arguments);
    }
}

TEST(LauncherSplit, LooksABareNameUpOnTheSearchPath) {
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    if (shell.isEmpty())
        GTEST_SKIP() << "no program named sh on the search path to look up";
    const Result<LaunchCommand> command = splitCommandLine(QStringLiteral("sh -c \"exit 0\""));
    ASSERT_TRUE(command.ok()) << command.error().message;
    EXPECT_EQ(command.value().program, shell);
    EXPECT_EQ(command.value().arguments, QStringList({"-c", "exit 0"}));
}

TEST_F(LauncherTest, FailsWhenNoProgramCanBeStarted) {
    if (onWindows())
        GTEST_SKIP() << "the programs here are marked executable by permission bits, which "
                        "Windows does not use";
    const QString junk = path(QStringLiteral("junk program"));
    ASSERT_TRUE(writeProgram(junk, QByteArray("\x7f"
                                              "ELF not really a program")));
    const struct {
        QString line;
        ErrorKind kind;
        QString named;
    } cases[] = {
        {"", ErrorKind::BadArgument, ""},
        {"   ", ErrorKind::BadArgument, ""},
        // The editor box before any file has been chosen.
        {"Editor Path", ErrorKind::NotFound, "Editor Path"},
        {"no-such-program-of-vesk " + board, ErrorKind::NotFound, "no-such-program-of-vesk"},
        {gone + "/ed " + board, ErrorKind::NotFound, gone + "/ed"},
        {"\"" + gone + "/my ed\" " + board, ErrorKind::NotFound, gone + "/my ed"},
        {notes + " " + board, ErrorKind::CannotOpen, notes},
        {board + " " + board, ErrorKind::CannotOpen, board},
        // There, and marked as a program, but nothing the system can run.
        {junk + " " + board, ErrorKind::CannotOpen, junk},
    };
    QtLauncher launcher;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const Status status = launcher.launch(c.line);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind, c.kind);
        EXPECT_NE(status.error().message.find(c.named.toStdString()), std::string::npos)
            << status.error().message;
    }
}

// A real start: the recording program writes how many arguments it got and
// each one, then moves the record into place so it is never read half done.
TEST_F(LauncherTest, StartsTheProgramWithTheBoardAsOneArgumentAndNoShell) {
    if (onWindows())
        GTEST_SKIP() << "the recording program is a POSIX shell script";
    const QString record = path(QStringLiteral("arguments.txt"));
    const QString recorder = tools + QStringLiteral("/record arguments");
    ASSERT_TRUE(writeProgram(recorder, "#!/bin/sh\n"
                                       "out='" +
                                           record.toLocal8Bit() +
                                           "'\n"
                                           "printf '%s\\n' \"$#\" \"$@\" > \"$out.part\" && "
                                           "mv \"$out.part\" \"$out\"\n"));

    QtLauncher launcher;
    const Status status = launcher.launch(recorder + " " + board);
    ASSERT_TRUE(status.ok()) << status.error().message;

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(record); }, 20000))
        << "the program never wrote " << record.toStdString();
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Had a shell read the line, the ";" would have ended the command there and
    // the program would have got the words before it, if it had started at all.
    EXPECT_EQ(QString::fromLocal8Bit(file.readAll()), "1\n" + board + "\n");
}

} // namespace
} // namespace vesk
