// The Drill menu: its items, the choices kept in the settings directory, the
// outputs "create nc drill file" then adds, what the completion box says, and
// what a wash takes of .drl and .drr files.

#include "ui/drillmenu.h"
#include "ui/fabmenu.h"
#include "veskformfixture.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>

namespace vesk::testing {
namespace {

// Two pad sizes, a via with a size and one without.
const QByteArray Board = "PCB FILE 4\r\n"
                         "CP\r\n1150 1825 62 62 1 28 1 13\r\n1\r\n"
                         "CP\r\n1250 1825 62 62 1 40 1 13\r\n2\r\n"
                         "CV\r\n300 400 40 20\r\n"
                         "CV\r\n900 -500\r\n"
                         "ENDPCB\r\n";

// Adds to the form fixture a way to read the saved drill choices and a way to run one conversion
// from the file list to the completion box.
class DrillMenuTest : public VeskformTest {
protected:
    // An absent file reads as "<missing>" and not as empty bytes, so a test can tell "never saved"
    // from "saved with nothing chosen", which is a lone line end.
    QByteArray settingsFile() const {
        QFile file(at("settings/VeskHandlerDrill.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The order matters: the board is written before the refresh so that the list can show it, and
    // selected before the button is clicked. Boxes recorded so far are dropped last, so what a
    // test then finds in m_boxes comes from the conversion alone.
    void convert(Veskform &form) {
        writeFile(boards("fab.pcb"), Board);
        form.refresh_file_list()->click();
        clickFile(*form.File1(), "fab.pcb");
        m_boxes.shown.clear();
        form.CreateNCDrillFile()->click();
    }
};

TEST_F(DrillMenuTest, BesideSetPathsWithThreeCheckableItemsAllOff) {
    Veskform &form = startAtBoards();
    const QList<QAction *> bar = form.menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0], form.ConfigurePaths());
    EXPECT_EQ(bar[1]->menu(), form.drillMenu());
    // The cast turns the FabMenu pointer into the QMenu pointer that QAction::menu() returns, so
    // that the two can be compared.
    EXPECT_EQ(bar[2]->menu(), static_cast<QMenu *>(form.fabMenu()));
    EXPECT_EQ(form.drillMenu()->title(), "&Drill"); // Alt+D opens it
    const DrillMenu &menu = *form.drillMenu();
    const std::pair<QAction *, const char *> items[] = {
        {menu.AlsoWriteExcellon(), "Also write Excellon (.drl)"},
        {menu.AlsoWriteReport(), "Also write drill report (.drr)"},
        {menu.ShortestPath(), "Shortest drilling path"},
    };
    for (const auto &[action, text] : items) {
        EXPECT_EQ(action->text(), text);
        EXPECT_TRUE(action->isCheckable());
        EXPECT_FALSE(action->isChecked());
    }
    EXPECT_EQ(settingsFile(), "<missing>"); // nothing chosen, nothing written
}

TEST_F(DrillMenuTest, ChoicesAreKeptInTheSettingsDirectory) {
    {
        // This reference lives in its own scope because the form behind it is destroyed by the
        // reset below.
        Veskform &form = startAtBoards();
        form.drillMenu()->AlsoWriteExcellon()->trigger();
        form.drillMenu()->ShortestPath()->trigger();
        EXPECT_EQ(settingsFile(), "excellon shortest\r\n");
        EXPECT_TRUE(m_boxes.shown.empty());
    }
    // The first window goes before the second starts, so the ticks checked next can only have come
    // from the settings file.
    m_form.reset();
    Veskform &again = start();
    EXPECT_TRUE(again.drillMenu()->AlsoWriteExcellon()->isChecked());
    EXPECT_FALSE(again.drillMenu()->AlsoWriteReport()->isChecked());
    EXPECT_TRUE(again.drillMenu()->ShortestPath()->isChecked());
    // Triggering a ticked item unticks it. With both off, the file is rewritten as an empty line
    // and not removed.
    again.drillMenu()->AlsoWriteExcellon()->trigger();
    again.drillMenu()->ShortestPath()->trigger();
    EXPECT_EQ(settingsFile(), "\r\n");
}

TEST_F(DrillMenuTest, AFailedSaveIsShownNamingTheFile) {
    Veskform &form = startAtBoards();
    QDir(at("settings")).mkdir("VeskHandlerDrill.txt"); // a directory cannot be replaced
    form.drillMenu()->AlsoWriteReport()->trigger();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(m_boxes.shown[0].text.contains("VeskHandlerDrill.txt"))
        << m_boxes.shown[0].text.toStdString();
}

// A settings directory whose name holds a line break or a control byte is
// named with those shown as escapes.
TEST_F(DrillMenuTest, AFailedSaveShowsControlCharactersAsEscapes) {
    // A plain file stands where the path needs a directory, so nothing can be created below it and
    // the save must fail.
    writeFile(at("plain\n\x01"), "not a directory");
    QWidget owner;
    // The menu is built without the form, so that the test can hand it a settings directory of its
    // own.
    DrillMenu menu(m_files, m_boxes, (at("plain\n\x01") + "/veskhandler/").toStdString(), &owner);
    menu.AlsoWriteReport()->trigger();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    const QString &text = m_boxes.shown[0].text;
    // The line feed becomes the four characters \x0a and the byte 1 becomes \x01, while the rest
    // of the path stays as it is.
    EXPECT_TRUE(text.contains(at("plain\\x0a\\x01") + "/veskhandler/VeskHandlerDrill.txt"))
        << text.toStdString();
    EXPECT_FALSE(text.contains('\n') || text.contains(QChar(1))) << text.toStdString();
}

TEST_F(DrillMenuTest, CreateWritesTheChosenOutputsAndTheBoxNamesThemAndTheWarnings) {
    Veskform &form = startAtBoards();
    // The first run has nothing ticked: the box holds just the .fin line, and no .drl appears.
    convert(form);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, boards("fab.fin") + "\n created ok ");
    EXPECT_FALSE(QFile::exists(boards("fab.drl")));

    // The same window is used again, so the ticks must take effect at the next conversion without
    // a restart.
    form.drillMenu()->AlsoWriteExcellon()->trigger();
    form.drillMenu()->AlsoWriteReport()->trigger();
    convert(form);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].title, "VeskProject");
    EXPECT_EQ(m_boxes.shown[0].text,
              boards("fab.fin") + "\n created ok \n\nAlso written:\n" + boards("fab.drl") + "\n" +
                  boards("fab.drr") +
                  "\n\nWarnings:\n1 drilled hole has no usable size, so it is left out of the "
                  "Excellon file:\n    line 10: via at (900, -500) has no usable hole size; it is "
                  "left out of the Excellon file\n\nThe drill report " +
                  boards("fab.drr") + " holds them all.");
    QFile drl(boards("fab.drl"));
    ASSERT_TRUE(drl.open(QIODevice::ReadOnly));
    // The name in braces tells this tool's files from those of other programs, which the wash test
    // below depends on.
    EXPECT_TRUE(drl.readAll().startsWith("M48\r\n; DRILL file {vesk-drill "));
    EXPECT_TRUE(QFile::exists(boards("fab.drr")));
}

TEST_F(DrillMenuTest, TheBoxGroupsTheWarningsByKindWithACountAndTheFirstFewOfEach) {
    // The result is filled in by hand, so the wording is tested without converting a board or
    // touching the disk.
    ConversionWithOutputs done;
    done.conversion.paths.PcbPath = "/b/b.pcb";
    done.conversion.paths.FinPath = "/b/b.fin";
    done.addedPaths = {"/b/b.drl"};
    EXPECT_TRUE(completionMessage(done).endsWith("\n\nNo warnings"))
        << completionMessage(done).toStdString();

    // Kinds interleaved, as a board gives them.
    for (int i = 0; i < 232; ++i) {
        // The findings arrive as pad 0, twice 0, pad 1, twice 1, pad 2 and so on, so the message
        // has to gather each kind itself while keeping the order within it.
        done.findings.push_back(
            {FindingKind::UndrilledPadWithHole, 0, 0, "pad " + std::to_string(i), 0});
        if (i < 2)
            done.findings.push_back(
                {FindingKind::DrilledTwice, 0, 0, "twice " + std::to_string(i), 0});
    }
    const QString text = completionMessage(done);
    // Cuts off the paths above the warnings, so that only the grouped part is compared.
    const QString warnings = text.mid(text.indexOf("\n\nWarnings:"));
    // Three findings of a kind are listed and the rest counted: 232 pads leave 232 - 3 = 229 more.
    // The two double holes fit, so they get no such line. The kind met first comes first.
    EXPECT_EQ(warnings,
              "\n\nWarnings:\n"
              "232 pads have a hole size but are not on layer 13, so they are not drilled:\n"
              "    pad 0\n    pad 1\n    pad 2\n    ... and 229 more\n"
              "2 holes are drilled again where another is drilled:\n"
              "    twice 0\n    twice 1\n\n"
              "The drill map lists them all; the drill report holds them too when Drill > Also "
              "write drill report is ticked.")
        << text.toStdString();

    // With a .drr among the added paths, the closing sentence names that report instead of telling
    // how to get one.
    done.addedPaths.push_back("/b/b.drr");
    EXPECT_TRUE(completionMessage(done).endsWith("\n\nThe drill report /b/b.drr holds them all."))
        << completionMessage(done).toStdString();
}

// What the set's settling left alone beside the board is told, as it
// stands, without added outputs too.
TEST_F(DrillMenuTest, TheBoxNamesTheHiddenFilesLeftAlone) {
    // addedPaths stays empty, so the message has neither the "Also written" part nor a "No
    // warnings" line.
    ConversionWithOutputs done;
    done.conversion.paths.FinPath = "/b<h1>/b.fin";
    done.conversion.warnings = {"/b<h1>/.k.vesk-set: names \"../x\", which is not one of this "
                                "board's outputs; left alone"};
    // The <h1> in the directory name comes through unchanged: the message is composed as plain
    // text, and markup in a path is neither dropped nor escaped.
    EXPECT_EQ(completionMessage(done),
              "/b<h1>/b.fin\n created ok \n\nWarning: /b<h1>/.k.vesk-set: names \"../x\", which "
              "is not one of this board's outputs; left alone");
}

TEST_F(DrillMenuTest, WashTakesOnlyTheDrillFilesThisToolWrote) {
    Veskform &form = startAtBoards();
    form.drillMenu()->AlsoWriteExcellon()->trigger();
    form.drillMenu()->AlsoWriteReport()->trigger();
    convert(form);
    // This file has the same first line and comment form as the tool's own and differs in the
    // program named, so the extension or M48 alone must not be enough to take it.
    writeFile(boards("kicad.drl"), "M48\r\n; DRILL file {KiCad 7.0.1} kicad.kicad_pcb\r\n");
    writeFile(boards("other.drr"), "Drill report of another program\r\n");
    // This one does carry the tool's mark but lies in a subdirectory, whose name also ends in
    // .pcb. A wash must not reach into it.
    writeFile(boards("sub.pcb/inner.drl"), "M48\r\n; DRILL file {vesk-drill 1.0.0} inner.pcb\r\n");
    // Emptied here so that the last check sees only boxes raised by the wash.
    m_boxes.shown.clear();
    // The refresh is what sets off the wash; the files it takes are recorded by the scripted
    // deleter.
    form.refresh_file_list()->click();
    EXPECT_TRUE(m_scriptedDeleter.deletedFiles.contains(boards("fab.drl")));
    EXPECT_TRUE(m_scriptedDeleter.deletedFiles.contains(boards("fab.drr")));
    EXPECT_FALSE(m_scriptedDeleter.deletedFiles.contains(boards("kicad.drl")));
    EXPECT_FALSE(m_scriptedDeleter.deletedFiles.contains(boards("other.drr")));
    // The total also covers inner.drl, which has no check of its own: two deletions are exactly
    // fab.drl and fab.drr.
    EXPECT_EQ(m_scriptedDeleter.deletedFiles.size(), 2);
    EXPECT_TRUE(m_boxes.shown.empty());
}

} // namespace
} // namespace vesk::testing
