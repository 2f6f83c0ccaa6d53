/*
 * Draws a board scene with QPainter, one layer at a time. The paint call hands each shown layer to
 * a single LayerDrawing, which finds the items near the view through the layer's buckets, turns
 * mil into pixels and sorts items by the size they come out at. Small ones gather in lists of
 * dots, thin lines and rectangles, and wider lines in LinesByWidth, so that they reach the painter
 * in batches; larger shapes are drawn one by one. A cancel flag is read between layers, between
 * batches and every few hundred items, so a drawing may end partly done.
 */
#include "ui/boardpainter.h"

#include "ui/boardtext.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Below this many pixels a shape is a dot, a line one pixel wide, a string
// the line it stands on.
constexpr double DotLimit = 1.5;
constexpr double ReadableText = 4;
constexpr double SmallShape = 5;
constexpr double NarrowLine = 6;
constexpr std::size_t CancelEvery = 256;

// Draws items in runs of a few thousand, so that a cancelled drawing stops
// soon; false once cancel is set.
constexpr std::size_t DrawRun = 512;
// Hands draw a pointer and a count for up to 512 items at a time: 1200 items make runs of 512, 512
// and 176. The flag is read before each run, so a run once begun is finished; a null cancel draws
// everything.
template <typename Item, typename Draw>
bool drawInRuns(const std::vector<Item> &items, const std::atomic<bool> *cancel, Draw draw) {
    for (std::size_t at = 0; at < items.size(); at += DrawRun) {
        if (cancel != nullptr && cancel->load())
            return false;
        draw(items.data() + at, int(std::min(DrawRun, items.size() - at)));
    }
    return true;
}

QPen thinPen(const QColor &colour) {
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    return pen;
}

QPen widePen(const QColor &colour, double width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// Lines of one pen width, gathered to be drawn in one call.
class LinesByWidth {
public:
    // Rounds the width to a quarter pixel so that nearly equal widths share a pen: 3.1 becomes 3.0
    // and 3.15 becomes 3.25. Quarters are exact in a double, which is why == works here.
    void add(double width, const QLineF &line) {
        const double key = std::round(width * 4) / 4;
        for (auto &[w, lines] : m_groups) {
            if (w == key) {
                lines.push_back(line);
                return;
            }
        }
        m_groups.push_back({key, {line}});
    }
    void draw(QPainter &painter, const QColor &colour, const std::atomic<bool> *cancel) {
        for (const auto &[width, lines] : m_groups) {
            // Narrow lines look the same without smoothing and square ends,
            // and draw many times faster.
            const bool narrow = width < NarrowLine;
            painter.setRenderHint(QPainter::Antialiasing, !narrow);
            QPen pen = widePen(colour, width);
            if (narrow)
                pen.setCapStyle(Qt::SquareCap);
            painter.setPen(pen);
            if (!drawInRuns(lines, cancel,
                            [&](const QLineF *run, int count) { painter.drawLines(run, count); }))
                break;
        }
        // Reached after a cancelled run too, as the loop is left by break: the arcs and pads that
        // follow expect smoothing on.
        painter.setRenderHint(QPainter::Antialiasing, true);
    }

private:
    std::vector<std::pair<double, std::vector<QLineF>>> m_groups;
};

// Serves all layers of one paint call. It holds references to the painter, scene and frame and
// must not outlive them.
class LayerDrawing {
public:
    LayerDrawing(QPainter &painter, const BoardScene &scene, const MapFrame &frame,
                 const std::atomic<bool> *cancel)
        : m_painter(painter), m_scene(scene), m_frame(frame), m_cancel(cancel),
          m_area(frame.boardArea(4)) {}

    // True once tick() has seen the flag. A batch cut short by drawInRuns does not set it, so
    // paint reads the flag as well.
    bool stopped() const { return m_stopped; }

    // Gathers tracks and strings, then paints wide lines, arcs, pads, thin lines and dots. The
    // dots have to come after drawArcs and drawPads, which add to them.
    void draw(const BoardScene::Layer &layer, const QColor &colour) {
        m_thin.clear();
        m_dots.clear();
        LinesByWidth wide;
        const double scale = m_frame.scale;
        layer.segmentBuckets.forEachIn(m_area, [&](std::uint32_t i) {
            if (!tick())
                return;
            const BoardScene::Segment &s = layer.segments[i];
            // Compared by hand because QRectF::intersects is false for a box without width or
            // height, which a level or upright track has. The area is in mil with y up, so top()
            // is its smallest y.
            if (std::max(s.x1, s.x2) < m_area.left() || std::min(s.x1, s.x2) > m_area.right() ||
                std::max(s.y1, s.y2) < m_area.top() || std::min(s.y1, s.y2) > m_area.bottom())
                return;
            const QLineF line(px(s.x1, s.y1), px(s.x2, s.y2));
            const double width = s.width * scale;
            // At 0.1 pixel per mil a 10 mil track is 1 pixel wide and goes to the thin lines; at
            // 0.2 it is 2 pixels and goes to wide.
            if (width < DotLimit) {
                if (std::abs(line.dx()) < 1 && std::abs(line.dy()) < 1)
                    m_dots.push_back(line.p1());
                else
                    m_thin.push_back(line);
            } else {
                wide.add(width, line);
            }
        });
        // Strings are visited before anything is painted, since their strokes join the tracks in
        // wide or m_thin.
        layer.textBuckets.forEachIn(m_area, [&](std::uint32_t i) {
            if (!tick())
                return;
            if (boardTextBounds(layer.texts[i]).intersects(m_area))
                drawText(layer.texts[i], wide);
        });
        if (m_stopped)
            return;
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        wide.draw(m_painter, colour, m_cancel);
        drawArcs(layer, colour);
        drawPads(layer, colour);
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        // drawPads leaves the painter without a pen, so one must be set before lines and points.
        m_painter.setPen(thinPen(colour));
        drawInRuns(m_thin, m_cancel,
                   [&](const QLineF *run, int count) { m_painter.drawLines(run, count); });
        drawInRuns(m_dots, m_cancel,
                   [&](const QPointF *run, int count) { m_painter.drawPoints(run, count); });
    }

    // Paints each hole as a disc of background colour over what is already drawn, so holes must
    // follow the copper. A ring of Qt::black stands for no ring.
    void drawHoles(const BoardScene::Layer &layer, const QColor &ring) {
        m_dots.clear();
        const double scale = m_frame.scale;
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        m_painter.setBrush(BoardBackground);
        m_painter.setPen(ring == Qt::black ? QPen(Qt::NoPen) : QPen(ring, 1.5));
        layer.holeBuckets.forEachIn(m_area, [&](std::uint32_t i) {
            if (!tick())
                return;
            const BoardScene::Hole &hole = layer.holes[i];
            const double radius = hole.radius * scale;
            if (!QRectF(hole.x - hole.radius, hole.y - hole.radius, 2 * hole.radius,
                        2 * hole.radius)
                     .intersects(m_area))
                return;
            if (radius < 1)
                m_dots.push_back(px(hole.x, hole.y));
            else
                m_painter.drawEllipse(px(hole.x, hole.y), radius, radius);
        });
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setPen(thinPen(ring == Qt::black ? BoardBackground : ring));
        drawInRuns(m_dots, m_cancel,
                   [&](const QPointF *run, int count) { m_painter.drawPoints(run, count); });
    }

private:
    QPointF px(double x, double y) const { return m_frame.toPixel(QPointF(x, y)); }

    // Counts a visited item and says whether to go on. forEachIn cannot be left early, so after a
    // stop each further visit returns at once. The count runs on across layers, and the flag is
    // read at visits 256, 512 and so on.
    bool tick() {
        if (m_stopped)
            return false;
        if (m_cancel != nullptr && ++m_count % CancelEvery == 0 && m_cancel->load())
            m_stopped = true;
        return !m_stopped;
    }

    void drawText(const BoardScene::Text &text, LinesByWidth &wide) {
        const double height = text.height * m_frame.scale;
        const BoardTextPlace place{text.x, text.y, text.height, text.rotation};
        if (height < ReadableText || !m_scene.font) {
            // The line the string stands on, turned as the string is.
            m_strokes.clear();
            // The line runs through the middle of the bounds along their longer side. For a long
            // unturned string 50 mil high they reach from 20 below the baseline to 60 above it, so
            // the line lies 20 above.
            const QRectF box = boardTextBounds(text);
            const QLineF line =
                box.width() >= box.height()
                    ? QLineF(box.left(), box.center().y(), box.right(), box.center().y())
                    : QLineF(box.center().x(), box.top(), box.center().x(), box.bottom());
            m_thin.emplace_back(px(line.x1(), line.y1()), px(line.x2(), line.y2()));
            return;
        }
        m_strokes.clear();
        appendBoardTextStrokes(
            m_strokes, *m_scene.font,
            std::string_view(m_scene.texts).substr(text.textBegin, text.textSize), place);
        // At least one pixel, even for a string whose own width is zero.
        const double width = std::max(1.0, text.width * m_frame.scale);
        for (const QLineF &stroke : m_strokes)
            wide.add(width, QLineF(px(stroke.x1(), stroke.y1()), px(stroke.x2(), stroke.y2())));
    }

    void drawArcs(const BoardScene::Layer &layer, const QColor &colour) {
        const double scale = m_frame.scale;
        layer.arcBuckets.forEachIn(m_area, [&](std::uint32_t i) {
            if (!tick())
                return;
            const BoardScene::Arc &arc = layer.arcs[i];
            // The box of the whole circle is tested, whichever quarters the arc has.
            if (!QRectF(arc.x - arc.radius, arc.y - arc.radius, 2 * arc.radius, 2 * arc.radius)
                     .intersects(m_area))
                return;
            const QPointF at = px(arc.x, arc.y);
            const double radius = arc.radius * scale;
            if (radius < 1) {
                m_dots.push_back(at);
                return;
            }
            m_painter.setPen(arc.width * scale < DotLimit ? thinPen(colour)
                                                          : widePen(colour, arc.width * scale));
            const QRectF box(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
            // Each set bit is drawn as an arc of its own: quadrants 5 has bits 0 and 2, two
            // opposite quarters. QPainter takes angles in sixteenths of a degree, so quarter 2
            // seen from above starts at 180 * 16 = 2880.
            for (int quarter = 0; quarter < 4; ++quarter) {
                if ((arc.quadrants >> quarter & 1) == 0)
                    continue;
                // Seen from below the quarters run the other way round.
                const int start = m_frame.mirrored ? 90 - 90 * quarter : 90 * quarter;
                m_painter.drawArc(box, ((start % 360 + 360) % 360) * 16,
                                  m_frame.mirrored ? -90 * 16 : 90 * 16);
            }
        });
    }

    void drawPads(const BoardScene::Layer &layer, const QColor &colour) {
        const double scale = m_frame.scale;
        m_rects.clear();
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(colour);
        layer.padBuckets.forEachIn(m_area, [&](std::uint32_t i) {
            if (!tick())
                return;
            const BoardScene::Pad &pad = layer.pads[i];
            if (!QRectF(pad.x - pad.xSize / 2, pad.y - pad.ySize / 2, pad.xSize, pad.ySize)
                     .intersects(m_area))
                return;
            const QPointF at = px(pad.x, pad.y);
            const double w = pad.xSize * scale, h = pad.ySize * scale;
            // The larger side decides, so a pad of 1 by 4 pixels is kept as a rectangle and not
            // made a dot.
            if (std::max(w, h) < DotLimit) {
                m_dots.push_back(at);
                return;
            }
            const QRectF box(at.x() - w / 2, at.y() - h / 2, w, h);
            // A few pixels across, every shape looks square: drawn together.
            if (std::max(w, h) < SmallShape) {
                m_rects.push_back(box);
                return;
            }
            switch (pad.shape) {
            case BoardScene::Shape::Rectangle:
                m_rects.push_back(box);
                break;
            case BoardScene::Shape::RoundedRectangle: {
                const double r = std::min(w, h) / 4;
                m_painter.drawRoundedRect(box, r, r);
                break;
            }
            case BoardScene::Shape::Octagon: {
                // The corner cut that makes a square pad a regular octagon, about 0.293 of the
                // shorter side: 10 pixels lose 2.93 at each end and keep an edge of 4.14.
                const double c = std::min(w, h) * (1 - 1 / (1 + std::sqrt(2.0))) / 2;
                const QPointF corners[] = {
                    {box.left() + c, box.top()},     {box.right() - c, box.top()},
                    {box.right(), box.top() + c},    {box.right(), box.bottom() - c},
                    {box.right() - c, box.bottom()}, {box.left() + c, box.bottom()},
                    {box.left(), box.bottom() - c},  {box.left(), box.top() + c}};
                m_painter.drawPolygon(corners, 8);
                break;
            }
            // Equal sides give a circle, others a bar with half-circle ends: 40 by 20 pixels has
            // ends of radius 10. The tolerance takes up rounding.
            default:
                if (std::abs(w - h) < 1e-6) {
                    m_painter.drawEllipse(box);
                } else {
                    const double r = std::min(w, h) / 2;
                    m_painter.drawRoundedRect(box, r, r);
                }
            }
        });
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        drawInRuns(m_rects, m_cancel,
                   [&](const QRectF *run, int count) { m_painter.drawRects(run, count); });
    }

    QPainter &m_painter;
    const BoardScene &m_scene;
    const MapFrame &m_frame;
    const std::atomic<bool> *m_cancel;
    QRectF m_area;
    bool m_stopped = false;
    std::size_t m_count = 0;
    // These three lists hold pixels, ready to draw; m_strokes holds mil until drawText converts
    // it.
    std::vector<QLineF> m_thin;
    std::vector<QPointF> m_dots;
    std::vector<QRectF> m_rects;
    std::vector<QLineF> m_strokes;
};

} // namespace

// Both lists must name each layer once. One left out is not drawn, and a list short of 16 entries
// is filled up with value 0, TopSilkscreen, which would then be drawn again.
std::vector<BoardLayerId> boardDrawOrder(bool bottom) {
    using L = BoardLayerId;
    // From below, far to near; from above, the same reversed, each side's
    // mask over its own copper.
    static constexpr std::array<L, 16> FromAbove = {
        L::BottomSilkscreen, L::BottomCopper, L::BottomMask,  L::Plane10,
        L::Plane9,           L::MidCopper5,   L::MidCopper4,  L::MidCopper3,
        L::MidCopper2,       L::TopCopper,    L::TopMask,     L::TopSilkscreen,
        L::KeepOut,          L::Outline,      L::PlatedHoles, L::NonPlatedHoles};
    static constexpr std::array<L, 16> FromBelow = {
        L::TopSilkscreen, L::TopCopper,    L::TopMask,     L::MidCopper2,
        L::MidCopper3,    L::MidCopper4,   L::MidCopper5,  L::Plane9,
        L::Plane10,       L::BottomCopper, L::BottomMask,  L::BottomSilkscreen,
        L::KeepOut,       L::Outline,      L::PlatedHoles, L::NonPlatedHoles};
    const auto &order = bottom ? FromBelow : FromAbove;
    return std::vector<L>(order.begin(), order.end());
}

// Takes the painter's coordinates as pixels of the frame. Pen, brush and smoothing are left
// changed, so a caller that needs its own must save them.
void BoardPainter::paint(QPainter &painter, const BoardScene &scene, const BoardShown &shown,
                         const MapFrame &frame, const std::atomic<bool> *cancel) {
    painter.fillRect(QRectF(QPointF(0, 0), frame.size), BoardBackground);
    // The board's extent, faint, so that a board without an outline shows
    // where it lies.
    painter.setPen(thinPen(QColor(0x38, 0x40, 0x48)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(frame.toPixel({scene.board.minX, scene.board.maxY}),
                            frame.toPixel({scene.board.maxX, scene.board.minY}))
                         .normalized());
    // One object for all layers, so that the count in tick() and a stop carry over.
    LayerDrawing drawing(painter, scene, frame, cancel);
    for (const BoardLayerId id : boardDrawOrder(shown.bottom)) {
        // Catches a cancel that came during the batches, or in a layer with too few items for
        // tick() to read the flag.
        if (cancel != nullptr && cancel->load())
            return;
        if (!shown.shown(id) || scene.layer(id).empty())
            continue;
        if (id == BoardLayerId::PlatedHoles)
            drawing.drawHoles(scene.layer(id), Qt::black);
        else if (id == BoardLayerId::NonPlatedHoles)
            drawing.drawHoles(scene.layer(id), boardLayerColour(id));
        else
            drawing.draw(scene.layer(id), boardLayerColour(id));
        if (drawing.stopped())
            return;
    }
}

} // namespace vesk
