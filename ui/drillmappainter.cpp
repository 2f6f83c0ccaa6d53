/*
 * Turns a drilled board and its plan into a DrillMapScene, then draws that scene at a given scale
 * and centre. make fills in the holes, sorts them into a grid and uses the grid to size the
 * warning markers. paint asks the same grid for the holes near the view and picks a cross, dot,
 * stamp or full circle for each shown one. Painting only reads the scene, but it changes the
 * painter's stamps, so one DrillMapPainter must not paint on two threads at once.
 */
#include "ui/drillmappainter.h"

#include <QColor>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QTransform>

namespace vesk {

namespace {

QColor qtColour(const MapColour &colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// A cosmetic pen keeps its width in pixels whatever the painter's transform, which the tool paths
// need as they are drawn under a scaling one.
QPen cosmeticPen(const QColor &colour, double width = 1) {
    QPen pen(colour, width);
    pen.setCosmetic(true);
    return pen;
}

// Circles smaller than this (in pixels) are drawn as dots, larger than
// StampLimit directly; between, from the tool's picture.
constexpr double DotLimit = 1.5;
constexpr double StampLimit = 48;
constexpr double CrossPixels = 4;
constexpr double SmallMarkerPixels = 3;
constexpr double MarkerBeyondHolePixels = 2.5;
// How often the drawing looks whether it is to stop.
constexpr std::size_t CancelEvery = 4096;

const QColor MarkedColour(0xD0, 0x00, 0x00);

// Sorts the holes into cells by counting: cellHoles lists hole indices cell after cell, and
// cellStart says where each cell's run begins.
void buildGrid(DrillMapScene &scene) {
    const MapRect &board = scene.layout.board;
    // Aims at about eight holes a cell on a square board: 800 holes give sqrt(100) = 10 cells
    // along the longer side, so a board of 4000 by 2000 mil gets 10 columns and 5 rows.
    const double cells = std::clamp(std::sqrt(double(scene.holes.size()) / 8), 1.0, 512.0);
    const double side = std::max(board.width(), board.height());
    scene.gridColumns = std::max(1, int(std::ceil(cells * board.width() / std::max(side, 1.0))));
    scene.gridRows = std::max(1, int(std::ceil(cells * board.height() / std::max(side, 1.0))));
    scene.cellWidth = std::max(board.width() / scene.gridColumns, 1e-9);
    scene.cellHeight = std::max(board.height() / scene.gridRows, 1e-9);
    const auto cellOf = [&](const QPointF &at) {
        // A hole exactly on the far edge divides out to gridColumns, one past the last column; the
        // clamp puts it in the last one.
        const int column =
            std::clamp(int((at.x() - board.minX) / scene.cellWidth), 0, scene.gridColumns - 1);
        const int row =
            std::clamp(int((at.y() - board.minY) / scene.cellHeight), 0, scene.gridRows - 1);
        return std::size_t(row) * std::size_t(scene.gridColumns) + std::size_t(column);
    };
    // Counts go in one place late, so the running sum turns them into starts: cells with 2, 0 and
    // 1 holes give 0, 2, 0, 1 and then 0, 2, 2, 3. The extra last entry lets cell c end at
    // cellStart[c + 1], the last cell included.
    scene.cellStart.assign(std::size_t(scene.gridColumns) * std::size_t(scene.gridRows) + 1, 0);
    for (const DrillMapScene::Hole &hole : scene.holes)
        ++scene.cellStart[cellOf(hole.at) + 1];
    for (std::size_t c = 1; c < scene.cellStart.size(); ++c)
        scene.cellStart[c] += scene.cellStart[c - 1];
    scene.cellHoles.assign(scene.holes.size(), 0);
    std::vector<std::uint32_t> next(scene.cellStart.begin(), scene.cellStart.end() - 1);
    for (std::size_t i = 0; i < scene.holes.size(); ++i)
        scene.cellHoles[next[cellOf(scene.holes[i].at)]++] = std::uint32_t(i);
}

} // namespace

std::shared_ptr<const DrillMapScene> DrillMapScene::make(const BoardDrill &board,
                                                         const DrillPlan &plan) {
    auto scene = std::make_shared<DrillMapScene>();
    scene->layout = layOutDrillMap(board);
    scene->holes.assign(board.holes.size(), Hole{});
    for (std::size_t i = 0; i < board.holes.size(); ++i)
        scene->holes[i].at = QPointF(board.holes[i].xMil, board.holes[i].yMil);
    scene->tools = plan.tools.size();
    for (std::size_t t = 0; t < plan.tools.size(); ++t) {
        const double radius = plan.tools[t].diameterMil / 2;
        scene->largestRadius = std::max(scene->largestRadius, radius);
        for (const std::size_t index : plan.tools[t].holes) {
            if (index >= scene->holes.size())
                continue;
            scene->holes[index].radius = static_cast<float>(radius);
            scene->holes[index].tool = static_cast<std::int32_t>(t);
        }
    }
    // The markers below search this grid and read the radii, so both must be in place first.
    buildGrid(*scene);
    // Each marker knows the largest hole at its place, to show from under it.
    scene->markers.reserve(plan.findings.size());
    for (const DrillFinding &finding : plan.findings) {
        Marker marker{QPointF(finding.xMil, finding.yMil), finding.kind, 0};
        // The tiny rectangle only picks the grid cells, both neighbours when the place is on a
        // border; the point comparison then drops the other holes of those cells.
        const QRectF place(marker.at - QPointF(1e-6, 1e-6), QSizeF(2e-6, 2e-6));
        scene->forEachHoleIn(place, [&](std::size_t i) {
            const Hole &hole = scene->holes[i];
            if (hole.at == marker.at)
                marker.holeRadius = std::max(marker.holeRadius, hole.radius);
        });
        scene->markers.push_back(marker);
    }
    return scene;
}

// A hole of radius 20 mil at scale 0.1 gives 2 + 2.5 = 4.5 pixels; at 0.01 the sum is 2.7 and the
// minimum of 3 applies.
double markerHalfPixels(const DrillMapScene::Marker &marker, double scale) {
    if (marker.holeRadius <= 0)
        return SmallMarkerPixels;
    return std::max(SmallMarkerPixels, marker.holeRadius * scale + MarkerBeyondHolePixels);
}

// Keeps one picture per tool and redraws it when the radius or the pixel ratio differs. A new
// Stamp has radius -1, which matches no real radius and so forces the first drawing. The reference
// holds only until the next call, as that may resize the vector or redraw the stamp.
const DrillMapPainter::Stamp &DrillMapPainter::stampFor(std::size_t tool, double radiusPixels,
                                                        qreal pixelRatio) {
    if (m_stamps.size() <= tool)
        m_stamps.resize(tool + 1);
    Stamp &stamp = m_stamps[tool];
    if (std::abs(stamp.radius - radiusPixels) < 1e-6 &&
        stamp.image.devicePixelRatio() == pixelRatio)
        return stamp;
    // A radius of 10 gives a side of 23, which leaves 1.5 pixels clear around the circle for the
    // smoothed edge.
    const int side = int(std::ceil(2 * radiusPixels)) + 3;
    stamp.image = QImage(QSize(side, side) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    stamp.image.setDevicePixelRatio(pixelRatio);
    stamp.image.fill(Qt::transparent);
    stamp.radius = radiusPixels;
    stamp.centre = QPointF(side / 2.0, side / 2.0);
    QPainter painter(&stamp.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(cosmeticPen(qtColour(HoleOutline)));
    painter.setBrush(qtColour(toolColour(tool)));
    painter.drawEllipse(stamp.centre, radiusPixels - 0.5, radiusPixels - 0.5);
    return stamp;
}

void DrillMapPainter::paint(QPainter &painter, const DrillMapScene &scene,
                            const DrillMapShown &shown, QSizeF size, double scale, QPointF centre,
                            const std::atomic<bool> *cancel) {
    // Board y grows upwards and pixel y downwards, hence the reversed sign. At scale 0.1 around
    // (1000, 1000) in an 800 by 600 view, board point (2000, 2000) lands on (500, 200).
    const auto toPixelAt = [&](QPointF board) {
        return QPointF((board.x() - centre.x()) * scale + size.width() / 2,
                       size.height() / 2 - (board.y() - centre.y()) * scale);
    };
    const auto cancelled = [&] {
        return cancel != nullptr && cancel->load();
    };
    painter.fillRect(QRectF(QPointF(0, 0), size), qtColour(MapBackground));

    const MapRect &board = scene.layout.board;
    painter.setPen(cosmeticPen(qtColour(BoardOutlineColour)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(toPixelAt({board.minX, board.maxY}), toPixelAt({board.maxX, board.minY})));

    // The part of the board in view, with room for the largest hole and marker.
    const double reachPixels =
        std::max(SmallMarkerPixels, MarkerBeyondHolePixels + scene.largestRadius * scale) + 2;
    // Dividing by scale turns pixels into mil, so scale must be above zero. The margin lets a hole
    // centred just outside the view still show its rim.
    const double reach = reachPixels / scale;
    const QRectF inView(centre.x() - size.width() / 2 / scale - reach,
                        centre.y() - size.height() / 2 / scale - reach,
                        size.width() / scale + 2 * reach, size.height() / scale + 2 * reach);

    // The warnings first, so that the holes lie over them; crisp, so that
    // small ones still show, and in one call, so that thousands draw fast.
    std::vector<QLineF> outlines;
    for (std::size_t m = 0; m < scene.markers.size(); ++m) {
        const DrillMapScene::Marker &marker = scene.markers[m];
        if (!shown.markerShown(marker) || !inView.contains(marker.at))
            continue;
        if (m % CancelEvery == 0 && cancelled())
            return;
        const QPointF at = toPixelAt(marker.at);
        const double half = markerHalfPixels(marker, scale);
        const QPointF top = at + QPointF(0, -half);
        const QPointF right = at + QPointF(half, 0);
        const QPointF bottom = at + QPointF(0, half);
        const QPointF left = at + QPointF(-half, 0);
        outlines.insert(outlines.end(), {QLineF(top, right), QLineF(right, bottom),
                                         QLineF(bottom, left), QLineF(left, top)});
    }
    painter.setPen(cosmeticPen(qtColour(WarningColour)));
    painter.drawLines(outlines.data(), int(outlines.size()));

    if (shown.paths) {
        painter.save();
        // The same mapping as toPixelAt written as a matrix, combined with the painter's own
        // transform, so whole polylines in mil can be handed over.
        painter.setTransform(QTransform(scale, 0, 0, -scale, size.width() / 2 - centre.x() * scale,
                                        size.height() / 2 + centre.y() * scale),
                             true);
        for (std::size_t t = 0; t < shown.paths->size(); ++t) {
            if (!shown.toolShown(t))
                continue;
            painter.setPen(cosmeticPen(qtColour(toolColour(t))));
            painter.drawPolyline((*shown.paths)[t]);
        }
        painter.restore();
    }

    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    // Dots and crosses are gathered during the visit and drawn after it, in one call per tool and
    // one for the crosses, so they lie over the circles.
    std::vector<std::vector<QPointF>> dots(scene.tools);
    std::vector<QLineF> crosses;
    std::size_t visited = 0;
    bool stopped = false;
    scene.forEachHoleIn(inView, [&](std::size_t i) {
        // forEachHoleIn cannot be ended from inside, so once cancelled the flag makes the
        // remaining visits return at once.
        if (stopped || (++visited % CancelEvery == 0 && cancelled())) {
            stopped = true;
            return;
        }
        const DrillMapScene::Hole &hole = scene.holes[i];
        if (!shown.holeShown(hole))
            return;
        const QPointF at = toPixelAt(hole.at);
        if (hole.tool < 0) {
            const double arm = std::max(CrossPixels, scene.layout.crossMil * scale);
            crosses.emplace_back(at + QPointF(-arm, -arm), at + QPointF(arm, arm));
            crosses.emplace_back(at + QPointF(-arm, arm), at + QPointF(arm, -arm));
            return;
        }
        const auto tool = std::size_t(hole.tool);
        // At radius 20 mil, scale 0.05 gives 1 pixel, a dot; 0.5 gives 10, a stamp; 3 gives 60, a
        // circle drawn directly.
        const double radius = hole.radius * scale;
        if (radius < DotLimit) {
            dots[tool].push_back(at);
        } else if (radius <= StampLimit) {
            const Stamp &stamp = stampFor(tool, radius, pixelRatio);
            painter.drawImage(QPointF(std::round(at.x() - stamp.centre.x()),
                                      std::round(at.y() - stamp.centre.y())),
                              stamp.image);
        } else {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(cosmeticPen(qtColour(HoleOutline)));
            painter.setBrush(qtColour(toolColour(tool)));
            painter.drawEllipse(at, radius, radius);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    });
    if (stopped)
        return;
    for (std::size_t t = 0; t < dots.size(); ++t) {
        if (dots[t].empty())
            continue;
        QPen pen(qtColour(toolColour(t)), 2);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawPoints(dots[t].data(), int(dots[t].size()));
    }
    painter.setPen(cosmeticPen(qtColour(UnsizedColour)));
    painter.drawLines(crosses.data(), int(crosses.size()));

    // The warning picked out in the list, over everything.
    if (shown.marked >= 0 && std::size_t(shown.marked) < scene.markers.size()) {
        // marked indexes the markers, which follow the order of the findings. shown.markerShown is
        // not asked here, so the picked warning appears even while its kind is hidden.
        const DrillMapScene::Marker &marker = scene.markers[std::size_t(shown.marked)];
        const QPointF at = toPixelAt(marker.at);
        const double half = markerHalfPixels(marker, scale) + 5;
        const QPointF diamond[] = {at + QPointF(0, -half), at + QPointF(half, 0),
                                   at + QPointF(0, half), at + QPointF(-half, 0)};
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(cosmeticPen(MarkedColour, 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(diamond, 4);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

} // namespace vesk
