/*
 * Drives the main form's drive, directory and file lists and checks how a change in one moves the
 * others and what the two command lines then hold. Control runs downwards: a drive change moves
 * Dir1 to the directory current on that drive, Dir1 takes File1 with it, and a file selected in
 * File1 rewrites Text1 and Text2. A path given straight to File1 does not travel back up. Each
 * test starts its own form in boards(), a directory on driveB, so spies are attached after the
 * start and a different set of drives is put in place before it.
 */
#include "veskformfixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace vesk::testing {
namespace {

class BrowserTest : public VeskformTest {
protected:
    // Searches the whole tree, since the wanted directory may sit at any depth of the chain. Null
    // means either no item or several of that name, so a test never acts on an arbitrary one of
    // two namesakes.
    static QTreeWidgetItem *dirItem(const DirList &list, const QString &name) {
        const QList<QTreeWidgetItem *> found =
            list.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.front() : nullptr;
    }
};

TEST_F(BrowserTest, ChangingDriveTakesBothListsToThatDrivesCurrentDirectory) {
    Veskform &form = startAtBoards();
    ASSERT_TRUE(form.Drive1()->setDrive(at("driveA")).ok());
    // Where the program started: the last directory shown on drive A.
    EXPECT_EQ(form.Dir1()->path(), at("driveA/start"));
    EXPECT_EQ(form.File1()->path(), at("driveA/start"));

    // Moves driveA off its starting directory, so that the return below can tell a remembered
    // directory from the initial one.
    ASSERT_TRUE(form.Dir1()->setPath(at("driveA/other")).ok());
    ASSERT_TRUE(form.Drive1()->setDrive(at("driveB")).ok());
    EXPECT_EQ(form.Dir1()->path(), boards());
    // The path serves to pick the drive: driveA/start selects driveA, and Dir1 then opens
    // driveA/other, where that drive was left.
    ASSERT_TRUE(form.Drive1()->setDrive(at("driveA/start")).ok());
    EXPECT_EQ(form.Dir1()->path(), at("driveA/other"));
    EXPECT_EQ(form.File1()->path(), at("driveA/other"));
}

TEST_F(BrowserTest, DriveWhoseCurrentDirectoryHasGoneOpensAtItsTop) {
    Veskform &form = startAtBoards();
    ASSERT_TRUE(form.Drive1()->setDrive(at("driveA")).ok());
    // Leaves driveA first, so its remembered directory disappears while another drive is shown and
    // the loss is met on the way back.
    ASSERT_TRUE(form.Drive1()->setDrive(at("driveB")).ok());
    ASSERT_TRUE(QDir(at("driveA/start")).removeRecursively());
    ASSERT_TRUE(form.Drive1()->setDrive(at("driveA")).ok());
    EXPECT_EQ(form.Dir1()->path(), at("driveA"));
}

TEST_F(BrowserTest, OpeningAnotherDirectoryMovesTheFileListAtOnceAndKeepsTheLines) {
    Veskform &form = startAtBoards();
    // Fills the editor line, so there is something to keep when the selection is emptied by the
    // move.
    clickFile(*form.File1(), "a.pcb");
    const QString editorLine = form.Text1()->text();
    ASSERT_TRUE(form.Dir1()->setPath(boards("sub.pcb")).ok());
    EXPECT_EQ(form.File1()->path(), boards("sub.pcb"));
    EXPECT_EQ(names(*form.File1()), QStringList{"inner.pcb"});
    EXPECT_EQ(form.File1()->fileName(), "");
    EXPECT_EQ(form.Text1()->text(), editorLine);
}

TEST_F(BrowserTest, AnyOtherDirectoryGivenToTheFileListReturnsItToDir1) {
    Veskform &form = startAtBoards();
    for (const QString &elsewhere : {at("driveA/other"), boards("sub.pcb"), at("driveB")}) {
        // The call succeeds although the list ends up back in boards(): the status tells that the
        // directory could be taken, not that it stays shown. The three paths lie on another drive,
        // below Dir1's directory and above it.
        ASSERT_TRUE(form.File1()->setPath(elsewhere).ok());
        EXPECT_EQ(form.File1()->path(), boards()) << elsewhere.toStdString();
        // Case counts neither for the pattern nor for the order: C.PCB matches *.pcb and comes
        // after b.pcb. The directory sub.pcb matches too but is not a file, so it is absent.
        EXPECT_EQ(names(*form.File1()), (QStringList{"a.pcb", "b.pcb", "C.PCB"}));
    }
}

TEST_F(BrowserTest, AnotherPatternIsListedAtOnceThenTheBoardsComeBack) {
    Veskform &form = startAtBoards();
    QSignalSpy patternChanges(form.File1(), &FileList::patternChange);
    form.File1()->setPattern("*.txt");
    EXPECT_EQ(patternChanges.count(), 1);
    EXPECT_EQ(names(*form.File1()), QStringList{"notes.txt"});
    // Opening a directory puts the board pattern back.
    ASSERT_TRUE(form.Dir1()->setPath(boards("sub.pcb")).ok());
    EXPECT_EQ(form.File1()->pattern(), "*.pcb");
    EXPECT_EQ(names(*form.File1()), QStringList{"inner.pcb"});
}

TEST_F(BrowserTest, AssignmentsThatChangeNothingRaiseNoEvent) {
    Veskform &form = startAtBoards();
    QSignalSpy driveChanges(form.Drive1(), &DriveList::change);
    QSignalSpy dirChanges(form.Dir1(), &DirList::change);
    QSignalSpy pathChanges(form.File1(), &FileList::pathChange);
    QSignalSpy patternChanges(form.File1(), &FileList::patternChange);
    // A file's path stands for the drive it lies on, here driveB, which is already current.
    ASSERT_TRUE(form.Drive1()->setDrive(boards("a.pcb")).ok());
    ASSERT_TRUE(form.Dir1()->setPath(boards()).ok());
    // Spelled differently but the same directory once the .. is resolved, so the comparison must
    // be made on the resolved path.
    ASSERT_TRUE(form.Dir1()->setPath(at("driveB/boards/sub.pcb/..")).ok());
    ASSERT_TRUE(form.File1()->setPath(boards()).ok());
    form.File1()->setPattern("*.pcb");
    // Counts cannot be negative, so a sum of zero means that none of the four signals was raised.
    EXPECT_EQ(driveChanges.count() + dirChanges.count() + pathChanges.count() +
                  patternChanges.count(),
              0);
}

TEST_F(BrowserTest, RefusedAssignmentsReachTheAssignerAndChangeNothing) {
    // Must come before the form starts, so that the drive list is built with the third drive in
    // it.
    m_drives = ScriptedDrives({at("driveA"), at("driveB"), at("gone")});
    Veskform &form = startAtBoards();
    QSignalSpy dirChanges(form.Dir1(), &DirList::change);

    const Status unreadable = form.Drive1()->setDrive(at("gone"));
    EXPECT_FALSE(unreadable.ok());
    // Lies under none of the listed drives, unlike the refusal above, where the drive is listed
    // but cannot be opened.
    const Status noDrive = form.Drive1()->setDrive("/nowhere/at/all");
    EXPECT_FALSE(noDrive.ok());
    EXPECT_EQ(form.Drive1()->drive(), at("driveB"));

    const Status missingDir = form.Dir1()->setPath(boards("missing"));
    EXPECT_FALSE(missingDir.ok());
    EXPECT_NE(missingDir.error().message.find("missing"), std::string::npos);
    const Status fileAsDir = form.Dir1()->setPath(boards("a.pcb"));
    EXPECT_FALSE(fileAsDir.ok());
    EXPECT_EQ(form.Dir1()->path(), boards());
    EXPECT_EQ(dirChanges.count(), 0);

    const Status missingFileDir = form.File1()->setPath(boards("missing"));
    EXPECT_FALSE(missingFileDir.ok());
    EXPECT_EQ(form.File1()->path(), boards());
}

TEST_F(BrowserTest, RefreshShowsFilesMadeSinceAndSelectsNone) {
    Veskform &form = startAtBoards();
    clickFile(*form.File1(), "b.pcb");
    writeFile(boards("d.pcb"), "PCB FILE 4\r\n");
    form.File1()->refresh();
    EXPECT_EQ(names(*form.File1()), (QStringList{"a.pcb", "b.pcb", "C.PCB", "d.pcb"}));
    // b.pcb is still in the list, yet a refresh drops the selection all the same.
    EXPECT_EQ(form.File1()->fileName(), "");
}

// Composition of the two command lines from the settings and the selection.
struct LineCase {
    const char *name;
    const char *editor;
    const char *printer;
    const char *file;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LineCase &c, std::ostream *out) {
    *out << c.name;
}

class CompositionTest : public BrowserTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CompositionTest, SelectingAFileComposesBothLines) {
    const LineCase &c = GetParam();
    Veskform &form = startAtBoards(c.editor, c.printer);
    form.Text1()->setText("typed by hand");
    clickFile(*form.File1(), c.file);
    const QString board = boards(c.file);
    EXPECT_EQ(form.File1()->fileName(), c.file);
    // Command, one blank, path, with nothing trimmed or quoted: an empty editor gives a line that
    // begins with the blank, and /opt/My Editor/ed it keeps its own blanks as they are.
    EXPECT_EQ(form.Text1()->text(), QString(c.editor) + " " + board);
    EXPECT_EQ(form.Text2()->text(), QString(c.printer) + " " + board);
    EXPECT_TRUE(m_boxes.shown.empty());
}

// The last argument names each case after its name field, so these names must be unique and free
// of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Lines, CompositionTest,
                         ::testing::Values(LineCase{"Plain", "/opt/ed/ed", "/opt/print/pr",
                                                    "a.pcb"},
                                           LineCase{"EmptyEditor", "", "/opt/print/pr", "b.pcb"},
                                           LineCase{"BlanksUnquoted", "/opt/My Editor/ed it",
                                                    "/opt/Print Tool/pr", "C.PCB"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BrowserTest, ArrowKeysSelectAndComposeAndAClickOnTheSameFileComposesAgain) {
    Veskform &form = startAtBoards();
    clickFile(*form.File1(), "a.pcb");
    QTest::keyClick(form.File1(), Qt::Key_Down);
    EXPECT_EQ(form.File1()->fileName(), "b.pcb");
    EXPECT_EQ(form.Text1()->text(), "/opt/ed/ed " + boards("b.pcb"));

    form.Text2()->setText("typed by hand");
    // b.pcb is already the current item, so no change of selection occurs; the click itself has to
    // compose the lines again.
    clickFile(*form.File1(), "b.pcb");
    EXPECT_EQ(form.Text2()->text(), "/opt/print/pr " + boards("b.pcb"));
}

TEST_F(BrowserTest, DoubleClickOnAFileComesAfterTheClickOfItsFirstPress) {
    Veskform &form = startAtBoards();
    QStringList events;
    QObject::connect(form.File1(), &FileList::click, [&] { events.append("click"); });
    QObject::connect(form.File1(), &FileList::dblClick, [&] { events.append("dblClick"); });
    const QList<QListWidgetItem *> found = form.File1()->findItems("a.pcb", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QPoint where = form.File1()->visualItemRect(found.front()).center();
    doubleClick(form.File1()->viewport(), where);
    // The second press adds no click of its own, so the list holds exactly two entries.
    EXPECT_EQ(events, (QStringList{"click", "dblClick"}));
}

TEST_F(BrowserTest, DirectoryOpensByDoubleClickOrEnterAndTheFileListFollows) {
    Veskform &form = startAtBoards();
    form.show();
    DirList &dirs = *form.Dir1();
    QTreeWidgetItem *sub = dirItem(dirs, "sub.pcb");
    ASSERT_NE(sub, nullptr);
    doubleClick(dirs.viewport(), dirs.visualItemRect(sub).center());
    EXPECT_EQ(dirs.path(), boards("sub.pcb"));
    EXPECT_EQ(names(*form.File1()), QStringList{"inner.pcb"});

    // Up the chain: the directory above is shown above the current one.
    QTest::keyClick(&dirs, Qt::Key_Up);
    // Opening sub.pcb has to leave it as the current row, or Up would not land on boards, its
    // parent.
    QTest::keyClick(&dirs, Qt::Key_Return);
    EXPECT_EQ(dirs.path(), boards());
    EXPECT_EQ(form.File1()->path(), boards());

    // The drive's top is a directory like any other.
    QTreeWidgetItem *top = dirs.topLevelItem(0);
    doubleClick(dirs.viewport(), dirs.visualItemRect(top).center());
    EXPECT_EQ(dirs.path(), at("driveB"));
    EXPECT_EQ(form.File1()->path(), at("driveB"));
}

TEST_F(BrowserTest, DirectoryListShowsTheChainAndTheSubdirectoriesButNoFiles) {
    Veskform &form = startAtBoards();
    EXPECT_NE(dirItem(*form.Dir1(), "boards"), nullptr);
    EXPECT_NE(dirItem(*form.Dir1(), "sub.pcb"), nullptr);
    EXPECT_EQ(dirItem(*form.Dir1(), "a.pcb"), nullptr);
    EXPECT_EQ(dirItem(*form.Dir1(), "driveA"), nullptr);
    // The top item carries the drive's full path while the items below it carry bare names, so
    // dirItem finds those by name.
    EXPECT_EQ(form.Dir1()->topLevelItem(0)->text(0), at("driveB"));
}

} // namespace
} // namespace vesk::testing
