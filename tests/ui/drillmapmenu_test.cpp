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
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace vesk::testing {
namespace {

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
    show->trigger();
    EXPECT_EQ(form.drillMaps()->window(boards("fix.pcb")), map);
    EXPECT_EQ(form.findChildren<DrillMapWindow *>().size(), 1);
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(DrillMapMenu, CtrlMOpensTheMap) {
    Veskform &form = startAtBoards();
    form.show();
    QApplication::setActiveWindow(&form);
    clickFile(*form.File1(), "fix.pcb");
    QTest::keyClick(form.File1(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_NE(form.drillMaps()->window(boards("fix.pcb")), nullptr);
}

TEST_F(DrillMapMenu, ABoardThatCannotBeReadShowsItsErrorAsTheButtonDoes) {
    Veskform &form = startAtBoards();
    clickFile(*form.File1(), "a.pcb"); // a header and nothing more
    form.drillMenu()->ShowDrillMap()->trigger();
    QTest::mouseClick(form.CreateNCDrillFile(), Qt::LeftButton);
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    // The same file and reason; the line may differ while the reader of the
    // holes and the conversion count a board's last line each their own way.
    const auto reason = [](QString text) {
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
    EXPECT_EQ(form.drillMaps()->window(boards("fix.pcb")), nullptr); // declined

    m_boxes.takeOffer = true;
    QTest::mouseClick(form.CreateNCDrillFile(), Qt::LeftButton);
    DrillMapWindow *map = form.drillMaps()->window(boards("fix.pcb"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
}

} // namespace
} // namespace vesk::testing
