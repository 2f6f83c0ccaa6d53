// The Fab menu: its items and their remembered choices, the board window it
// opens (Ctrl+B, and the completion box's offer), and the fab packages of
// every board in the list, with a Cancel that leaves every board whole.
#include "conversion/addedoutputs.h"
#include "settings/fabchoices.h"
#include "tests/support/drillmapfixture.h"
#include "ui/boardwindow.h"
#include "ui/boardwindows.h"
#include "ui/drillmapwindows.h"
#include "ui/drillmenu.h"
#include "ui/fabbatch.h"
#include "ui/fabmenu.h"
#include "ui/fabwiring.h"
#include "veskformfixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>

namespace vesk::testing {
namespace {

// Gives each test three complete boards beside those the form fixture already puts in the
// directory.
class FabMenuTest : public VeskformTest {
protected:
    FabMenuTest() {
        // All three have the same text, so outputs that do not name their board can be compared
        // byte for byte.
        for (const char *name : {"fix.pcb", "good.pcb", "last.pcb"})
            writeFile(boards(name), FixtureBoardText);
    }
    // A file that cannot be opened reads as "(none)", which no saved set of choices looks like.
    QByteArray fabFile() const {
        QFile file(at("settings/VeskHandlerFab.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
};

TEST_F(FabMenuTest, ItsChoicesAreRememberedInTheirOwnFile) {
    Veskform &form = startAtBoards();
    FabMenu &menu = *form.fabMenu();
    EXPECT_EQ(menu.title(), "F&ab");
    EXPECT_EQ(fabFile(), "(none)");
    const FabChoices defaults;
    EXPECT_EQ(menu.choices(), defaults);
    for (QAction *item : {menu.AlsoWriteGerber(), menu.AlsoWriteFabPackage(), menu.OpenVias()})
        EXPECT_TRUE(item->isCheckable());
    menu.AlsoWriteGerber()->trigger();
    // The mask expansion is saved along with the first choice made, even while it still has its
    // default of 4.
    EXPECT_EQ(fabFile(), "gerber mask=4\r\n");
    // The asker takes the place of the input dialog, which would otherwise wait for a user. It
    // receives the current value and returns the new one, or nothing when cancelled.
    menu.setMaskExpansionAsker([](QWidget *, double current) {
        EXPECT_EQ(current, 4);
        return std::optional<double>(3.5);
    });
    menu.MaskExpansion()->trigger();
    EXPECT_EQ(menu.MaskExpansion()->text(), "&Mask expansion (3.5 mil)...");
    menu.OpenVias()->trigger();
    menu.AlsoWriteFabPackage()->trigger();
    // The words have a fixed order, not that of the clicks: openvias was ticked before fab but
    // stands after it.
    EXPECT_EQ(fabFile(), "gerber fab openvias mask=3.5\r\n");
    // A cancelled question changes nothing.
    menu.setMaskExpansionAsker([](QWidget *, double) { return std::nullopt; });
    menu.MaskExpansion()->trigger();
    EXPECT_EQ(fabFile(), "gerber fab openvias mask=3.5\r\n");

    // Read back by the next window.
    m_form.reset();
    Veskform &again = start();
    // The values are gerber, fab package, mask expansion and open vias, in that order.
    EXPECT_EQ(again.fabMenu()->choices(), (FabChoices{true, true, 3.5, true}));
}

// The menu's choices reach the engine as its own options.
TEST_F(FabMenuTest, TheChoicesBecomeTheEnginesOutputs) {
    const AddedOutputs none = withFabChoices({}, {});
    EXPECT_FALSE(none.any());
    const AddedOutputs package = withFabChoices({}, {false, true, 2.5, true});
    EXPECT_TRUE(package.fab);
    EXPECT_FALSE(package.gerber);
    EXPECT_TRUE(package.gerberOptions.openVias);
    // The menu keeps the expansion as a double and the engine as a Mil. Comparing with the value
    // parsed from "2.5" shows that the conversion loses nothing.
    EXPECT_EQ(package.gerberOptions.maskExpansion, Mil::fromText("2.5").value());
    const AddedOutputs layers = withFabChoices({}, {true, false, 4, false});
    EXPECT_TRUE(layers.gerber && !layers.fab && !layers.gerberOptions.openVias);
}

TEST_F(FabMenuTest, CtrlBShowsTheSelectedBoardOnceAndOnlyWithABoard) {
    Veskform &form = startAtBoards();
    form.show();
    // Qt fires a window's shortcuts only while that window is active, so the key press below
    // depends on this.
    QApplication::setActiveWindow(&form);
    QAction *show = form.fabMenu()->ShowBoard();
    EXPECT_EQ(show->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_FALSE(show->isEnabled());
    clickFile(*form.File1(), "fix.pcb");
    EXPECT_TRUE(show->isEnabled());
    // The key goes to the file list, where the focus is after a selection, and must still reach
    // the menu's shortcut.
    QTest::keyClick(form.File1(), Qt::Key_B, Qt::ControlModifier);
    BoardWindow *board = form.boardWindows()->window(boards("fix.pcb"));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->windowTitle(), "Board - fix.pcb");
    // Asking again for a board already shown must bring back its window and not add a second one.
    show->trigger();
    EXPECT_EQ(form.findChildren<BoardWindow *>().size(), 1);
}

TEST_F(FabMenuTest, TheCompletionBoxOffersTheBoard) {
    Veskform &form = startAtBoards();
    clickFile(*form.File1(), "fix.pcb");
    m_boxes.takeOffer = true;
    // Offers are counted from 0, so 1 takes "Show board". The last check makes sure that the drill
    // map was not opened as well.
    m_boxes.chosenOffer = 1;
    form.CreateNCDrillFile()->click();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].offers, (QStringList{"Show drill map", "Show board"}));
    EXPECT_NE(form.boardWindows()->window(boards("fix.pcb")), nullptr);
    EXPECT_EQ(form.drillMaps()->window(boards("fix.pcb")), nullptr);
}

TEST_F(FabMenuTest, EveryBoardOfTheListConvertedWithASummary) {
    Veskform &form = startAtBoards();
    form.drillMenu()->AlsoWriteExcellon()->trigger();
    form.fabMenu()->FabPackagesOfEveryBoard()->trigger();
    FabBatch *batch = form.fabBatch();
    ASSERT_NE(batch, nullptr);
    ASSERT_NE(batch->progress(), nullptr);
    EXPECT_EQ(batch->progress()->windowModality(), Qt::ApplicationModal);
    // The batch already exists when the spy is attached, so the test relies on ended coming later
    // from the event loop and not from within the trigger.
    QSignalSpy ended(batch, &FabBatch::ended);
    ASSERT_TRUE(ended.wait(20000));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    const QString summary = m_boxes.shown[0].text;
    // a.pcb, b.pcb and C.PCB end before ENDPCB: failed, with the reason.
    EXPECT_TRUE(summary.startsWith("3 of 6 boards written.")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("a.pcb: ")) << summary.toStdString();
    // The .drl files show that the batch follows the choices of the Drill menu, and last.fin that
    // the failed boards did not stop it.
    for (const char *name : {"fix.drl", "good.drl", "last.drl", "last.fin"})
        EXPECT_TRUE(QFileInfo::exists(boards(name))) << name;
    // The form must let go of a finished batch. The batch pointer taken above is not used after
    // this point.
    EXPECT_EQ(form.fabBatch(), nullptr);
}

TEST_F(FabMenuTest, CancelFinishesTheBoardInHandAndStartsNoOther) {
    FileTable files;
    testing::RecordingMessageBoxes boxes;
    QWidget owner;
    const std::string directory = boards().toStdString();
    // Declared before the converter, which captures it by reference and so sees the batch assigned
    // further down. The converter must not run before that assignment.
    FabBatch *batch = nullptr;
    BatchConverter convert = [&](const std::string &board) -> Result<std::vector<std::string>> {
        AddedOutputs added;
        added.excellon = true;
        added.report = true;
        // The user cancels while the second board is being converted.
        if (board == "good.pcb")
            added.betweenReadings = [&] {
                // This runs in the middle of converting good.pcb, so the cancel arrives with the
                // board half done. It must take effect only once that board is finished.
                batch->cancel();
            };
        Result<ConversionWithOutputs> done =
            convertBoardWithOutputs(files, directory, board, added);
        // A failed conversion is passed on as the board's error; a successful one is reduced to
        // the paths it added.
        if (!done)
            return done.error();
        return done.value().addedPaths;
    };
    batch = new FabBatch({"fix.pcb", "good.pcb", "last.pcb"}, convert, boxes, &owner);
    QSignalSpy ended(batch, &FabBatch::ended);
    batch->start();
    ASSERT_TRUE(ended.wait(20000));
    // One outcome each for fix.pcb and good.pcb; last.pcb was never started and has none.
    ASSERT_EQ(batch->outcomes().size(), 2u);
    EXPECT_TRUE(batch->outcomes()[1].ok);
    // The board in hand is whole: all of its files, the point files the same
    // as the first board's (the added ones name their board).
    for (const char *extension : {"txt", "srt", "fin", "drl", "drr"}) {
        QFile first(boards(QString("fix.") + extension));
        QFile second(boards(QString("good.") + extension));
        ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly))
            << extension;
        // The .drl and .drr files are only required to exist, because their contents differ by the
        // board's name.
        if (QByteArray("txt srt fin").contains(extension)) {
            EXPECT_EQ(first.readAll(), second.readAll()) << extension;
        }
        EXPECT_FALSE(QFileInfo::exists(boards(QString("last.") + extension))) << extension;
    }
    // One box sums up the whole batch: two of three written leaves 3 - 2 = 1 cancelled.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("2 of 3 boards written.\nCancelled: 1 boards"))
        << boxes.shown[0].text.toStdString();
}

} // namespace
} // namespace vesk::testing
