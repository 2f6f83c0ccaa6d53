// The SVG map as a real renderer draws it: Debian's rsvg-convert.
#include "fab/drillmaplayout.h"
#include "fab/drillmapsvg.h"
#include "tests/support/drillmapfixture.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk {
namespace {

// Draws the map twice, without and with the drilling path, and expects the same colour at each
// hole's centre both times, so the path must not cover the holes.
TEST(DrillMapSvgRender, RsvgDrawsEachHoleInItsToolsColourOnTheBackground) {
    const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
    if (rsvg.isEmpty())
        GTEST_SKIP() << "rsvg-convert is not installed (scripts/setup installs librsvg2-bin)";
    const BoardDrill board = testing::fixtureBoard();
    const DrillPlan plan = testing::fixturePlan(board, DrillOrder::Shortest);
    QTemporaryDir dir;
    const QString svg = dir.filePath("fixture.svg");
    // Both passes reuse these two names, so the second overwrites the files of the first.
    const QString png = dir.filePath("fixture.png");
    for (const bool path : {false, true}) {
        ASSERT_TRUE(WriteDrillMapSvg(svg.toStdString(), board, plan, {.drillingPath = path}).ok());
        QProcess process;
        // With just the width given, rsvg-convert derives the height from the SVG's own
        // proportions, which the scale below relies on.
        process.start(rsvg, {"--width", "1600", "--output", png, svg});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QImage image(png);
        ASSERT_FALSE(image.isNull());

        // The picture spans the map's view and the legend beside it; a mil is
        // the same number of pixels across and down.
        const MapRect view = layOutDrillMap(board).view;
        // The height gives the scale because the width also takes in the legend. The lower bound
        // of 1 keeps an empty view from dividing by zero.
        const double scale = double(image.height()) / std::max(view.height(), 1.0);
        ASSERT_GT(image.width(), int(view.width() * scale));
        const auto pixel = [&](double x, double y) {
            // Board y grows upwards and image rows grow downwards, so maxY lands on row 0.
            return QPoint(int((x - view.minX) * scale), int((view.maxY - y) * scale));
        };
        for (std::size_t t = 0; t < plan.tools.size(); ++t) {
            const MapColour &colour = toolColour(t);
            for (const std::size_t index : plan.tools[t].holes) {
                const DrillHole &hole = board.holes[index];
                EXPECT_EQ(image.pixelColor(pixel(hole.xMil, hole.yMil)),
                          QColor(colour.red, colour.green, colour.blue))
                    << "hole " << index << " path " << path;
            }
        }
        const QColor cross = image.pixelColor(pixel(2000, 1200));
        // Limiting the brightest channel accepts any dark shade, so blending at the edge of a thin
        // line does not fail the test.
        EXPECT_LT(std::max({cross.red(), cross.green(), cross.blue()}), 100);
        for (const QPoint far : {pixel(1800, 900), pixel(700, 1200), pixel(450, 850)})
            EXPECT_EQ(image.pixelColor(far), QColor(Qt::white)) << far.x() << "," << far.y();
    }
}

} // namespace
} // namespace vesk
