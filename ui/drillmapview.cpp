/*
 * Shows a board's drill holes and the warnings about them as a map that can be zoomed and panned,
 * and tells listeners what lies under the mouse. An unchanging scene built from board and plan is
 * held beside a separate record of which parts are shown, so a tick changes the record and
 * repaints without building the scene anew. Mouse moves are matched against the parts shown and
 * end in one setter, which repaints and signals. The same painting code also fills an image for
 * export, from a scene and record handed to it.
 */
#include "ui/drillmapview.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The hover ring never takes a hole as smaller than this radius on screen, however far the map is
// zoomed out.
constexpr double CrossPixels = 4;
constexpr double HoverPixels = 3;

} // namespace

// An empty scene stands in until setMap is called, because the other methods use m_scene without
// testing it for null.
DrillMapView::DrillMapView(QWidget *parent)
    : MapView(parent), m_scene(DrillMapScene::make(BoardDrill{}, DrillPlan{})) {}

// Both hover indices and all the shown flags refer to the scene being replaced, so they are reset
// with it. Nothing is signalled from here; a caller with listeners has to tell them, as replaceMap
// does.
void DrillMapView::setMap(const BoardDrill &board, const DrillPlan &plan) {
    m_scene = DrillMapScene::make(board, plan);
    m_shown = DrillMapShown{};
    m_shown.tools.assign(m_scene->tools, true);
    m_painter = DrillMapPainter{};
    m_hovered = -1;
    m_hoveredFinding = -1;
    contentReplaced(false);
}

void DrillMapView::replaceMap(const BoardDrill &board, const DrillPlan &plan) {
    setMap(board, plan);
    contentReplaced(true);
    // setMap clears the hover without going through setHovered, so listeners are told here, once
    // the new scene is in place.
    emit hoveredHoleChanged(-1);
    emit hoveredFindingChanged(-1);
}

void DrillMapView::shownChanged() {
    mapChanged();
}

// Turns each tool's hole indices into a line of points: holes {4, 0, 7} give a line from hole 4 to
// 0 to 7. The plan must number its holes as the scene does; an index past the scene's holes is
// left out. The points are copied, so plan need not outlive the call.
void DrillMapView::setDrillingPath(const DrillPlan *plan) {
    if (plan == nullptr) {
        m_shown.paths.reset();
    } else {
        auto paths = std::make_shared<std::vector<QPolygonF>>(plan->tools.size());
        for (std::size_t t = 0; t < plan->tools.size(); ++t) {
            QPolygonF &line = (*paths)[t];
            line.reserve(static_cast<qsizetype>(plan->tools[t].holes.size()));
            for (const std::size_t index : plan->tools[t].holes)
                if (index < m_scene->holes.size())
                    line.append(m_scene->holes[index].at);
        }
        m_shown.paths = std::move(paths);
    }
    shownChanged();
}

void DrillMapView::setToolVisible(std::size_t tool, bool visible) {
    if (tool >= m_shown.tools.size() || m_shown.tools[tool] == visible)
        return;
    m_shown.tools[tool] = visible;
    // A hole that is no longer drawn must not keep its ring or its description.
    if (m_hovered >= 0 && m_scene->holes[std::size_t(m_hovered)].tool == std::int32_t(tool))
        setHovered(-1, m_hoveredFinding);
    shownChanged();
}

void DrillMapView::setUnsizedVisible(bool visible) {
    m_shown.unsized = visible;
    // A negative tool marks a hole without a usable size.
    if (m_hovered >= 0 && m_scene->holes[std::size_t(m_hovered)].tool < 0 && !visible)
        setHovered(-1, m_hoveredFinding);
    shownChanged();
}

void DrillMapView::setWarningsVisible(bool visible) {
    if (m_shown.warnings == visible)
        return;
    m_shown.warnings = visible;
    if (!visible)
        setHovered(m_hovered, -1);
    shownChanged();
}

void DrillMapView::setFindingKindVisible(FindingKind kind, bool visible) {
    if (m_shown.kinds[kindIndex(kind)] == visible)
        return;
    m_shown.kinds[kindIndex(kind)] = visible;
    // Tested after the new flag is stored, so that the hovered marker is judged by the new choice.
    if (m_hoveredFinding >= 0 &&
        !m_shown.markerShown(m_scene->markers[std::size_t(m_hoveredFinding)]))
        setHovered(m_hovered, -1);
    shownChanged();
}

void DrillMapView::setMarkedFinding(int finding) {
    if (finding >= int(m_scene->markers.size()))
        finding = -1;
    if (m_shown.marked == finding)
        return;
    m_shown.marked = finding;
    shownChanged();
}

// Works in board units: at 0.5 pixels per mil the 3 pixels of tolerance are 6 mil, so a hole of
// radius 5 answers up to 6 mil from its centre. The searched square also reaches out by the
// largest radius, to take in a big hole whose centre is far from the mouse. Of several hits the
// nearest centre wins.
int DrillMapView::holeAt(QPointF pixel) const {
    const QPointF at = toBoard(pixel);
    const double tolerance = HoverPixels / scale();
    const double reach = m_scene->largestRadius + tolerance;
    int best = -1;
    double bestDistance = 0;
    m_scene->forEachHoleIn(
        QRectF(at.x() - reach, at.y() - reach, 2 * reach, 2 * reach), [&](std::size_t i) {
            const DrillMapScene::Hole &hole = m_scene->holes[i];
            if (!m_shown.holeShown(hole))
                return;
            const double distance = std::hypot(hole.at.x() - at.x(), hole.at.y() - at.y());
            if (distance > std::max(double(hole.radius), tolerance))
                return;
            if (best < 0 || distance < bestDistance) {
                best = int(i);
                bestDistance = distance;
            }
        });
    return best;
}

int DrillMapView::findingAt(QPointF pixel) const {
    int best = -1;
    double bestDistance = 0;
    for (std::size_t m = 0; m < m_scene->markers.size(); ++m) {
        const DrillMapScene::Marker &marker = m_scene->markers[m];
        if (!m_shown.markerShown(marker))
            continue;
        // Measured in pixels, unlike holeAt. The sum of both offsets makes the hit area a diamond:
        // for a tiny marker the limit is 6, so an offset of (2, 3) hits and (3, 4) misses.
        const QPointF offset = toPixel(marker.at) - pixel;
        // Inside the diamond, or within a few pixels of a small one.
        const double distance = std::abs(offset.x()) + std::abs(offset.y());
        if (distance > std::max(markerHalfPixels(marker, scale()), HoverPixels * 2))
            continue;
        if (best < 0 || distance < bestDistance) {
            best = int(m);
            bestDistance = distance;
        }
    }
    return best;
}

// Both fields are stored before either signal goes out, since a slot may read the two back from
// the view. An unchanged pair returns early, which spares a repaint for each mouse move.
void DrillMapView::setHovered(int hole, int finding) {
    const bool holeChanged = hole != m_hovered;
    const bool findingChanged = finding != m_hoveredFinding;
    if (!holeChanged && !findingChanged)
        return;
    m_hovered = hole;
    m_hoveredFinding = finding;
    update();
    // The finding first: whoever listens to the hole then sees both.
    if (findingChanged)
        emit hoveredFindingChanged(finding);
    if (holeChanged)
        emit hoveredHoleChanged(hole);
}

void DrillMapView::hoverAt(QPointF pixel) {
    setHovered(holeAt(pixel), findingAt(pixel));
}

void DrillMapView::hoverLeft() {
    setHovered(-1, -1);
}

// Uses a painter of its own and no widget state, so it can run on another thread. Sizes round up
// and are at least one pixel: 1001 mil at 0.3 pixels per mil gives 301. The image is null if it
// could not be allocated; after a cancel it may be half drawn, so the caller has to check the
// flag.
QImage DrillMapView::renderImage(const DrillMapScene &scene, const DrillMapShown &shown,
                                 double pixelsPerMil, const std::atomic<bool> *cancel) {
    const MapRect &view = scene.layout.view;
    const QSize size(std::max(1, int(std::ceil(view.width() * pixelsPerMil))),
                     std::max(1, int(std::ceil(view.height() * pixelsPerMil))));
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    DrillMapPainter drawer;
    drawer.paint(painter, scene, shown, QSizeF(size), pixelsPerMil,
                 QPointF((view.minX + view.maxX) / 2, (view.minY + view.maxY) / 2), cancel);
    return image;
}

QImage DrillMapView::renderImage(double pixelsPerMil) const {
    return renderImage(*m_scene, m_shown, pixelsPerMil);
}

QColor DrillMapView::background() const {
    return QColor(MapBackground.red, MapBackground.green, MapBackground.blue);
}

void DrillMapView::paintMap(QPainter &painter, const MapFrame &frame) {
    m_painter.paint(painter, *m_scene, m_shown, frame.size, frame.scale, frame.centre);
}

void DrillMapView::paintOverlay(QPainter &painter) {
    if (m_hovered < 0)
        return;
    const DrillMapScene::Hole &hole = m_scene->holes[std::size_t(m_hovered)];
    // In pixels: a hole of 10 mil radius at scale 0.5 gets a ring of 5 + 2 = 7, a tiny one 4 + 2 =
    // 6.
    const double radius = std::max(double(hole.radius) * scale(), CrossPixels) + 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(toPixel(hole.at), radius, radius);
}

} // namespace vesk
