/*
 * Shows a board scene on a map widget and finds the object under a pixel. The scene is shared and
 * constant, while the shown layers, the side, the hovered object and the mark belong to the view.
 * The widget, the detached painter and renderImage all draw through BoardPainter. The hover box
 * and the mark are drawn in an overlay, so changing them asks only for update(), not for a new
 * map. A mouse move runs from hoverAt through hitAt to setHovered, which signals only a real
 * change.
 */
#include "ui/boardview.h"

#include "board/boardmodel.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

namespace {

// Reach around the cursor in screen pixels. hitAt divides it by the scale, so at 0.1 pixels per
// mil it covers 30 mil.
constexpr double HoverPixels = 3;

double segmentDistance(QPointF p, const BoardScene::Segment &s) {
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    // This is the squared length, as the projection needs it. A segment of zero length keeps t at
    // 0 and is measured as a point.
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((p.x() - s.x1) * dx + (p.y() - s.y1) * dy) / length : 0;
    // Beyond an end, the distance is to that end: for (0, 0) to (100, 0) and p at (130, 40), t
    // falls from 1.3 to 1 and the distance is 50.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x() - (s.x1 + t * dx), p.y() - (s.y1 + t * dy));
}

// The distance from p to the drawn part of an arc, or -1 off its quarters.
double arcDistance(QPointF p, const BoardScene::Arc &arc) {
    const double dx = p.x() - arc.x, dy = p.y() - arc.y;
    double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
    if (angle < 0)
        angle += 360;
    // A tiny negative angle can round to exactly 360 when shifted, which would give quarter 4; min
    // keeps it at 3.
    const int quarter = std::min(3, int(angle / 90));
    if ((arc.quadrants >> quarter & 1) == 0)
        return -1;
    return std::abs(std::hypot(dx, dy) - arc.radius);
}

// Only round pads with equal sides are tested as circles. Other pads are tested by their box, so
// their rounded corners count as inside.
bool inPad(QPointF p, const BoardScene::Pad &pad, double tolerance) {
    const double dx = std::abs(p.x() - pad.x), dy = std::abs(p.y() - pad.y);
    if (pad.shape == BoardScene::Shape::Round && pad.xSize == pad.ySize)
        return std::hypot(dx, dy) <= pad.xSize / 2 + tolerance;
    return dx <= pad.xSize / 2 + tolerance && dy <= pad.ySize / 2 + tolerance;
}

} // namespace

BoardView::BoardView(QWidget *parent) : MapView(parent) {
    // An empty board until one is given.
    setScene(nullptr, false);
}

void BoardView::setScene(std::shared_ptr<const BoardScene> scene, bool keepView) {
    // m_scene must not stay null: mapBounds, paintMap and hitAt use it unchecked.
    if (!scene) {
        auto empty = std::make_shared<BoardScene>();
        empty->board = {0, 0, 1000, 1000};
        empty->view = {-50, -50, 1050, 1050};
        scene = std::move(empty);
    }
    m_scene = std::move(scene);
    // Both belong to the old scene: the mark is a place on it and the hovered hit an index into
    // it.
    m_mark.reset();
    setHovered(std::nullopt);
    contentReplaced(keepView);
}

void BoardView::setLayerVisible(BoardLayerId layer, bool visible) {
    if (m_shown.shown(layer) == visible)
        return;
    m_shown.layers[std::size_t(layer)] = visible;
    // An object on a layer just hidden must not stay hovered; hiding another layer leaves the
    // hover alone.
    if (m_hovered && m_hovered->layer == layer && !visible)
        setHovered(std::nullopt);
    mapChanged();
}

void BoardView::setBottomSide(bool bottom) {
    if (m_shown.bottom == bottom)
        return;
    // Set before setMirrored, so that a repaint it causes already uses the new drawing order.
    m_shown.bottom = bottom;
    setHovered(std::nullopt);
    setMirrored(bottom);
}

void BoardView::setMark(std::optional<QPointF> board) {
    m_mark = board;
    update();
}

std::optional<BoardHit> BoardView::hitAt(QPointF pixel) const {
    const QPointF p = toBoard(pixel);
    const double tolerance = HoverPixels / scale();
    const QRectF near(p.x() - tolerance, p.y() - tolerance, 2 * tolerance, 2 * tolerance);
    std::vector<BoardLayerId> order = boardDrawOrder(m_shown.bottom);
    // The layer drawn last lies on top, so it is tried first, and the first layer with a hit ends
    // the search.
    std::reverse(order.begin(), order.end());
    for (const BoardLayerId id : order) {
        // Holes and mask openings belong to their pads, named there.
        if (!m_shown.shown(id) || id == BoardLayerId::PlatedHoles ||
            id == BoardLayerId::NonPlatedHoles || id == BoardLayerId::TopMask ||
            id == BoardLayerId::BottomMask)
            continue;
        const BoardScene::Layer &layer = m_scene->layer(id);
        std::optional<SourceRef> best;
        double bestDistance = 0;
        QRectF bestBounds;
        const auto consider = [&](SourceRef source, double distance, QRectF bounds) {
            // Strictly less, so of two equally near objects the first one considered stays.
            if (!best || distance < bestDistance) {
                best = source;
                bestDistance = distance;
                bestBounds = bounds;
            }
        };
        layer.padBuckets.forEachIn(near, [&](std::uint32_t i) {
            const BoardScene::Pad &pad = layer.pads[i];
            if (inPad(p, pad, tolerance))
                consider(
                    pad.source, std::hypot(p.x() - pad.x, p.y() - pad.y),
                    QRectF(pad.x - pad.xSize / 2, pad.y - pad.ySize / 2, pad.xSize, pad.ySize));
        });
        // A pad wins over the tracks, arcs and texts of its layer, even when one of those is
        // nearer by distance.
        if (!best) {
            layer.segmentBuckets.forEachIn(near, [&](std::uint32_t i) {
                const BoardScene::Segment &s = layer.segments[i];
                const double distance = segmentDistance(p, s);
                if (distance <= s.width / 2 + tolerance)
                    consider(s.source, distance,
                             QRectF(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2))
                                 .normalized()
                                 .adjusted(-s.width / 2, -s.width / 2, s.width / 2, s.width / 2));
            });
            layer.arcBuckets.forEachIn(near, [&](std::uint32_t i) {
                const BoardScene::Arc &arc = layer.arcs[i];
                const double distance = arcDistance(p, arc);
                if (distance >= 0 && distance <= arc.width / 2 + tolerance)
                    consider(arc.source, distance,
                             QRectF(arc.x - arc.radius, arc.y - arc.radius, 2 * arc.radius,
                                    2 * arc.radius));
            });
            layer.textBuckets.forEachIn(near, [&](std::uint32_t i) {
                const BoardScene::Text &text = layer.texts[i];
                // A text has no distance of its own and ranks at twice the tolerance, 6 pixels. It
                // loses to a track or arc whose centre line is nearer than that, but wins over a
                // wide track whose centre line is further away.
                if (boardTextBounds(text).contains(p))
                    consider(text.source, tolerance * 2, boardTextBounds(text));
            });
        }
        if (best)
            return BoardHit{*best, id, bestBounds};
    }
    return std::nullopt;
}

void BoardView::setHovered(std::optional<BoardHit> hit) {
    // Hits are compared by source and layer, so moving about within one object signals nothing.
    if (hit == m_hovered)
        return;
    m_hovered = hit;
    update();
    emit hoveredChanged();
}

void BoardView::hoverAt(QPointF pixel) {
    setHovered(hitAt(pixel));
}

void BoardView::hoverLeft() {
    setHovered(std::nullopt);
}

QImage BoardView::renderImage(const BoardScene &scene, const BoardShown &shown,
                              const MapFrame &frame, const std::atomic<bool> *cancel) {
    QImage image(frame.size.toSize(), QImage::Format_RGB32);
    // An empty size or a lack of memory gives a null image, which cannot be painted on.
    if (image.isNull())
        return image;
    QPainter painter(&image);
    // A cancelled call can return a partly drawn image, so the caller must look at the flag before
    // using it.
    BoardPainter::paint(painter, scene, shown, frame, cancel);
    return image;
}

void BoardView::paintMap(QPainter &painter, const MapFrame &frame) {
    BoardPainter::paint(painter, *m_scene, m_shown, frame);
}

// The captured pointer keeps the scene alive while the painter runs, even if setScene replaces it
// meanwhile.
DetachedMapPainter BoardView::detachedPainter() const {
    // The scene is never changed once made; the choices are copied.
    return [scene = m_scene, shown = m_shown](QPainter &painter, const MapFrame &frame,
                                              const std::atomic<bool> &cancel) {
        BoardPainter::paint(painter, *scene, shown, frame, &cancel);
    };
}

void BoardView::paintOverlay(QPainter &painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (m_hovered) {
        // The hovered object's bounds, ringed in white.
        const QRectF box = m_hovered->bounds;
        // Flipping y, and x when mirrored, can swap the corners on screen; normalized() makes
        // width and height positive again.
        const QRectF pixels =
            QRectF(toPixel(box.topLeft()), toPixel(box.bottomRight())).normalized();
        painter.setPen(QPen(Qt::white, 1.5, Qt::DashLine));
        painter.drawRect(pixels.adjusted(-3, -3, 3, 3));
    }
    if (m_mark) {
        painter.setPen(QPen(QColor(0xFF, 0x30, 0x30), 2.5));
        // The radius is in pixels, so the ring stays the same size at any zoom.
        painter.drawEllipse(toPixel(*m_mark), 12, 12);
    }
}

} // namespace vesk
