/*
 * Checks the window's size, place, layout, fonts, captions and tab order on simulated screens.
 * Sizes are worked out in twips, 15 to a pixel, and controls are placed by factors of the outer
 * window size, which px() turns into the expected pixels. A test that needs another screen
 * replaces m_screen before start(), because the form is built and laid out there. Tests that
 * depend on the platform's frame or on a resize show the window and process events before they
 * measure.
 */
#include "ui/outerframe.h"
#include "veskformfixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace vesk::testing {
namespace {

// Pixels of a factor of the window's outer width or height, at 15 twips a pixel.
int px(float factor, int outerPixels) {
    // Rounds to the nearest pixel: of 512 pixels, 0.7 is 358.4 and gives 358; of 538 pixels, 0.1
    // is 53.8 and gives 54.
    return qRound(factor * static_cast<float>(outerPixels * 15) / 15.0F);
}

TEST_F(VeskformTest, WindowTakesHalfTheScreenWidthAndSevenTenthsItsHeightCentred) {
    // No settings are written, so the start-up also reports missing paths; that message goes to
    // m_boxes and does not matter here.
    Veskform &form = start();
    // 1024 x 768 pixels: 7680 x 8064 twips asked, 512 x 538 pixels taken.
    EXPECT_EQ(form.frameGeometry(), QRect(256, 115, 512, 538));
}

// Left, Top, Width and Height are the outer frame, title bar and border
// included, once the frame is known; the offscreen platform frames its
// windows too.
TEST_F(VeskformTest, TheOuterFrameKeepsItsPlaceOnceTheWindowIsFramed) {
    Veskform &form = start();
    // Taken before show(), so that a frame added later can be seen to move or grow nothing.
    const QRect before = form.frameGeometry();
    form.show();
    QCoreApplication::processEvents();
    const QMargins frame = frameMarginsOf(form);
    // With no margins the outer and the inner rectangle are the same, and the checks below would
    // prove nothing about the frame.
    if (frame.isNull())
        GTEST_SKIP() << "this platform puts no frame around its windows";
    EXPECT_EQ(form.frameGeometry(), before);
    EXPECT_EQ(form.frameGeometry(), QRect(256, 115, 512, 538));
    // The frame is taken out of the inner area, not added around it, so the outer size stays as
    // asked.
    EXPECT_EQ(form.geometry(), QRect(256, 115, 512, 538).marginsRemoved(frame));
    // The controls stay where the layout put them.
    EXPECT_EQ(form.Command1()->geometry(), QRect(px(0.7F, 512), 0, px(0.2F, 512), px(0.1F, 538)));
}

struct ScreenCase {
    int widthPixels;
    int heightPixels;
    // The point size expected of the controls that follow the screen.
    double fontStep;
};

void PrintTo(const ScreenCase &c, std::ostream *out) {
    *out << c.widthPixels << 'x' << c.heightPixels;
}

class WindowLayoutTest : public VeskformTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(WindowLayoutTest, ControlsFollowTheOuterSize) {
    m_screen = TestScreen({GetParam().widthPixels * 15.0F, GetParam().heightPixels * 15.0F});
    Veskform &form = start();
    // Measured from the form and not worked out from the screen, so this test checks the
    // proportions alone. Each edge is rounded by itself: at 538 pixels high, Command3 starts at
    // 236.72, so 237.
    const int w = form.frameGeometry().width();
    const int h = form.frameGeometry().height();

    EXPECT_EQ(form.Command1()->geometry(), QRect(px(0.7F, w), 0, px(0.2F, w), px(0.1F, h)));
    EXPECT_EQ(form.Command3()->geometry(),
              QRect(px(0.7F, w), px(0.44F, h), px(0.2F, w), px(0.1F, h)));
    EXPECT_EQ(form.Text2()->geometry(), QRect(0, px(0.7F, h), px(0.6F, w), px(0.065F, h)));
    EXPECT_EQ(form.File1()->geometry(), QRect(px(0.3F, w), 0, px(0.3F, w), px(0.57F, h)));
    EXPECT_EQ(form.Drive1()->pos(), QPoint(0, 0));
    EXPECT_EQ(form.Drive1()->width(), px(0.3F, w));

    for (QWidget *control : std::initializer_list<QWidget *>{
             form.Command1(), form.Command4(), form.Text1(), form.Text3(), form.Label1(),
             form.Label3(), form.Label4(), form.Drive1(), form.Dir1(), form.File1()})
        EXPECT_EQ(control->font().pointSizeF(), GetParam().fontStep)
            << control->objectName().toStdString();
    // Label2 keeps its size on every screen in the table, unlike the controls in the loop.
    EXPECT_EQ(form.Label2()->font().pointSizeF(), 9.75);
    EXPECT_EQ(form.Text1()->font().family(), "Verdana");

    // As designed on every screen: 240, 5640, 1815 x 375 twips.
    EXPECT_EQ(form.Label5()->geometry(), QRect(16, 376, 121, 25));
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowLayoutTest,
                         ::testing::Values(ScreenCase{1024, 768, 10}, ScreenCase{640, 480, 8},
                                           ScreenCase{1280, 1024, 14}, ScreenCase{500, 400, 6}));

TEST_F(VeskformTest, ResizingMovesNothing) {
    writeGoodSettings();
    Veskform &form = start();
    form.show();
    const QList<QWidget *> controls =
        form.centralWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Filled in the order of controls, so that the same index finds a control's old place after
    // the resize.
    QList<QRect> before;
    for (const QWidget *control : controls)
        before.append(control->geometry());
    form.resize(form.width() + 200, form.height() - 100);
    QCoreApplication::processEvents();
    for (qsizetype i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i]->geometry(), before[i]) << controls[i]->objectName().toStdString();
}

TEST_F(VeskformTest, CaptionsMenuAndTabOrder) {
    Veskform &form = start();
    EXPECT_EQ(form.windowTitle(), "Vesk File Handler");
    // "Set &Paths", then the Drill and the Fab menus
    ASSERT_EQ(form.menuBar()->actions().size(), 3);
    EXPECT_EQ(form.menuBar()->actions().front(), form.ConfigurePaths());
    EXPECT_EQ(form.ConfigurePaths()->text(), "Set &Paths");
    // A plain action in the menu bar, with no submenu to open.
    EXPECT_EQ(form.ConfigurePaths()->menu(), nullptr);
    EXPECT_EQ(form.CreateNCDrillFile()->text(), "create nc drill file");
    EXPECT_EQ(form.refresh_file_list()->text(), "Wash file list");
    EXPECT_EQ(form.Label4()->text(), "Best viewed at 1024x768");

    EXPECT_EQ(form.focusWidget(), form.Drive1());
    QStringList order;
    QWidget *at = form.Drive1();
    do {
        // The chain also holds widgets that are not controls of the form, which the parent check
        // drops. The form is never shown here, so isVisible() would be false for every control;
        // isHidden() tells only those hidden on their own account.
        if ((at->focusPolicy() & Qt::TabFocus) && at->parentWidget() == form.centralWidget() &&
            !at->isHidden())
            order.append(at->objectName());
        // The chain is a ring, so the walk ends when it is back at Drive1, which the do loop has
        // already listed.
        at = at->nextInFocusChain();
    } while (at != form.Drive1());
    EXPECT_EQ(order, (QStringList{"Drive1", "Dir1", "File1", "Command1", "Command2",
                                  "refresh_file_list", "Command3", "Command4", "Text1", "Text2",
                                  "CreateNCDrillFile", "Text3"}));
}

} // namespace
} // namespace vesk::testing
