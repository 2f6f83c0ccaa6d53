// The drill map from the main window: the Drill menu's "Show drill map"
// (Ctrl+M) and the completion box's offer, one window per board.
#include "tests/support/drillmapfixture.h"
#include "ui/drillmapview.h"
#include "ui/drillmapwindow.h"
#include "ui/drillmapwindows.h"
#include "ui/drillmenu.h"
#include "veskformfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace vesk::testing {
namespace {

// Writes the fixture board before a test starts the form, so that fix.pcb is already there when
// the form lists the folder.
class DrillMapMenu : public VeskformTest {
protected:
    DrillMapMenu() { writeFile(at("driveB/boards/fix.pcb"), FixtureBoardText); }
};

TEST_F(DrillMapMenu, ShowsTheSelectedBoardsMapOnceAndRaisesItAgain) {
    Veskform &form = startAtBoards();
    QAction *show = form.drillMenu()->ShowDrillMap();
    EXPECT_EQ(show->text(), "Show drill map");
    EXPECT_EQ(show->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    clickFile(*form.File1(), "fix.pcb");
    show->trigger();
    DrillMapWindow *map = form.drillMaps()->window(boards("fix.pcb"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->windowTitle(), "Drill map - fix.pcb");
    EXPECT_EQ(map->legend()->topLevelItemCount(), 5);
    // Triggered again while the map is open: the same window must come back. Counting the form's
    // children also catches a second window that the lookup by path would not show.
    show->trigger();
    EXPECT_EQ(form.drillMaps()->window(boards("fix.pcb")), map);
    EXPECT_EQ(form.findChildren<DrillMapWindow *>().size(), 1);
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(DrillMapMenu, CtrlMOpensTheMap) {
    Veskform &form = startAtBoards();
    form.show();
    // Shortcuts work only in the active window, so the form is shown and made active before the
    // key goes to the file list.
    QApplication::setActiveWindow(&form);
    clickFile(*form.File1(), "fix.pcb");
    QTest::keyClick(form.File1(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_NE(form.drillMaps()->window(boards("fix.pcb")), nullptr);
}

TEST_F(DrillMapMenu, ABoardThatCannotBeReadShowsItsErrorAsTheButtonDoes) {
    Veskform &form = startAtBoards();
    clickFile(*form.File1(), "a.pcb"); // a header and nothing more
    form.drillMenu()->ShowDrillMap()->trigger();
    // The boxes are recorded in order: index 0 comes from the menu and index 1 from this button.
    QTest::mouseClick(form.CreateNCDrillFile(), Qt::LeftButton);
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    // The same file and reason; the line may differ while the reader of the
    // holes and the conversion count a board's last line each their own way.
    const auto reason = [](QString text) {
        // Cuts the line number out, so that "a.pcb:3: reason" becomes "a.pcb: reason" and the two
        // messages can be compared as a whole.
        return text.replace(QRegularExpression(":[0-9]+: "), ": ");
    };
    EXPECT_TRUE(m_boxes.shown[0].text.startsWith(boards("a.pcb") + ':'))
        << m_boxes.shown[0].text.toStdString();
    EXPECT_EQ(reason(m_boxes.shown[0].text), reason(m_boxes.shown[1].text));
    EXPECT_EQ(m_boxes.shown[0].title, "Create NC Drill File");
    EXPECT_EQ(m_boxes.shown[0].icon, MessageIcon::Critical);
    EXPECT_EQ(m_boxes.shown[0].parent, &form);
    EXPECT_EQ(form.drillMaps()->window(boards("a.pcb")), nullptr);
}

TEST_F(DrillMapMenu, TheCompletionBoxOffersTheMap) {
    Veskform &form = startAtBoards();
    clickFile(*form.File1(), "fix.pcb");
    QTest::mouseClick(form.CreateNCDrillFile(), Qt::LeftButton);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].offered, "Show drill map");
    EXPECT_TRUE(m_boxes.shown[0].text.endsWith(" created ok "));
    // The box offered the map but the offer was not taken, so no window may be open. The second
    // conversion, with takeOffer set, is what opens it.
    EXPECT_EQ(form.drillMaps()->window(boards("fix.pcb")), nullptr); // declined

    m_boxes.takeOffer = true;
    QTest::mouseClick(form.CreateNCDrillFile(), Qt::LeftButton);
    DrillMapWindow *map = form.drillMaps()->window(boards("fix.pcb"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
}

// The fixture board with its pad J1-2 moved and renamed, and one via more.
const char *ChangedBoardText = "PCB FILE 4\r\n"
                               "CP\r\n1000 1000 60 60 1 28 1 13\r\nU1-1\r\n"
                               "CP\r\n1100 1000 60 60 1 28 1 13\r\nU1-2\r\n"
                               "CP\r\n1200 1000 80 80 1 40 1 13\r\nJ1-1\r\n"
                               "CV\r\n1500 1500 40 20\r\n"
                               "CV\r\n2000 1200\r\n"
                               "CP\r\n1700 1600 80 80 1 40 1 13\r\nJ9-9\r\n"
                               "CV\r\n500 1800 40 20\r\n"
                               "CV\r\n600 1800 40 20\r\n"
                               "CT\r\n400 800 2200 2000 4 8 1\r\n"
                               "ENDPCB\r\n";

// What the map names at a place of the board.
QString namedAt(DrillMapWindow &map, QPointF board) {
    // Hovers the place as a user would, then asks the map to describe the hole found. Where there
    // is none the hovered index is -1, which must not reach describeHole, so an empty string is
    // returned; its endsWith is false for any pad name.
    DrillMapView *view = map.view();
    const QPointF at = view->toPixel(board);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    return view->hoveredHole() < 0 ? QString() : map.describeHole(view->hoveredHole());
}

// After the board changes, the map shows the board as it is now: when it is
// asked for again, and when a conversion has just read the board, whether
// or not the box's offer is taken.
TEST_F(DrillMapMenu, AMapShownAgainAfterTheBoardChangedShowsTheNewHoles) {
    Veskform &form = startAtBoards();
    clickFile(*form.File1(), "fix.pcb");
    QAction *show = form.drillMenu()->ShowDrillMap();
    show->trigger();
    DrillMapWindow *map = form.drillMaps()->window(boards("fix.pcb"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(namedAt(*map, {1300, 1600}).endsWith("pad J1-2"));

    // Each step writes a board that differs from the one before, starting from the fixture, so a
    // map that was not refreshed fails at that step. The steps cover the menu, a conversion with
    // the offer taken and one with it declined.
    const struct {
        const char *board;
        bool convert;
        bool takeOffer;
    } changes[] = {
        {ChangedBoardText, false, false},
        {FixtureBoardText, true, true},
        {ChangedBoardText, true, false},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.convert ? "after a conversion" : "asked again");
        // The file is changed while its map stays open; what follows must make that window read it
        // again.
        writeFile(boards("fix.pcb"), change.board);
        m_boxes.takeOffer = change.takeOffer;
        if (change.convert)
            form.CreateNCDrillFile()->click();
        else
            show->trigger();
        ASSERT_EQ(form.drillMaps()->window(boards("fix.pcb")), map); // the same window
        // Compares pointers, not texts. That works because the table holds the very pointers of
        // the two constants.
        const bool changed = change.board == ChangedBoardText;
        // The changed board has four pads and four vias. The added via has a 20 mil hole, so the
        // first legend row, the smallest tool, goes from 2 holes to 3.
        EXPECT_EQ(map->board().holes.size(), changed ? 8u : 7u);
        EXPECT_EQ(map->legend()->topLevelItem(0)->text(3), changed ? "3" : "2");
        // The old place must lose its pad and the new one gain it, so a map that merely added the
        // new holes would fail.
        EXPECT_EQ(namedAt(*map, {1300, 1600}).endsWith("pad J1-2"), !changed);
        EXPECT_EQ(namedAt(*map, {1700, 1600}).endsWith("pad J9-9"), changed);
    }
    EXPECT_EQ(form.findChildren<DrillMapWindow *>().size(), 1);
}

TEST_F(DrillMapMenu, AMapWhoseBoardCanNoLongerBeReadClosesAndSaysWhy) {
    Veskform &form = startAtBoards();
    clickFile(*form.File1(), "fix.pcb");
    form.drillMenu()->ShowDrillMap()->trigger();
    // A QPointer turns null when its window is deleted, so it can be tested at the end, where a
    // plain pointer would dangle.
    QPointer<DrillMapWindow> map = form.drillMaps()->window(boards("fix.pcb"));
    ASSERT_FALSE(map.isNull());
    // Replaces the board with one that cannot be read while its map is open; asking for the map
    // again then reports the error and closes the window.
    writeFile(boards("fix.pcb"), "PCB FILE 4\r\nCV\r\n1 2\r\n");
    form.drillMenu()->ShowDrillMap()->trigger();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.startsWith(boards("fix.pcb")))
        << m_boxes.shown[0].text.toStdString();
    QApplication::processEvents(); // a closed window goes at the next turn
    // Outside a running event loop processEvents does not deliver deferred deletes, so they are
    // sent by hand; without this the window could still exist at the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(map.isNull());
}

TEST_F(DrillMapMenu, TheMapShowsTheShortestPathWhenTheDrillMenuChoosesIt) {
    Veskform &form = startAtBoards();
    clickFile(*form.File1(), "fix.pcb");
    // Chosen before the map is opened. The new window has to take the setting over and tick its
    // own box, with no click in the map.
    form.drillMenu()->ShortestPath()->trigger();
    form.drillMenu()->ShowDrillMap()->trigger();
    DrillMapWindow *map = form.drillMaps()->window(boards("fix.pcb"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->pathBox()->isChecked());
    EXPECT_TRUE(map->view()->drillingPathShown());
    EXPECT_TRUE(map->travel()->text().startsWith("travel ")) << map->travel()->text().toStdString();
}

TEST_F(DrillMapMenu, ShowDrillMapIsOfferedOnlyWhileABoardIsSelected) {
    Veskform &form = startAtBoards();
    QAction *show = form.drillMenu()->ShowDrillMap();
    // Nothing is selected at the start, so there is no board to show.
    EXPECT_FALSE(show->isEnabled());
    clickFile(*form.File1(), "fix.pcb");
    EXPECT_TRUE(show->isEnabled());
    form.refresh_file_list()->click(); // the list is read again, nothing selected
    EXPECT_FALSE(show->isEnabled());
    form.show();
    QApplication::setActiveWindow(&form);
    // The form is shown and active, as in the test of Ctrl+M above, so what stops the shortcut
    // here is the disabled action. Pressing it opens no window and shows no box.
    QTest::keyClick(form.File1(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(form.findChildren<DrillMapWindow *>().isEmpty());
    EXPECT_TRUE(m_boxes.shown.empty());
}

} // namespace
} // namespace vesk::testing
