/*
 * Drives a Veskform through its widgets with clicks and key presses, then checks what reached the
 * disk and the fixture's recorders for message boxes, launched lines, deletions and program end. A
 * test first writes its board files, then calls startAtBoards, shows the form where real input
 * needs it, selects a file and presses a button. Tests that need the real launcher or disk deleter
 * put it into m_launch or m_deleter before startAtBoards; scripted answers and failures may also
 * be set afterwards. Failure variants are tables of cases run through one parameterised body per
 * command.
 */
#include "platform/qtfiledeleter.h"
#include "platform/qtlauncher.h"
#include "platform/qtprocessstarter.h"
#include "ui/browserform.h"
#include "veskformfixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <ostream>

namespace vesk::testing {
namespace {

// Two drilled pads (one not drilled between them), a via and a free via, out
// of text order, one with a negative y.
const QByteArray Board = "PCB FILE 4\r\n"
                         "CP\r\n900 100 60 60 1 32 1 13\r\n1\r\n"
                         "CP\r\n5 5 60 60 1 32 1 12\r\n2\r\n"
                         "CV\r\n1200 -3400\r\n"
                         "FV\r\n120 500\r\n"
                         "ENDPCB\r\n";

// Adds helpers for looking at the result of a command: file contents, the directory listing and
// the recorded message box.
class CommandsTest : public VeskformTest {
protected:
    // An unopenable file yields a marker text instead of empty bytes, so a comparison tells a
    // missing file from an empty one and shows which it was.
    static QByteArray read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Subdirectories are listed along with files, so a wash that removed a directory would show up
    // in the comparison.
    QStringList onDisk() const {
        QStringList entries =
            QDir(boards()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        // The plain string sort compares case-sensitively, which puts "C.PCB" before "a.pcb" in
        // the expected lists whatever order the directory gave.
        entries.sort();
        return entries;
    }

    // The count check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value. The reference points into the recorded list, so callers read it before they cause
    // another box.
    const RecordingMessageBoxes::Shown &onlyBox() const {
        EXPECT_EQ(m_boxes.shown.size(), 1u);
        return m_boxes.shown.back();
    }
};

// Runs the commands one after another on the same form, so each step starts from the files, the
// selection and the box count the earlier ones left. The expected box count therefore grows from 1
// to 3 instead of starting afresh.
TEST_F(CommandsTest, EditConvertWashDeleteAndExitInOneSession) {
    // With this disposal no trash is involved, so Delete file asks just its own question.
    QtFileDeleter disk(QtFileDeleter::Disposal::ForGood);
    m_deleter = &disk;
    writeFile(boards("board.pcb"), Board);
    // The two by-products must go in the wash, while f.pcb must stay. The directory sub.pcb
    // matches a board's name and holds a .txt, which shows that the wash does not descend into
    // subdirectories.
    for (const char *name : {"d.eco", "e.vld", "f.pcb", "sub.pcb/g.txt"})
        writeFile(boards(name), "by-product\r\n");
    Veskform &form = startAtBoards();
    form.show();
    const QString board = boards("board.pcb");
    clickFile(*form.File1(), "board.pcb");

    // The launched line is the editor setting, one blank and the path of the selected board.
    QTest::mouseClick(form.Command1(), Qt::LeftButton);
    EXPECT_EQ(m_launcher.lines, QStringList{"/opt/ed/ed " + board});

    QTest::mouseClick(form.CreateNCDrillFile(), Qt::LeftButton);
    // The pad at 5 5 is left out; it ends in 12 where the drilled one ends in 13. The rest keep
    // the order of the board file, pads and vias alike.
    EXPECT_EQ(read(boards("board.txt")), " 900  100 \r\n 1200 -3400 \r\n 120  500 \r\n");
    // The order is that of text, not of numbers: "120 " comes before "1200" because a blank sorts
    // below a digit, and both come before "900" because 1 sorts below 9.
    EXPECT_EQ(read(boards("board.srt")), "120  500 \r\n1200 -3400 \r\n900  100 \r\n");
    // The sorted pairs are split into one coordinate a line. A number that is not negative gets a
    // leading blank, and a minus sign takes that place in "-3400".
    EXPECT_EQ(read(boards("board.fin")),
              " 120 \r\n 500 \r\n 1200 \r\n-3400 \r\n 900 \r\n 100 \r\n");
    const auto &done = onlyBox();
    EXPECT_EQ(done.text, boards("board.fin") + "\n created ok ");
    EXPECT_EQ(done.title, "VeskProject");
    EXPECT_EQ(done.parent, &form);
    EXPECT_EQ(done.icon, MessageIcon::None);
    EXPECT_FALSE(done.question);
    EXPECT_EQ(form.PcbPath(), board);
    EXPECT_EQ(form.TxtPath(), boards("board.txt"));
    EXPECT_EQ(form.SrtPath(), boards("board.srt"));
    EXPECT_EQ(form.FinPath(), boards("board.fin"));
    // The conversion must leave none of the files it read or wrote open.
    EXPECT_EQ(m_files.openCount(), 0);

    // A board written behind the list's back shows once the wash has read
    // the directory again.
    writeFile(boards("late.pcb"), "PCB FILE 4\r\n");
    QTest::mouseClick(form.refresh_file_list(), Qt::LeftButton);
    // Gone are d.eco and e.vld as well as board.txt, board.srt and board.fin, which the conversion
    // above had just made.
    EXPECT_EQ(onDisk(), (QStringList{"C.PCB", "a.pcb", "b.pcb", "board.pcb", "f.pcb", "late.pcb",
                                     "sub.pcb"}));
    EXPECT_TRUE(QFile::exists(boards("sub.pcb") + QDir::separator() + "g.txt"));
    EXPECT_TRUE(names(*form.File1()).contains("late.pcb"));
    // Still the box from the conversion: a wash that succeeds reports nothing.
    EXPECT_EQ(m_boxes.shown.size(), 1u);

    // The wash has read the list anew, so the board is selected again before Delete file.
    clickFile(*form.File1(), "board.pcb");
    // The first round answers No, and neither the file nor its list entry may change.
    m_boxes.answerYes = false;
    QTest::mouseClick(form.Command4(), Qt::LeftButton);
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    const auto &asked = m_boxes.shown.back();
    EXPECT_TRUE(asked.question);
    EXPECT_EQ(asked.text, "Delete this file ?");
    EXPECT_EQ(asked.title, "PCB File Delete");
    EXPECT_TRUE(QFile::exists(board));
    EXPECT_TRUE(names(*form.File1()).contains("board.pcb"));
    EXPECT_EQ(m_programEnd.calls, 0);

    // The board is not clicked again here, so the second round also shows that answering No keeps
    // the selection.
    m_boxes.answerYes = true;
    QTest::mouseClick(form.Command4(), Qt::LeftButton);
    EXPECT_EQ(m_boxes.shown.size(), 3u); // the question only
    EXPECT_FALSE(QFile::exists(board));
    EXPECT_FALSE(names(*form.File1()).contains("board.pcb"));
    // Deleting the board leaves both command lines as they were, still naming the deleted file.
    EXPECT_EQ(form.Text1()->text(), "/opt/ed/ed " + board);
    EXPECT_EQ(form.Text2()->text(), "/opt/print/pr " + board);

    // Exit does not wait for the path settings window, and closes every
    // file before the program ends.
    form.ConfigurePaths()->trigger();
    // Opens a file on purpose. None was open after the conversion, so without this one the zero
    // count at program end would prove nothing about Exit closing files.
    ASSERT_TRUE(m_files.OpenForOutput(7, boards("open.txt").toStdString()).ok());
    QTest::mouseClick(form.Command3(), Qt::LeftButton);
    EXPECT_EQ(m_programEnd.calls, 1);
    EXPECT_EQ(m_programEnd.openFilesAtEnd, 0);
    EXPECT_EQ(m_boxes.shown.size(), 3u);
}

// A launch request carries the line together with the setting it was composed from. That setting
// is passed on as long as the text is unedited and is absent once the user has typed in the box.
TEST_F(CommandsTest, TheLineAsComposedRunsFromItsPartsAnEditedOneAsTyped) {
    Veskform &form = startAtBoards("/opt/my ed/ed -n ");
    form.show();
    clickFile(*form.File1(), "a.pcb");
    form.Command1()->click();
    form.Command2()->click();
    // Another directory leaves the lines, and what they were composed for.
    ASSERT_TRUE(form.Dir1()->setPath(at("driveA/other")).ok());
    // Moves the cursor to the end first, so that " -x" is appended after the board's path.
    QTest::keyClick(form.Text2(), Qt::Key_End);
    QTest::keyClicks(form.Text2(), " -x");
    form.Command1()->click();
    form.Command2()->click();

    ASSERT_EQ(m_launcher.requests.size(), 4U);
    // The requests come in the order edit, print, edit, print. The editor setting ends in a blank
    // and the joining blank follows it, hence two blanks before the board. Just the last request
    // lacks its setting, because Text2 alone was edited.
    const struct {
        QString line;
        std::optional<QString> composedFrom;
    } expected[] = {
        {"/opt/my ed/ed -n  " + boards("a.pcb"), "/opt/my ed/ed -n "},
        {"/opt/print/pr " + boards("a.pcb"), "/opt/print/pr"},
        {"/opt/my ed/ed -n  " + boards("a.pcb"), "/opt/my ed/ed -n "},
        {"/opt/print/pr " + boards("a.pcb") + " -x", std::nullopt},
    };
    for (size_t i = 0; i < m_launcher.requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_launcher.requests[i].commandLine, expected[i].line);
        // The board goes along even with the edited line, and it is still the one selected before
        // the directory changed.
        EXPECT_EQ(m_launcher.requests[i].board, boards("a.pcb"));
        EXPECT_EQ(m_launcher.requests[i].composedFrom, expected[i].composedFrom);
    }
    EXPECT_TRUE(m_boxes.shown.empty());
}

// Edit, Print and the double-click start the real program, which logs what it
// was given; the board's name holds blanks and a quote.
TEST_F(CommandsTest, EachCommandStartsItsProgramWithTheBoardAsOneArgument) {
    if (QDir::separator() != '/')
        GTEST_SKIP() << "the logging program is a POSIX shell script";
    // Split at its blanks, this name alone would give three arguments, and a shell would drop the
    // quotes. Either would change the logged count or text.
    const QString name = "x \"-c\" y.pcb";
    writeFile(boards(name), "PCB FILE 4\r\n");
    // Makes an executable script in a directory whose name holds a blank, so the program's own
    // path must survive unsplit as well. The script logs its argument count and then each argument
    // on a line. It writes to a ".part" file and renames it, so a log that exists is complete.
    const auto logger = [this](const QString &program) {
        const QString path = at("tools dir/" + program);
        QDir().mkpath(at("tools dir"));
        writeFile(path,
                  "#!/bin/sh\nout=\"$0.log\"\n"
                  "printf '%s\\n' \"$#\" \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    };
    const QString editor = logger("my editor");
    const QString printer = logger("my printer");
    QtProcessStarter starter;
    QtLauncher launcher(starter);
    m_launch = &launcher;
    Veskform &form = startAtBoards(editor, printer);
    form.show();
    clickFile(*form.File1(), name);
    const QString board = boards(name);

    // The program runs on its own, so the log is awaited for up to 20 seconds rather than read at
    // once.
    const auto logOf = [](const QString &program) {
        const QString log = program + ".log";
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(log); }, 20000))
            << log.toStdString();
        QFile file(log);
        const QString text =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "";
        // Removing the log makes the next wait depend on a new run. The editor is started twice,
        // and a leftover log would satisfy the second check without a start.
        QFile::remove(log);
        return text;
    };
    form.Command1()->click();
    // One argument was received, and it is the whole path.
    EXPECT_EQ(logOf(editor), "1\n" + board + "\n");
    form.Command2()->click();
    EXPECT_EQ(logOf(printer), "1\n" + board + "\n");
    FileList &list = *form.File1();
    const auto found = list.findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Item views take mouse events on their viewport, so the click goes there, at the centre of
    // the item's rectangle.
    doubleClick(list.viewport(), list.visualItemRect(found.front()).center());
    EXPECT_EQ(logOf(editor), "1\n" + board + "\n");
    EXPECT_TRUE(m_boxes.shown.empty());
}

// With no editor setting the line is a blank and the board; a board that
// carries the exec bit must not run.
TEST_F(CommandsTest, AnEmptySettingRunsNothingAndShowsTheCommandsMessage) {
    QtProcessStarter starter;
    QtLauncher launcher(starter);
    m_launch = &launcher;
    // If it ran, this board would leave run.pcb.ran next to itself as evidence.
    writeFile(boards("run.pcb"), "#!/bin/sh\ntouch \"$0.ran\"\n");
    QFile::setPermissions(boards("run.pcb"),
                          QFile::permissions(boards("run.pcb")) | QFileDevice::ExeOwner);
    Veskform &form = startAtBoards("");
    form.show();
    clickFile(*form.File1(), "run.pcb");
    // Taken apart at blanks, this line would have the board as its first word, that is, as the
    // program to start.
    EXPECT_EQ(form.Text1()->text(), " " + boards("run.pcb"));
    FileList &list = *form.File1();
    const auto found = list.findItems("run.pcb", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    doubleClick(list.viewport(), list.visualItemRect(found.front()).center());
    form.Command1()->click();
    // The double-click comes first and shows the bare message; the Edit button shows the same text
    // after "Editor: ".
    ASSERT_EQ(m_boxes.shown.size(), 2U);
    EXPECT_EQ(m_boxes.shown[0].text, "Please use Set Paths menu then reselect your file");
    EXPECT_EQ(m_boxes.shown[1].text, "Editor: Please use Set Paths menu then reselect your file");
    // A program started by mistake would run alongside the test, so it gets time to leave its mark
    // before the check that there is none.
    QTest::qWait(200);
    EXPECT_FALSE(QFileInfo::exists(boards("run.pcb") + ".ran"));
}

// One way of starting a program that fails, with the message it must show.
struct LaunchCase {
    const char *name;
    std::function<void(Veskform &, CommandsTest &)> act;
    // Points to the getter of the text box whose content must reach the launcher, so one test body
    // serves both the editor and the printer line.
    QLineEdit *(Veskform::*launched)() const;
    const char *message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const LaunchCase &c, std::ostream *out) {
    *out << c.name;
}

// The using-declaration makes doubleClick public here, because the lambdas in the case table are
// not members of the fixture.
class LaunchFailureTest : public CommandsTest, public ::testing::WithParamInterface<LaunchCase> {
public:
    using CommandsTest::doubleClick;
};

TEST_P(LaunchFailureTest, ShowsTheCommandsMessageAndChangesNoText) {
    const LaunchCase &c = GetParam();
    Veskform &form = startAtBoards();
    form.show();
    m_launcher.failing = true;
    c.act(form, *this);
    // Read after the action, because a double-click selects the file and so changes Text1 before
    // the launch.
    const QString line = (form.*c.launched)()->text();
    EXPECT_EQ(m_launcher.lines, QStringList{line});
    const auto &box = onlyBox();
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.title, "No Paths Defined");
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_FALSE(box.question);
    EXPECT_EQ((form.*c.launched)()->text(), line);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LaunchFailureTest,
    ::testing::Values(
        // Before any selection: the box's initial text goes to the launcher.
        LaunchCase{"EditLaunchesText1",
                   [](Veskform &form, CommandsTest &) { form.Command1()->click(); },
                   &Veskform::Text1, "Editor: Please use Set Paths menu then reselect your file"},
        LaunchCase{"PrintLaunchesText2",
                   [](Veskform &form, CommandsTest &) {
                       // An emptied box is still handed to the launcher, as an empty line; the
                       // form does not hold it back.
                       form.Text2()->clear();
                       form.Command2()->click();
                   },
                   &Veskform::Text2, "Printer: Please use Set Paths menu then reselect your file"},
        LaunchCase{"DoubleClickLaunchesText1",
                   [](Veskform &form, CommandsTest &) {
                       FileList &list = *form.File1();
                       const auto found = list.findItems("a.pcb", Qt::MatchExactly);
                       // A failed ASSERT leaves just this lambda, and the test body goes on with
                       // its own checks.
                       ASSERT_EQ(found.size(), 1);
                       LaunchFailureTest::doubleClick(list.viewport(),
                                                      list.visualItemRect(found.front()).center());
                       EXPECT_TRUE(form.Text1()->text().endsWith("a.pcb"));
                   },
                   &Veskform::Text1, "Please use Set Paths menu then reselect your file"}),
    [](const auto &info) { return std::string(info.param.name); });

// One reason for the conversion to fail. The three flags set up the selection and the disk, and
// the last two members describe the message.
struct ConversionErrorCase {
    const char *name;
    QByteArray board;   // written as board.pcb
    bool select;        // board.pcb selected before the click
    bool boardGone;     // removed after it was selected
    bool srtDirectory;  // a directory stands where the sorted file goes
    const char *file;   // the path the message names, in the PCB directory; "" for it
    const char *reason; // in the message after it
};

void PrintTo(const ConversionErrorCase &c, std::ostream *out) {
    *out << c.name;
}

class ConversionErrorTest : public CommandsTest,
                            public ::testing::WithParamInterface<ConversionErrorCase> {};

// Fills the derived files with known old text before the click, so that a conversion which fails
// at any of the tested stages is seen to have left them alone.
TEST_P(ConversionErrorTest, ShowsOneMessageAndLeavesTheDerivedFilesAsTheyWere) {
    const ConversionErrorCase &c = GetParam();
    writeFile(boards("board.pcb"), c.board);
    // When a directory takes the place of board.srt, that name is left out here, since it cannot
    // hold old text. The other two must still be unchanged, although the .srt is the only one that
    // cannot be written.
    const QStringList derived = c.srtDirectory ? QStringList{"board.txt", "board.fin"}
                                               : QStringList{"board.txt", "board.srt", "board.fin"};
    for (const QString &name : derived)
        writeFile(boards(name), "old " + name.toUtf8());
    if (c.srtDirectory)
        QDir().mkdir(boards("board.srt"));
    Veskform &form = startAtBoards();
    form.show();
    if (c.select)
        clickFile(*form.File1(), "board.pcb");
    // Removed after the click, so the form still has it selected and the failure comes from
    // reading it.
    if (c.boardGone)
        QFile::remove(boards("board.pcb"));

    QTest::mouseClick(form.CreateNCDrillFile(), Qt::LeftButton);

    const auto &box = onlyBox();
    EXPECT_EQ(box.title, "Create NC Drill File");
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    // Tests the first character: an empty name stands for the PCB directory itself, which the
    // message names when no board is selected.
    const QString file = *c.file ? boards(c.file) : boards();
    EXPECT_TRUE(box.text.startsWith(file)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(c.reason)) << box.text.toStdString();
    for (const QString &name : derived)
        EXPECT_EQ(read(boards(name)), "old " + name.toUtf8());
    // Holds both ways: the directory is still there in the case that made it, and in the others
    // board.srt is not a directory.
    EXPECT_EQ(c.srtDirectory, QFileInfo(boards("board.srt")).isDir());
    // The error paths must close their files too, including those that fail halfway through a
    // record.
    EXPECT_EQ(m_files.openCount(), 0);
    EXPECT_EQ(m_programEnd.calls, 0);
}

// The malformed boards each break one rule. RecordCutShort, for example, gives a CP record 3
// numbers and then ends, where the good board above gives 8. The last three cases use that good
// board, so their failure comes from the selection or the disk.
INSTANTIATE_TEST_SUITE_P(
    Commands, ConversionErrorTest,
    ::testing::Values(ConversionErrorCase{"WrongHeader", "PCB FILE 5\r\nENDPCB\r\n", true, false,
                                          false, "board.pcb", "not a \"PCB FILE 4\" board"},
                      ConversionErrorCase{"NoEndRecord", "PCB FILE 4\r\nCV\r\n1 2\r\n", true, false,
                                          false, "board.pcb", "without \"ENDPCB\""},
                      ConversionErrorCase{"RecordCutShort", "PCB FILE 4\r\nCP\r\n1 2 3\r\n", true,
                                          false, false, "board.pcb", "ends inside the CP record"},
                      ConversionErrorCase{"TextCoordinate", "PCB FILE 4\r\nCV\r\n1 x\r\nENDPCB\r\n",
                                          true, false, false, "board.pcb", "not a number"},
                      ConversionErrorCase{"BoardUnreadable", Board, true, true, false, "board.pcb",
                                          "no such file"},
                      ConversionErrorCase{"NoFileSelected", Board, false, false, false, "",
                                          "no board file is selected"},
                      ConversionErrorCase{"DerivedFileUnwritable", Board, true, false, true,
                                          "board.srt", "is a directory"}),
    [](const auto &info) { return std::string(info.param.name); });

// A deletion that is confirmed and then fails, with or without a selected file.
struct DeleteFailureCase {
    const char *name;
    bool select;
    const char *file; // named by the message; "" for the PCB directory
    const char *reason;
};

void PrintTo(const DeleteFailureCase &c, std::ostream *out) {
    *out << c.name;
}

class DeleteFailureTest : public CommandsTest,
                          public ::testing::WithParamInterface<DeleteFailureCase> {};

TEST_P(DeleteFailureTest, ShowsOneMessageNamingTheFile) {
    const DeleteFailureCase &c = GetParam();
    // The scripted deleter refuses this path with the given reason, which must come through in the
    // message. It records the attempt even though it refuses.
    m_scriptedDeleter.cannotRemove[boards("a.pcb")] = "in use";
    m_boxes.answerYes = true;
    Veskform &form = startAtBoards();
    form.show();
    if (c.select)
        clickFile(*form.File1(), "a.pcb");
    form.Command4()->click();
    // Both cases show the question first and the failure second, so the question comes even when
    // nothing is selected.
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_TRUE(m_boxes.shown.front().question);
    const auto &box = m_boxes.shown.back();
    EXPECT_EQ(box.title, "PCB File Delete");
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    const QString file = *c.file ? boards(c.file) : boards();
    EXPECT_TRUE(box.text.startsWith(file + ":")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(c.reason)) << box.text.toStdString();
    // Without a selection the directory itself is never handed to the deleter.
    EXPECT_EQ(m_scriptedDeleter.deletedFiles,
              c.select ? QStringList{boards("a.pcb")} : QStringList{});
    EXPECT_EQ(m_programEnd.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DeleteFailureTest,
    ::testing::Values(DeleteFailureCase{"NoFileSelected", false, "", "no file is selected"},
                      DeleteFailureCase{"CannotBeDeleted", true, "a.pcb", "in use"}),
    [](const auto &info) { return std::string(info.param.name); });

// Refusals for the second and the last pattern must neither stop the remaining ones nor keep the
// list from being read again, and both are gathered in a single box.
TEST_F(CommandsTest, WashTakesTheFiveKindsInOrderAndReportsWhatStayedOnce) {
    // Neither file is created; the scripted deleter reports these refusals on its own.
    m_scriptedDeleter.cannotRemove[boards("x.fin")] = "read-only directory";
    m_scriptedDeleter.cannotRemove[boards("y.txt")] = "in use";
    Veskform &form = startAtBoards();
    writeFile(boards("late.pcb"), "PCB FILE 4\r\n");
    form.refresh_file_list()->click();
    EXPECT_TRUE(names(*form.File1()).contains("late.pcb"));

    // Each wash is recorded as a directory and a pattern, so the comparison checks the place, the
    // kinds and their order together.
    std::vector<std::pair<QString, QString>> expected;
    for (const char *pattern : {"*.eco", "*.fin", "*.vld", "*.srt", "*.txt"})
        expected.emplace_back(boards(), pattern);
    EXPECT_EQ(m_scriptedDeleter.washes, expected);
    const auto &box = onlyBox();
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_TRUE(box.text.contains(boards("x.fin") + ": read-only directory"));
    EXPECT_TRUE(box.text.contains(boards("y.txt") + ": in use"));
}

// What Delete file and Wash do with files the trash cannot take: ask, and
// keep them unless the answer is Yes.
struct ForGoodCase {
    const char *name;
    bool wash;
    std::deque<bool> answers; // after Delete file's own question
    QStringList forGood;      // names in the PCB directory
};

void PrintTo(const ForGoodCase &c, std::ostream *out) {
    *out << c.name;
}

// Runs Delete file and Wash through one body, since both must ask before deleting what the trash
// refuses.
class ForGoodTest : public CommandsTest, public ::testing::WithParamInterface<ForGoodCase> {};

TEST_P(ForGoodTest, AsksOnceAndKeepsEveryFileUnlessTold) {
    const ForGoodCase &c = GetParam();
    m_scriptedDeleter.untrashable = {boards("a.pcb"), boards("x.fin"), boards("y.txt")};
    Veskform &form = startAtBoards();
    form.show();
    m_boxes.answers = c.answers;
    if (c.wash) {
        form.refresh_file_list()->click();
    } else {
        // Delete file asks its own question first, so a Yes goes ahead of the case's answers:
        // {false} becomes {true, false}, which confirms the deletion but refuses to do it for
        // good.
        m_boxes.answers.push_front(true);
        clickFile(*form.File1(), "a.pcb");
        form.Command4()->click();
    }

    QStringList forGood;
    for (const QString &name : c.forGood)
        forGood.append(boards(name));
    EXPECT_EQ(m_scriptedDeleter.deletedForGood, forGood);
    // Wash goes straight to the question about the trash, while Delete file has asked its own
    // before it.
    const size_t asked = c.wash ? 1 : 2;
    ASSERT_EQ(m_boxes.shown.size(), asked); // and no failure message
    const auto &question = m_boxes.shown.back();
    EXPECT_TRUE(question.question);
    EXPECT_EQ(question.icon, MessageIcon::Critical);
    if (c.wash) {
        EXPECT_EQ(question.title, "Wash File List");
        // The two files belong to different patterns, *.fin and *.txt, yet one question lists
        // both.
        EXPECT_EQ(question.text, "These files cannot be moved to the trash:\n" + boards("x.fin") +
                                     "\n" + boards("y.txt") + "\n\nDelete them for good?");
    } else {
        EXPECT_EQ(question.title, "PCB File Delete");
        EXPECT_EQ(question.text, "a.pcb cannot be moved to the trash. Delete it for good?");
    }
    EXPECT_EQ(m_programEnd.calls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ForGoodTest,
    ::testing::Values(ForGoodCase{"DeleteAnsweredYes", false, {true}, {"a.pcb"}},
                      ForGoodCase{"DeleteAnsweredNo", false, {false}, {}},
                      ForGoodCase{"WashAnsweredYes", true, {true}, {"x.fin", "y.txt"}},
                      ForGoodCase{"WashAnsweredNo", true, {false}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommandsTest, DeleteWithATrashThatCannotBeMadeAsksBeforeDeletingForGood) {
    if (QDir::separator() != '/')
        GTEST_SKIP() << "Windows keeps its recycle bin without a data directory";
    // The data directory would lie below a plain file: no trash can be made.
    writeFile(at("plain"), "x");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // qgetenv returns an empty value both for an unset and for an empty variable, so the
    // difference is kept separately for restoring it.
    const bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", at("plain/data").toLocal8Bit());
    QtFileDeleter disk;
    m_deleter = &disk;
    Veskform &form = startAtBoards();
    form.show();

    // The first answer confirms the deletion and the second refuses to do it for good, so the file
    // must survive.
    m_boxes.answers = {true, false};
    clickFile(*form.File1(), "a.pcb");
    form.Command4()->click();
    EXPECT_TRUE(QFile::exists(boards("a.pcb")));
    EXPECT_TRUE(names(*form.File1()).contains("a.pcb"));

    m_boxes.answers = {true, true};
    clickFile(*form.File1(), "a.pcb");
    form.Command4()->click();
    EXPECT_FALSE(QFile::exists(boards("a.pcb")));
    EXPECT_FALSE(names(*form.File1()).contains("a.pcb"));

    // The variable belongs to the whole process, so it is put back for the tests that follow. The
    // checks since it was changed are EXPECTs, which do not return early, and the ASSERT on the
    // box count waits until after this.
    if (hadData)
        qputenv("XDG_DATA_HOME", oldData);
    else
        qunsetenv("XDG_DATA_HOME");
    ASSERT_EQ(m_boxes.shown.size(), 4U);
    // Each round shows two boxes, the delete question at 0 and 2 and the trash question at 1 and
    // 3.
    for (size_t i : {1, 3})
        EXPECT_EQ(m_boxes.shown[i].text, "a.pcb cannot be moved to the trash. Delete it for good?");
}

TEST_F(CommandsTest, EnterOnAFocusedButtonPressesIt) {
    Veskform &form = startAtBoards();
    form.show();
    form.Command1()->setFocus();
    QTest::keyClick(form.Command1(), Qt::Key_Return);
    form.refresh_file_list()->setFocus();
    QTest::keyClick(form.refresh_file_list(), Qt::Key_Enter, Qt::KeypadModifier);
    // Nothing is selected, so the line is the initial text of Text1.
    EXPECT_EQ(m_launcher.lines, QStringList{"Editor Path"});
    // Five patterns make up one wash, so the count also shows that the key pressed the button just
    // once.
    EXPECT_EQ(m_scriptedDeleter.washes.size(), 5U);
}

// Closing the main window with its close box leaves the path settings
// window open; the program ends when that is closed too.
TEST_F(CommandsTest, TheProgramLastsAsLongAsOneOfItsWindows) {
    Veskform &form = startAtBoards();
    form.show();
    form.ConfigurePaths()->trigger();
    BrowserForm *browser = form.browserForm();
    ASSERT_NE(browser, nullptr);
    // The test rests on this Qt setting: it ends the event loop when the last visible window
    // closes.
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());

    bool browserStayed = false;
    // A zero timer fires once exec is running, so the windows are closed from inside the event
    // loop. The lambdas capture locals by reference, which holds because exec returns before those
    // go out of scope.
    QTimer::singleShot(0, [&] {
        form.close();
        // Later, as a user would: the program is still running.
        QTimer::singleShot(50, [&] {
            // Noted before the window is closed, as it could not be told afterwards.
            browserStayed = browser->isVisible();
            browser->close();
        });
    });
    // A loop that nobody ends fails the test instead of hanging it.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    deadline.start(20000);

    // The loop ends with 0 when the last window closes and with -1 at the deadline, so the value
    // tells the two apart.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(browserStayed);
    EXPECT_FALSE(form.isVisible());
    // Closing the windows does not go through the program end that the Exit button calls.
    EXPECT_EQ(m_programEnd.calls, 0);
}

TEST_F(CommandsTest, SetPathsShowsOneModelessBrowserFormAndRaisesItAgain) {
    Veskform &form = startAtBoards();
    form.show();
    form.ConfigurePaths()->trigger();
    BrowserForm *first = form.browserForm();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Browser");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A window of its own, not one the main window takes along.
    EXPECT_EQ(first->parentWidget(), nullptr);
    // The window's services reached it: its dialog is the scripted one.
    EXPECT_EQ(m_dialogs.dialogsMade, 1);

    // Triggering the action again must reuse the window, so the pointer and the count of dialogs
    // made stay the same.
    first->lower();
    form.ConfigurePaths()->trigger();
    EXPECT_EQ(form.browserForm(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(m_dialogs.dialogsMade, 1);

    // Closed, it is discarded: the next one is made afresh.
    first->close();
    // From here on the old pointer is not used, since its window is gone; the rise in the dialog
    // count shows that a new one was made.
    form.ConfigurePaths()->trigger();
    EXPECT_TRUE(form.browserForm()->isVisible());
    EXPECT_EQ(m_dialogs.dialogsMade, 2);
}

} // namespace
} // namespace vesk::testing
