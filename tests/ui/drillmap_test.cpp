/*
 * Opens a drill map window over a small fixture board and judges it by what comes out: pixels
 * grabbed from the view, texts of the legend, warnings and info line, and the files that exports
 * write. The fixture's board and plan feed the window and are also the yardstick, so a test that
 * changes them hands them over again through setSource before it checks. Recording message boxes
 * and a scripted save dialog take the place of modal dialogs, so an export runs through without a
 * user. The last tests go through DrillMapWindows, first with a loader that logs its calls, then
 * with real board files.
 */
#include "fab/drillmaplayout.h"
#include "fab/drillmapsvg.h"
#include "recordingmessageboxes.h"
#include "scriptedfilesavedialog.h"
#include "tests/support/drillmapfixture.h"
#include "ui/drillmapview.h"
#include "ui/drillmapwindow.h"
#include "ui/drillmapwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vesk {
namespace {

QColor colourOf(const MapColour &colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// The members have default initialisers, which run before the constructor's body, so board, plan,
// boxes and dialog are ready when the window is built from them. Tests name holes by their index
// in board.holes: 0 and 1 are 28 mil, 2 and 5 are 40 mil, 3 is 20 mil and 4 has no usable size.
class DrillMap : public ::testing::Test {
protected:
    DrillMap() {
        window = std::make_unique<DrillMapWindow>(
            board, plan, "/boards/fixture.pcb",
            [this](const BoardDrill &drill) {
                // Counts how often the window asks for a shortest plan, so that a test can tell a
                // kept plan from one planned again.
                ++shortestPlans;
                return testing::fixturePlan(drill, DrillOrder::Shortest);
            },
            messageBoxes, saveDialog);
        window->resize(1000, 700);
        window->show();
        // Lets the show and resize take effect before a test maps board places to pixels, since
        // fit and toPixel depend on the size the view ends up with.
        QApplication::processEvents();
        view = window->view();
    }

    // Widget coordinates are used as they are to index this picture. That holds at a device pixel
    // ratio of 1; at 2 the grabbed picture would have twice the pixels each way.
    QImage picture() const { return view->grab().toImage(); }
    QPoint pixelOf(std::size_t hole) const {
        return view->toPixel({board.holes[hole].xMil, board.holes[hole].yMil}).toPoint();
    }
    // The tool index of each sized hole.
    int toolOf(std::size_t hole) const {
        // Searches the tools of the fixture's own plan, not the window's, so plan must match what
        // the window was last given.
        for (std::size_t t = 0; t < plan.tools.size(); ++t)
            for (const std::size_t index : plan.tools[t].holes)
                if (index == hole)
                    return int(t);
        // In no tool's list, as with hole 4, which has no usable size. Callers must test for -1
        // before they cast the result to an unsigned index.
        return -1;
    }
    // Every sized hole of a shown tool has its tool's colour at its centre,
    // an unsized one is black, and the map is background far from them all.
    // With some holes out of view, those in view.
    void expectHolesDrawn(const QImage &image, bool everyHoleInView = true) const {
        // Counts the holes really compared, because with everyHoleInView false the loop may skip
        // some and could otherwise pass without a check.
        int inView = 0;
        for (std::size_t i = 0; i < board.holes.size(); ++i) {
            const QPoint at = pixelOf(i);
            if (!everyHoleInView && !image.rect().contains(at))
                continue;
            // A failed ASSERT leaves just this helper; the calling test goes on.
            ASSERT_TRUE(image.rect().contains(at)) << "hole " << i;
            ++inView;
            const int tool = toolOf(i);
            // The test for -1 comes first, so the casts below see valid tool indexes. An unsized
            // hole is expected to be black whatever its legend row says, so this helper suits only
            // pictures in which that row is ticked.
            const QColor expected = tool < 0 ? colourOf(UnsizedColour)
                                    : view->toolVisible(std::size_t(tool))
                                        ? colourOf(toolColour(std::size_t(tool)))
                                        : colourOf(MapBackground);
            EXPECT_EQ(image.pixelColor(at), expected)
                << "hole " << i << " at " << at.x() << "," << at.y() << " scale " << view->scale();
        }
        // At least three holes must have been compared.
        EXPECT_GT(inView, 2);
        // Lies inside the board, and its nearest hole, number 4 at (2000, 1200), is about 360 mils
        // away. When zoomed in the place may be out of view, and then the check is skipped.
        const QPoint farAway = view->toPixel({1800, 900}).toPoint();
        if (image.rect().contains(farAway)) {
            EXPECT_EQ(image.pixelColor(farAway), colourOf(MapBackground));
        }
    }

    // Clicks an export button and, when that starts a PNG drawing off the
    // window's thread, waits for it to end.
    void clickExport(QPushButton *button) {
        // The spy must exist before the click, or an end signalled early would go unseen.
        QSignalSpy ended(window.get(), &DrillMapWindow::pngExportEnded);
        button->click();
        // An SVG export, a refused PNG or a cancelled dialog leaves no progress box, and waiting
        // then would just run into the timeout. A progress box still there right after the click
        // means the end is yet to come, so wait() does not miss it.
        if (window->exportProgress() != nullptr) {
            ASSERT_TRUE(ended.wait());
        }
    }

    // Sends the event straight to the view and returns once it is handled, so the hover state can
    // be read on the next line. No real cursor is moved, and the event reports no button as held.
    void moveMouseTo(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }

    // board and plan come before window because the plan is made from the board and the window
    // from both.
    BoardDrill board = testing::fixtureBoard();
    DrillPlan plan = testing::fixturePlan(board);
    testing::RecordingMessageBoxes messageBoxes;
    int shortestPlans = 0;
    testing::ScriptedFileSaveDialog saveDialog;
    // Declared after the boxes and the dialog it was given, so it is destroyed before them.
    std::unique_ptr<DrillMapWindow> window;
    // Belongs to the window and dangles once the window is reset.
    DrillMapView *view = nullptr;
};

TEST_F(DrillMap, EveryHoleIsDrawnInItsToolsColourAtEveryZoom) {
    expectHolesDrawn(picture());
    // Far out the holes are dots; far in, each is drawn on its own.
    const struct {
        double factor;
        std::size_t centreOn;
    } zooms[] = {{0.2, 0}, {3, 0}, {40, 2}, {40, 3}};
    // Each pass starts from fit(), since zoomAt multiplies the present scale: without it the
    // factor 40 after 0.2 and 3 would end at 24 times the fitted scale.
    for (const auto &zoom : zooms) {
        view->fit();
        const auto &hole = board.holes[zoom.centreOn];
        view->centreOn({hole.xMil, hole.yMil});
        // Zooming around the middle of the widget keeps the hole just centred in place, so it is
        // still in view at 40 times.
        view->zoomAt(QPointF(view->width() / 2.0, view->height() / 2.0), zoom.factor);
        const QImage image = picture();
        // Worked out after the zoom, because toPixel follows the view's present scale and
        // position.
        const QPoint at = pixelOf(zoom.centreOn);
        EXPECT_EQ(image.pixelColor(at), colourOf(toolColour(std::size_t(toolOf(zoom.centreOn)))))
            << "zoom " << zoom.factor;
    }
}

TEST_F(DrillMap, HomeFitsTheWholeBoardAfterZoomAndPan) {
    // Zoomed in 30 times around hole 0 and then panned, the view must have lost hole 6, or the
    // Home key would have nothing to bring back.
    view->zoomAt(pixelOf(0), 30);
    view->panBy({-400, 250});
    EXPECT_FALSE(view->rect().contains(pixelOf(6)));
    QTest::keyClick(view, Qt::Key_Home);
    // The same layout computation gives the rectangle that the fitted view has to show, so the
    // expected corners need no fixed numbers.
    const DrillMapLayout layout = layOutDrillMap(board);
    EXPECT_TRUE(
        view->rect().contains(view->toPixel({layout.view.minX, layout.view.minY}).toPoint()));
    // Board y grows upwards and pixel y downwards, so this is the top right corner. It may fall on
    // the widget's far edge, which QRect does not contain: a width of 600 has columns 0 to 599.
    // One pixel left and down brings it inside.
    EXPECT_TRUE(view->rect().contains(
        (view->toPixel({layout.view.maxX, layout.view.maxY}) - QPointF(1, -1)).toPoint()));
    expectHolesDrawn(picture());
}

TEST_F(DrillMap, TheWheelZoomsAroundTheCursorAndADragPans) {
    const QPointF cursor = view->toPixel({1200, 1000});
    const double before = view->scale();
    // An angle delta of 240 is two notches of a usual wheel, at 120 each; the check asks that both
    // together enlarge the map by more than half.
    QWheelEvent wheel(cursor, view->mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_GT(view->scale(), before * 1.5);
    // The board point under the cursor must stay there, to within rounding of doubles, however far
    // the wheel zoomed.
    EXPECT_LT((view->toPixel({1200, 1000}) - cursor).manhattanLength(), 1e-6);

    const QPoint hole = pixelOf(2);
    // The mouse works in whole pixels, so the pixel of hole 2 is rounded. The offset keeps the
    // difference from the exact place; without it the last check could be out by up to half a
    // pixel against a tolerance of 1e-6.
    const QPointF offset = view->toPixel({1200, 1000}) - QPointF(hole);

    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, hole);
    QTest::mouseMove(view, hole + QPoint(30, 20));
    // Still inside the drag. Both moves are measured from the press, so the map ends 60 right and
    // 40 down, not at the sum of the two moves.
    moveMouseTo(hole + QPoint(60, 40));
    expectHolesDrawn(picture(), false); // while dragging, from the picture of the whole map
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, hole + QPoint(60, 40));
    expectHolesDrawn(picture(), false);
    EXPECT_LT(
        (view->toPixel({1200, 1000}) - offset - QPointF(hole + QPoint(60, 40))).manhattanLength(),
        1e-6);
}

TEST_F(DrillMap, HoveringAHoleNamesItsPlaceSizeKindAndPad) {
    // Millimetres are mils times 0.0254 to three places, so 28 mil is 0.7112 and shows as 0.711.
    // Hole 4 also has a finding at its place, so its text has a second line with the finding's
    // message.
    const struct {
        std::size_t hole;
        QString shows;
    } cases[] = {
        {5, "x 1300, y 1600 mil   hole 40.0 mil (1.016 mm)   pad J1-2"},
        {3, "x 1500, y 1500 mil   hole 20.0 mil (0.508 mm)   via"},
        {4, "x 2000, y 1200 mil   no usable hole size   via\n"
            "hole without a usable size at 2000, 1200"},
        {1, "x 1100, y 1000 mil   hole 28.0 mil (0.711 mm)   pad U1-2"},
    };
    for (const auto &c : cases) {
        // One pixel beside the centre, so the hover need not hit the exact middle.
        moveMouseTo(pixelOf(c.hole) + QPoint(1, 0));
        EXPECT_EQ(view->hoveredHole(), int(c.hole));
        EXPECT_EQ(window->holeInfo()->text(), c.shows);
    }
    moveMouseTo(view->toPixel({1800, 900}).toPoint());
    // -1 stands for no hole under the mouse, as holes count from 0.
    EXPECT_EQ(view->hoveredHole(), -1);
    // Away from every hole the line tells again what the mouse does.
    EXPECT_EQ(window->holeInfo()->text(), DrillMapWindow::hint());
}

TEST_F(DrillMap, ALegendRowHidesAndShowsItsTool) {
    QTreeWidget *legend = window->legend();
    ASSERT_EQ(legend->topLevelItemCount(), 5); // three tools, the unsized holes, the warnings
    // The first legend rows follow the tools' order, so row 1 is tool index 1, although its name
    // counts from one and reads T02. Its last column is the number of holes, here 0 and 1.
    const QTreeWidgetItem *row = legend->topLevelItem(1);
    EXPECT_EQ((QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}),
              (QStringList{"T02", "28.0", "0.711", "2"}));
    legend->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(view->toolVisible(1));
    expectHolesDrawn(picture()); // the T02 holes show the background
    moveMouseTo(pixelOf(0));
    // A hidden tool's holes cannot be hovered either, so the mouse never names something that is
    // not drawn.
    EXPECT_EQ(view->hoveredHole(), -1);

    legend->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
    // Checked by itself, because expectHolesDrawn wants black at an unsized hole. Both rows are
    // ticked again before that helper runs next.
    EXPECT_EQ(picture().pixelColor(pixelOf(4)), colourOf(MapBackground));
    legend->topLevelItem(1)->setCheckState(0, Qt::Checked);
    legend->topLevelItem(3)->setCheckState(0, Qt::Checked);
    expectHolesDrawn(picture());
}

TEST_F(DrillMap, AClickOnAWarningCentresTheMapOnItAndMarksIt) {
    // Moves the view close to hole 0 first, so that the warning's place has to be brought to the
    // middle by the click.
    view->zoomAt(pixelOf(0), 10);
    QTreeWidget *warnings = window->warnings();
    ASSERT_EQ(warnings->topLevelItemCount(), 1);
    QTreeWidgetItem *kind = warnings->topLevelItem(0);
    EXPECT_EQ(kind->text(0), "1 drilled hole has no usable size, so it is left out of the "
                             "Excellon file");
    ASSERT_EQ(kind->childCount(), 1);
    QTreeWidgetItem *finding = kind->child(0);
    EXPECT_EQ(finding->text(0), "hole without a usable size at 2000, 1200");
    EXPECT_EQ(view->markedFinding(), -1);
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // tree widget around it.
    QTest::mouseClick(warnings->viewport(), Qt::LeftButton, Qt::NoModifier,
                      warnings->visualItemRect(finding).center());
    const QPointF centre = view->toPixel({2000, 1200});
    EXPECT_NEAR(centre.x(), view->width() / 2.0, 1);
    EXPECT_NEAR(centre.y(), view->height() / 2.0, 1);
    // The mark is an index into the plan's findings; 0 is the fixture's finding about its unsized
    // hole.
    EXPECT_EQ(view->markedFinding(), 0);
    // The mark stands out around the place.
    const QImage image = picture();
    // Looks for one strongly red pixel in a square of 61 by 61 around the place and stops at the
    // first, so neither the shape nor the exact shade of the mark is fixed here.
    bool marked = false;
    for (int dx = -30; dx <= 30 && !marked; ++dx)
        for (int dy = -30; dy <= 30 && !marked; ++dy) {
            const QColor pixel = image.pixelColor(centre.toPoint() + QPoint(dx, dy));
            marked = pixel.red() > 150 && pixel.green() < 60 && pixel.blue() < 60;
        }
    EXPECT_TRUE(marked);
}

TEST_F(DrillMap, TheCheckBoxDrawsTheShortestPathPlannedOnce) {
    // Holes 5 and 2 are the 40 mil ones, drilled with tool index 2, so the path between them is a
    // straight line in that tool's colour through this middle point.
    const QPoint middle = ((pixelOf(5) + pixelOf(2)) / 2);
    const auto hasToolColour = [&](const QImage &image) {
        // A thin line may pass just beside the rounded middle, so the eight pixels around it count
        // too.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixelColor(middle + QPoint(dx, dy)) == colourOf(toolColour(2)))
                    return true;
        return false;
    };
    // Shows that the colour is absent without the path; otherwise finding it later would prove
    // nothing.
    EXPECT_FALSE(hasToolColour(picture()));
    window->pathBox()->setChecked(true);
    EXPECT_TRUE(view->drillingPathShown());
    EXPECT_TRUE(hasToolColour(picture()));
    window->pathBox()->setChecked(false);
    window->pathBox()->setChecked(true);
    // Ticked twice but planned once: the window keeps the first shortest plan.
    EXPECT_EQ(shortestPlans, 1);
    expectHolesDrawn(picture());
}

TEST_F(DrillMap, ExportsTheSvgOfTheEngineAndAPngAtTheChosenResolution) {
    QTemporaryDir dir;
    saveDialog.answer = dir.filePath("map.svg");
    window->exportSvgButton()->click();
    ASSERT_EQ(saveDialog.asked.size(), 1u);
    EXPECT_EQ(saveDialog.asked[0].parent, window.get());
    // The suggestion is the board's own path with its ending changed to that of the export.
    EXPECT_EQ(saveDialog.asked[0].suggested, "/boards/fixture.svg");
    EXPECT_EQ(saveDialog.asked[0].filter, "SVG (*.svg)");
    QFile svg(saveDialog.answer);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    // The file must equal the engine's text byte for byte, so the window may add nothing of its
    // own on the way to the disk.
    EXPECT_EQ(svg.readAll().toStdString(), drillMapSvg(board, plan));

    saveDialog.answer = dir.filePath("map.png");
    window->pngResolution()->setValue(100);
    clickExport(window->exportPngButton());
    QImage png(saveDialog.answer);
    ASSERT_FALSE(png.isNull());
    const MapRect shown = layOutDrillMap(board).view;
    // An inch is 1000 mils, so 100 pixels per inch make 0.1 pixel per mil. A part of a pixel is
    // rounded up: 2001 mils would need 201 pixels.
    EXPECT_EQ(png.width(), int(std::ceil(shown.width() * 0.1)));
    EXPECT_EQ(png.height(), int(std::ceil(shown.height() * 0.1)));
    // PNG stores whole dots per metre. 100 per inch is 3937.008 per metre, kept as 3937, which
    // comes back as 99.9998, hence the tolerance.
    EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, 100, 0.5);
    for (const std::size_t hole : {2u, 5u}) { // the largest holes, 2 pixels across
        // Maps a board place to the picture by hand: x from the left edge of the shown rectangle,
        // y down from its top edge, as board y grows upwards.
        const QPointF at((board.holes[hole].xMil - shown.minX) * 0.1,
                         (shown.maxY - board.holes[hole].yMil) * 0.1);
        EXPECT_EQ(png.pixelColor(at.toPoint()), colourOf(toolColour(2))) << hole;
    }
    EXPECT_TRUE(messageBoxes.shown.empty());
}

// A failed export is told, naming the file; a line break or control byte in
// the name is shown as an escape, so it cannot forge a line.
TEST_F(DrillMap, AFailedExportSaysWhyAndWritesNothing) {
    QTemporaryDir dir;
    // Each pair holds the folder's raw name and the form in which the message must show it.
    // Neither folder is created, so a file inside cannot be opened for writing.
    const std::pair<const char *, const char *> folders[] = {
        {"missing", "missing"},
        {"missing\n\x01", "missing\\x0a\\x01"},
    };
    const std::pair<const char *, QPushButton *> exports[] = {
        {"svg", window->exportSvgButton()},
        {"png", window->exportPngButton()},
    };
    for (const auto &[folder, shownAs] : folders) {
        for (const auto &[extension, button] : exports) {
            // Uses the escaped name, so a failure's trace stays on one line.
            SCOPED_TRACE(std::string(shownAs) + "/map." + extension);
            // Cleared for each of the four cases, so that the count of one box below belongs to
            // this export alone.
            messageBoxes.shown.clear();
            saveDialog.answer = dir.filePath(QString(folder) + "/map." + extension);
            clickExport(button);
            ASSERT_EQ(messageBoxes.shown.size(), 1u);
            const auto &shown = messageBoxes.shown[0];
            EXPECT_EQ(shown.title, "Drill Map");
            EXPECT_EQ(shown.icon, MessageIcon::Critical);
            EXPECT_TRUE(shown.text.contains(dir.filePath(QString(shownAs) + "/map." + extension)))
                << shown.text.toStdString();
            EXPECT_FALSE(shown.text.contains('\n') || shown.text.contains(QChar(1)))
                << shown.text.toStdString();
        }
    }
    // Looks at the whole directory, so a missing folder made on the way would fail the test as
    // well as a leftover file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    saveDialog.answer.clear(); // cancelled
    window->exportSvgButton()->click();
    // The one box is still that of the last failed export; the cancelled one added none.
    EXPECT_EQ(messageBoxes.shown.size(), 1u);
}

// A finding at a drilled pad and one at a pad that is not drilled, besides
// the fixture's unsized hole.
class DrillMapWarnings : public DrillMap {
protected:
    // The base constructor has already built the window from the plan without these findings, so
    // the changed plan is handed over again. The fixture's own finding keeps index 0, J1-2 gets 1
    // and X1 gets 2.
    DrillMapWarnings() {
        plan.findings.push_back({FindingKind::HoleAsLargeAsPad, 1300, 1600,
                                 "line 15: pad \"J1-2\" at (1300, 1600) has a 40 mil hole", 15});
        plan.findings.push_back({FindingKind::UndrilledPadWithHole, 800, 1000,
                                 "line 30: pad \"X1\" at (800, 1000) is not drilled", 30});
        window->setSource(board, plan);
        QApplication::processEvents();
    }
    // The pixels of the warnings' colour within a square around a place.
    int warningPixelsNear(QPointF place, int reach) const {
        // Counts dark pixels, with a grey value under 90, and does not know what drew them. A
        // black unsized hole would count as well, so the square must keep clear of hole 4. Pixels
        // outside the picture are left out.
        const QImage image = picture();
        const QPoint centre = view->toPixel(place).toPoint();
        int dark = 0;
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy) {
                const QPoint at = centre + QPoint(dx, dy);
                if (image.rect().contains(at) && qGray(image.pixel(at)) < 90)
                    ++dark;
            }
        return dark;
    }
    // Finds the row by its text, as its position depends on the number of tools. Returns null when
    // there is no such row, which the caller must check.
    QTreeWidgetItem *legendRow(const QString &name) const {
        for (int row = 0; row < window->legend()->topLevelItemCount(); ++row)
            if (window->legend()->topLevelItem(row)->text(0) == name)
                return window->legend()->topLevelItem(row);
        return nullptr;
    }
};

TEST_F(DrillMapWarnings, AreSmallAndUnderTheHolesAtEveryZoom) {
    for (const double zoom : {1.0, 4.0, 20.0}) {
        SCOPED_TRACE(zoom);
        view->fit();
        view->centreOn({1300, 1600});
        view->zoomAt(QPointF(view->width() / 2.0, view->height() / 2.0), zoom);
        // Half of the 40 mil hole in pixels; at a scale of 0.5 pixels per mil that is 10.
        const double radius = 20 * view->scale();
        // The hole lies over its warning, whose corners show beside it.
        const QImage image = picture();
        const QPoint hole = pixelOf(5);
        EXPECT_EQ(image.pixelColor(hole), colourOf(toolColour(2)));
        // Below 3 pixels the hole is too small for a second point that is surely inside it, so
        // just its centre is checked.
        if (radius >= 3) {
            EXPECT_EQ(image.pixelColor(hole + QPoint(int(radius * 0.6), 0)),
                      colourOf(toolColour(2)));
        }
        EXPECT_GT(warningPixelsNear({1300, 1600}, int(radius) + 4), 0);
        // The count does not grow from 5 to 12 pixels beyond the hole's edge, so the marker ends
        // within 5. With a radius of 10 the squares reach 15 and 22 pixels.
        EXPECT_EQ(warningPixelsNear({1300, 1600}, int(radius) + 12),
                  warningPixelsNear({1300, 1600}, int(radius) + 5));
        // Where no hole stands the marker is a few pixels across.
        view->centreOn({800, 1000});
        // The view was centred again without a new zoom, so the marker's size is tested at the
        // same scale. It has to fit within 5 pixels of its place at each of the three zooms.
        EXPECT_GT(warningPixelsNear({800, 1000}, 4), 0);
        EXPECT_EQ(warningPixelsNear({800, 1000}, 12), warningPixelsNear({800, 1000}, 5));
    }
}

TEST_F(DrillMapWarnings, ALegendRowAndEachKindsRowHideThem) {
    QTreeWidgetItem *row = legendRow("warnings");
    ASSERT_NE(row, nullptr);
    // The last column counts the findings: the fixture's one and the two added above.
    EXPECT_EQ(row->text(3), "3");
    row->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(view->warningsVisible());
    EXPECT_EQ(warningPixelsNear({800, 1000}, 8), 0);
    expectHolesDrawn(picture());
    row->setCheckState(0, Qt::Checked);
    EXPECT_GT(warningPixelsNear({800, 1000}, 8), 0);

    // Grouped as the completion box groups them, each kind with its tick.
    QTreeWidget *warnings = window->warnings();
    ASSERT_EQ(warnings->topLevelItemCount(), 3);
    QStringList kinds;
    for (int i = 0; i < warnings->topLevelItemCount(); ++i)
        kinds.append(warnings->topLevelItem(i)->text(0));
    // The order of the kinds is not that of the plan: the undrilled pad was added last and comes
    // first, while the unsized hole is first in the plan and comes last here.
    EXPECT_EQ(kinds,
              (QStringList{"1 pad has a hole size but is not on layer 13, so it is not drilled",
                           "1 pad has a hole as large as the pad or larger: likely an unplated "
                           "mounting hole",
                           "1 drilled hole has no usable size, so it is left out of the Excellon "
                           "file"}));
    warnings->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(view->findingKindVisible(FindingKind::UndrilledPadWithHole));
    EXPECT_EQ(warningPixelsNear({800, 1000}, 8), 0);
    // Only the unticked kind goes; the marker at J1-2 belongs to another kind and stays.
    EXPECT_GT(warningPixelsNear({1300, 1600}, 40), 0);
}

TEST_F(DrillMapWarnings, HoveringOneNamesIt) {
    moveMouseTo(view->toPixel({800, 1000}).toPoint() + QPoint(1, 1));
    // Pad X1 is not drilled, so no hole answers here and the finding itself supplies the text.
    EXPECT_EQ(view->hoveredHole(), -1);
    EXPECT_EQ(view->hoveredFinding(), 2);
    EXPECT_EQ(window->holeInfo()->text(), "line 30: pad \"X1\" at (800, 1000) is not drilled");
    EXPECT_EQ(view->toolTip().contains("X1"), true);
    moveMouseTo(view->toPixel({1800, 900}).toPoint());
    EXPECT_EQ(window->holeInfo()->text(), DrillMapWindow::hint());
    // Leaving the marker has to clear the tooltip as well as the info line, or the old warning
    // would pop up over empty board.
    EXPECT_TRUE(view->toolTip().isEmpty());
}

TEST_F(DrillMap, TheMapsKeysWorkWhereverTheFocusIsAndEscapeCloses) {
    // Keyboard focus is given only within the active window, so without this setFocus below would
    // have no effect at once.
    QApplication::setActiveWindow(window.get());
    const double fitted = view->scale();
    // The two trees matter most here: a Qt tree uses Home, plus and minus itself, to move to the
    // first row and to open and close one, yet the keys must reach the map.
    QWidget *focused[] = {window->legend(), window->warnings(), window->pathBox(),
                          window->exportSvgButton(), view};
    for (QWidget *widget : focused) {
        SCOPED_TRACE(widget->metaObject()->className());
        widget->setFocus();
        view->zoomAt(pixelOf(0), 3);
        QTest::keyClick(widget, Qt::Key_Home);
        EXPECT_DOUBLE_EQ(view->scale(), fitted);
        QTest::keyClick(widget, Qt::Key_Plus);
        EXPECT_GT(view->scale(), fitted * 1.2);
        // One minus undoes the plus before it; the second has to take the scale below the fitted
        // one.
        QTest::keyClick(widget, Qt::Key_Minus);
        QTest::keyClick(widget, Qt::Key_Minus);
        EXPECT_LT(view->scale(), fitted);
    }
    window->legend()->setFocus();
    QTest::keyClick(window->legend(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DrillMap, TheTravelFitsBesideTheMap) {
    // A window of its own, because its planner must report travel figures far longer than the
    // fixture's to strain the label's width.
    DrillMapWindow wide(
        board, plan, "/boards/fixture.pcb",
        [](const BoardDrill &drill) {
            DrillPlan shortest = testing::fixturePlan(drill, DrillOrder::Shortest);
            shortest.shortestTravelInch = 1017775.08;
            shortest.sortedTravelInch = 1017775.08;
            return shortest;
        },
        messageBoxes, saveDialog);
    for (const int width : {1000, 1270}) {
        wide.resize(width, 700);
        wide.show();
        wide.pathBox()->setChecked(true);
        QApplication::processEvents();
        QLabel *travel = wide.travel();
        EXPECT_EQ(travel->text(), "travel 1017775.08 in (sorted order 1017775.08 in)");
        // The label must be at least as high as its wrapped text needs at its present width, or
        // the last line would be cut off. The check after it keeps the right edge within the
        // parent.
        EXPECT_GE(travel->height(), travel->heightForWidth(travel->width())) << width;
        EXPECT_LE(travel->geometry().right(), travel->parentWidget()->width()) << width;
    }
}

TEST_F(DrillMapWarnings, LongWarningsWrapInTheirList) {
    QTreeWidget *warnings = window->warnings();
    for (const int width : {1000, 1400}) {
        window->resize(width, 700);
        QApplication::processEvents();
        QTreeWidgetItem *kind = warnings->topLevelItem(1); // the longest of the three
        const QRect row = warnings->visualItemRect(kind);
        const int textWidth = warnings->fontMetrics().horizontalAdvance(kind->text(0));
        EXPECT_LE(row.right(), warnings->viewport()->width()) << width;
        // A second line is required just when the text is wider than its row; at the larger window
        // width it may fit on one.
        if (textWidth > row.width()) {
            EXPECT_GE(row.height(), 2 * warnings->fontMetrics().lineSpacing()) << width;
        }
    }
}

TEST_F(DrillMap, AKindWithThousandsOfWarningsListsTheFirstAndMarksThemAll) {
    for (int i = 0; i < 2005; ++i)
        plan.findings.push_back({FindingKind::DrilledTwice, 1000, 1000, "again", 2});
    window->setSource(board, plan);
    QTreeWidgetItem *kind = window->warnings()->topLevelItem(0);
    EXPECT_EQ(kind->text(0), "2005 holes are drilled again where another is drilled");
    EXPECT_FALSE(kind->isExpanded());
    // The list stops at 2000 findings and adds one row for the rest: 2005 - 2000 = 5, told in the
    // child at index 2000.
    ASSERT_EQ(kind->childCount(), 2001);
    EXPECT_EQ(kind->child(2000)->text(0),
              "... and 5 more, each marked on the map and listed in the drill report");
    // The limit applies to the list alone. The scene has a marker for each of the 2005 and one for
    // the fixture's own finding.
    EXPECT_EQ(view->scene()->markers.size(), 2006u);
}

TEST_F(DrillMap, APngTooLargeIsRefusedBeforeAFileIsNamed) {
    board.extent.maxX = 100000; // 100 inches across
    window->setSource(board, plan);
    // 100 inches at 300 pixels per inch would need at least 30000 pixels across, well over the
    // limit of 16384 used below.
    window->pngResolution()->setValue(300);
    window->exportPngButton()->click();
    EXPECT_TRUE(saveDialog.asked.empty());
    ASSERT_EQ(messageBoxes.shown.size(), 1u);
    const MapRect shown = layOutDrillMap(board).view;
    // The shown width in inches divides the limit, rounded down. For exactly 100 inches that gives
    // 163: 16300 pixels fit, while 164 would need 16400.
    const int fits = int(std::floor(16384 / (shown.width() / 1000)));
    EXPECT_TRUE(messageBoxes.shown[0].text.endsWith(
        QString("The highest resolution that fits is %1 pixels per inch.").arg(fits)))
        << messageBoxes.shown[0].text.toStdString();
    EXPECT_EQ(window->exportProgress(), nullptr);

    // The resolution named in the message must itself work, so it is used as it stands for a real
    // export.
    window->pngResolution()->setValue(fits);
    QTemporaryDir dir;
    saveDialog.answer = dir.filePath("wide.png");
    clickExport(window->exportPngButton());
    EXPECT_EQ(QImage(saveDialog.answer).width(), int(std::ceil(shown.width() * fits / 1000)));
    // Still the box of the refusal; the export that succeeded shows none.
    EXPECT_EQ(messageBoxes.shown.size(), 1u);
}

TEST_F(DrillMap, APngExportRunsBesideTheWindowAndACancelWritesNothing) {
    QTemporaryDir dir;
    // The name holds something like a markup tag, which a label that guesses its text format could
    // take for a heading.
    saveDialog.answer = dir.filePath("<h1>map.png");
    QSignalSpy ended(window.get(), &DrillMapWindow::pngExportEnded);
    window->exportPngButton()->click();
    QProgressDialog *progress = window->exportProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    QLabel *label = progress->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Drawing <h1>map.png");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_FALSE(window->exportPngButton()->isEnabled()); // one export at a time
    QPushButton *cancel = progress->findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    // The end may already have been signalled while the cancel click was handled. wait() looks for
    // a further signal, so calling it then would time out.
    if (ended.isEmpty()) {
        ASSERT_TRUE(ended.wait());
    }
    EXPECT_EQ(window->exportProgress(), nullptr);
    EXPECT_TRUE(window->exportPngButton()->isEnabled());
    // Neither the chosen file nor a partial one may be left in the directory.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(messageBoxes.shown.empty());
    EXPECT_EQ(window->holeInfo()->text(), "PNG export cancelled; nothing was written");
}

TEST_F(DrillMap, AWindowClosedDuringAPngExportWritesNothing) {
    QTemporaryDir dir;
    saveDialog.answer = dir.filePath("map.png");
    window->exportPngButton()->click();
    ASSERT_NE(window->exportProgress(), nullptr);
    // Destroys the window while its PNG is still being drawn. From here on view dangles and must
    // not be used.
    window.reset();
    // Delivers what the ended drawing may have posted, so a late message box or file would show in
    // the checks below.
    QApplication::processEvents();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(messageBoxes.shown.empty());
}

TEST(DrillMapWindows, OneWindowPerBoardAndABoardThatFailsShowsItsError) {
    testing::RecordingMessageBoxes messageBoxes;
    testing::ScriptedFileSaveDialog saveDialog;
    QWidget owner;
    std::vector<std::string> loaded;
    DrillMapWindows windows(
        [&](const std::string &path) -> Result<DrillMapSource> {
            // Logs each call, so the test can see when a board is loaded and when an open window
            // is reused.
            loaded.push_back(path);
            if (path.ends_with("bad.pcb"))
                return Error{ErrorKind::BadBoard, path + ":3: a pad record ends early"};
            BoardDrill board = testing::fixtureBoard();
            DrillPlan plan = testing::fixturePlan(board);
            return DrillMapSource{std::move(board), std::move(plan)};
        },
        {}, messageBoxes, saveDialog, "Create NC Drill File", &owner);
    DrillMapWindow *first = windows.show("/b/one.pcb");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // The second call returns the open window, and the log checked below shows that it did not
    // load the board again.
    EXPECT_EQ(windows.show("/b/one.pcb"), first);
    DrillMapWindow *second = windows.show("/b/two.pcb");
    EXPECT_NE(second, first);
    EXPECT_EQ(windows.show("/b/bad.pcb"), nullptr);
    // Four calls of show, three loads. The failed board was tried too, but has no window.
    EXPECT_EQ(loaded, (std::vector<std::string>{"/b/one.pcb", "/b/two.pcb", "/b/bad.pcb"}));
    ASSERT_EQ(messageBoxes.shown.size(), 1u);
    EXPECT_EQ(messageBoxes.shown[0].text, "/b/bad.pcb:3: a pad record ends early");
    EXPECT_EQ(messageBoxes.shown[0].title, "Create NC Drill File");

    first->close(); // closing deletes it; showing the board again makes a new one
    QApplication::processEvents();
    EXPECT_EQ(windows.window("/b/one.pcb"), nullptr);
    EXPECT_NE(windows.show("/b/one.pcb"), nullptr);
    // The fourth load is that of the board whose window was closed; a closed map is not kept for
    // reuse.
    EXPECT_EQ(loaded.size(), 4u);
}

TEST(DrillMapWindows, TheMapOfABoardFileAndTheErrorOfABadOne) {
    testing::RecordingMessageBoxes messageBoxes;
    testing::ScriptedFileSaveDialog saveDialog;
    QWidget owner;
    QTemporaryDir dir;
    const QString good = dir.filePath("fixture.pcb");
    const QString bad = dir.filePath("bad.pcb");
    for (const auto &[path, text] : {std::pair{good, testing::FixtureBoardText},
                                     std::pair{bad, "PCB FILE 4\r\nCV\r\n1 2\r\n"}}) {
        // The file is local to the loop's body, so it is closed and its bytes are written out
        // before the windows read it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Here the program's own loader and planner are passed, so the test covers the way from a file
    // on disk to the map.
    DrillMapWindows windows(LoadDrillMap, PlanShortestDrilling, messageBoxes, saveDialog,
                            "Create NC Drill File", &owner);
    DrillMapWindow *map = windows.show(good);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->windowTitle(), "Drill map - fixture.pcb");
    EXPECT_EQ(map->legend()->topLevelItemCount(), 5);
    // Ticking the box makes the window call the planner on the board just read.
    map->pathBox()->setChecked(true);
    EXPECT_TRUE(map->view()->drillingPathShown());

    EXPECT_EQ(windows.show(bad), nullptr);
    ASSERT_EQ(messageBoxes.shown.size(), 1u);
    EXPECT_TRUE(messageBoxes.shown[0].text.contains(bad))
        << messageBoxes.shown[0].text.toStdString();
    EXPECT_EQ(messageBoxes.shown[0].parent, &owner);

    // A name holding a line break or a control byte is shown as escapes.
    const QString controls = dir.filePath("bad\n\x01.pcb");
    // Must succeed for the rest to mean anything: the bad board now has a raw line break and a
    // control byte in its name.
    ASSERT_TRUE(QFile::copy(bad, controls));
    EXPECT_EQ(windows.show(controls), nullptr);
    ASSERT_EQ(messageBoxes.shown.size(), 2u);
    const QString &text = messageBoxes.shown[1].text;
    // The line break shows as \x0a and the byte 1 as \x01, so the message stays on one line and
    // still names the file.
    EXPECT_TRUE(text.contains(dir.filePath("bad\\x0a\\x01.pcb"))) << text.toStdString();
    EXPECT_FALSE(text.contains('\n') || text.contains(QChar(1))) << text.toStdString();
}

} // namespace
} // namespace vesk
