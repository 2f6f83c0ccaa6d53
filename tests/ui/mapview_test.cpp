// The map view draws the map only when what is in view changes: a hover is
// drawn over what was drawn, a drag at fit moves it, and zoomed in the whole
// map is drawn off the window's thread while the drag moves what was in view.
#include "ui/mapview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace vesk {
namespace {

const QColor Square(0x20, 0xA0, 0x40);

// A map of one square from (400, 400) to (600, 600) mil, or filling the
// whole map, which counts how often it is drawn (whole or a band of it) on
// the window's thread and away from it.
class SquareMap : public MapView {
public:
    std::atomic<int> drawn = 0;
    std::atomic<int> drawnAway = 0;
    bool away = true;
    bool filled = false;
    void change() { mapChanged(); }

protected:
    MapRect mapBounds() const override { return {0, 0, 1000, 1000}; }
    void paintMap(QPainter &painter, const MapFrame &frame) override {
        ++drawn;
        paintSquare(painter, frame, filled);
    }
    DetachedMapPainter detachedPainter() const override {
        if (!away)
            return {};
        auto *here = const_cast<std::atomic<int> *>(&drawn);
        auto *there = const_cast<std::atomic<int> *>(&drawnAway);
        return [here, there, all = filled](QPainter &painter, const MapFrame &frame,
                                           const std::atomic<bool> &) {
            ++*(QThread::currentThread() == QCoreApplication::instance()->thread() ? here : there);
            paintSquare(painter, frame, all);
        };
    }
    QColor background() const override { return Qt::black; }

private:
    static void paintSquare(QPainter &painter, const MapFrame &frame, bool all) {
        painter.fillRect(QRectF(QPointF(0, 0), frame.size), Qt::black);
        const double from = all ? 0 : 400, to = all ? 1000 : 600;
        painter.fillRect(QRectF(frame.toPixel({from, to}), frame.toPixel({to, from})).normalized(),
                         Square);
    }
};

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(400, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.repaint();
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    // Drags by offset pixels from the middle, drawing each step; the
    // button is left pressed.
    void dragBy(QPointF offset) {
        const QPointF from(view.width() / 2.0, view.height() / 2.0);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            mouse(QEvent::MouseMove, from + offset * step / 4, Qt::LeftButton);
            view.repaint();
        }
    }
    // Whether the square is drawn at the board point, as the view now shows it.
    bool squareAt(QPointF board) {
        const QPoint pixel = view.toPixel(board).toPoint();
        return view.grab().toImage().pixelColor(pixel) == Square;
    }

    SquareMap view;
};

TEST_F(MapViewTest, AHoverIsDrawnOverWhatWasDrawn) {
    const int before = view.drawn + view.drawnAway;
    for (int i = 0; i < 3; ++i)
        view.repaint();
    EXPECT_EQ(view.drawn + view.drawnAway, before);
    EXPECT_TRUE(squareAt({500, 500}));
}

TEST_F(MapViewTest, ADragAtFitMovesWhatIsInViewAndDrawsNothing) {
    const int before = view.drawn;
    const int beforeAway = view.drawnAway;
    const QPointF middle = view.toPixel({500, 500});
    dragBy({80, 40});
    EXPECT_EQ(view.drawn, before);
    EXPECT_EQ(view.drawnAway, beforeAway);
    EXPECT_NEAR(view.toPixel({500, 500}).x(), middle.x() + 80, 1);
    EXPECT_TRUE(squareAt({420, 420}));
    EXPECT_TRUE(squareAt({580, 580}));
    mouse(QEvent::MouseButtonRelease, view.toPixel({500, 500}), Qt::NoButton);
    view.repaint();
    EXPECT_EQ(view.drawn, before); // where it ended, from the same picture
    EXPECT_TRUE(squareAt({500, 500}));
}

TEST_F(MapViewTest, ZoomedInTheWholeMapIsDrawnAwayWhileTheDragGoesOn) {
    view.zoomIn();
    view.zoomIn();
    view.repaint();
    const int before = view.drawn;
    const int beforeAway = view.drawnAway;
    QSignalSpy drawnAway(&view, &MapView::pictureDrawn);
    dragBy({120, 0});
    EXPECT_EQ(view.drawn, before); // the press and the frames draw nothing here
    ASSERT_TRUE(drawnAway.wait(20000));
    const int afterAway = view.drawnAway;
    EXPECT_GT(afterAway, beforeAway);
    view.repaint();
    EXPECT_TRUE(squareAt({500, 500}));
    EXPECT_TRUE(squareAt({410, 500}));
    mouse(QEvent::MouseButtonRelease, view.toPixel({500, 500}), Qt::NoButton);
    dragBy({-60, 30});
    mouse(QEvent::MouseButtonRelease, view.toPixel({500, 500}), Qt::NoButton);
    EXPECT_EQ(view.drawn, before); // the second drag moves the picture drawn away
    EXPECT_EQ(view.drawnAway, afterAway);
}

// Zoomed in so far that the whole map would be too large a picture, the part
// around the view is drawn away, and again when the drag passes its edge.
TEST_F(MapViewTest, ZoomedInFarThePartAroundTheViewIsDrawnAway) {
    view.filled = true;
    view.change();
    for (int i = 0; i < 10; ++i)
        view.zoomIn();
    view.centreOn({500, 500});
    view.repaint();
    const int before = view.drawn;
    const int beforeAway = view.drawnAway;
    QSignalSpy drawnAway(&view, &MapView::pictureDrawn);
    dragBy({120, 0});
    const QPointF uncovered = view.toBoard({60, 200}); // left of what was in view
    EXPECT_FALSE(squareAt(uncovered));
    ASSERT_TRUE(drawnAway.wait(20000));
    view.repaint();
    EXPECT_TRUE(squareAt(uncovered));
    const int firstAway = view.drawnAway;
    EXPECT_GT(firstAway, beforeAway);
    dragBy({-400, 0}); // past the part drawn
    const QPointF beyond = view.toBoard({380, 200});
    EXPECT_FALSE(squareAt(beyond));
    ASSERT_TRUE(drawnAway.wait(20000));
    view.repaint();
    EXPECT_TRUE(squareAt(beyond));
    mouse(QEvent::MouseButtonRelease, view.toPixel({500, 500}), Qt::NoButton);
    EXPECT_EQ(view.drawn, before);
    EXPECT_GT(view.drawnAway, firstAway);
}

TEST_F(MapViewTest, WithoutADetachedPainterTheWholeMapIsDrawnAtThePress) {
    view.away = false;
    view.zoomIn();
    view.zoomIn();
    view.repaint();
    const int before = view.drawn;
    dragBy({120, 0});
    EXPECT_EQ(view.drawn, before + 1);
    EXPECT_TRUE(squareAt({410, 500}));
}

TEST_F(MapViewTest, AChangedMapIsDrawnAgain) {
    // On this thread or another: the bands are shared out as threads come.
    const int before = view.drawn + view.drawnAway;
    view.change();
    view.repaint();
    EXPECT_GT(view.drawn + view.drawnAway, before);
}

} // namespace
} // namespace vesk
