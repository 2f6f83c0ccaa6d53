#include "ui/drillmapview.h"

#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double CrossPixels = 4;
constexpr double HoverPixels = 3;
constexpr double ZoomStep = 1.25;

} // namespace

DrillMapView::DrillMapView(QWidget *parent)
    : QWidget(parent), m_scene(DrillMapScene::make(BoardDrill{}, DrillPlan{})) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(200, 150);
}

void DrillMapView::setMap(const BoardDrill &board, const DrillPlan &plan) {
    m_scene = DrillMapScene::make(board, plan);
    m_shown = DrillMapShown{};
    m_shown.tools.assign(m_scene->tools, true);
    m_painter = DrillMapPainter{};
    m_hovered = -1;
    m_hoveredFinding = -1;
    forgetPicture();
    m_fitted = false;
    m_followsFit = true;
    update();
}

void DrillMapView::replaceMap(const BoardDrill &board, const DrillPlan &plan) {
    const bool keepView = m_fitted && !m_followsFit;
    const double scale = m_scale;
    const QPointF centre = m_centre;
    setMap(board, plan);
    if (keepView) {
        m_scale = scale;
        m_centre = centre;
        m_fitted = true;
        m_followsFit = false;
    }
    emit hoveredHoleChanged(-1);
    emit hoveredFindingChanged(-1);
}

void DrillMapView::shownChanged() {
    forgetPicture();
    update();
}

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
    if (m_hovered >= 0 && m_scene->holes[std::size_t(m_hovered)].tool == std::int32_t(tool))
        setHovered(-1, m_hoveredFinding);
    shownChanged();
}

void DrillMapView::setUnsizedVisible(bool visible) {
    m_shown.unsized = visible;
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

void DrillMapView::fit() {
    applyFit();
    update();
}

void DrillMapView::applyFit() {
    const MapRect &view = m_scene->layout.view;
    const double width = std::max(1, this->width());
    const double height = std::max(1, this->height());
    m_scale =
        std::min(width / std::max(view.width(), 1e-9), height / std::max(view.height(), 1e-9));
    m_centre = QPointF((view.minX + view.maxX) / 2, (view.minY + view.maxY) / 2);
    m_fitted = true;
    m_followsFit = true;
}

void DrillMapView::zoomAt(QPointF pixel, double factor) {
    if (!m_fitted)
        applyFit();
    const QPointF before = toBoard(pixel);
    const MapRect &view = m_scene->layout.view;
    const double fitScale = std::min(std::max(1, width()) / std::max(view.width(), 1e-9),
                                     std::max(1, height()) / std::max(view.height(), 1e-9));
    m_scale = std::clamp(m_scale * factor, fitScale / 8, std::max(fitScale, 200.0));
    // The point under the cursor stays where it was.
    const QPointF after = toBoard(pixel);
    m_centre += before - after;
    m_followsFit = false;
    update();
}

void DrillMapView::zoomIn() {
    zoomAt(QPointF(width() / 2.0, height() / 2.0), ZoomStep);
}

void DrillMapView::zoomOut() {
    zoomAt(QPointF(width() / 2.0, height() / 2.0), 1 / ZoomStep);
}

void DrillMapView::panBy(QPointF pixels) {
    m_centre -= QPointF(pixels.x() / m_scale, -pixels.y() / m_scale);
    m_followsFit = false;
    update();
}

void DrillMapView::centreOn(QPointF board) {
    if (!m_fitted)
        applyFit();
    m_centre = board;
    m_followsFit = false;
    update();
}

QPointF DrillMapView::toPixel(QPointF board) const {
    return QPointF((board.x() - m_centre.x()) * m_scale + width() / 2.0,
                   height() / 2.0 - (board.y() - m_centre.y()) * m_scale);
}

QPointF DrillMapView::toBoard(QPointF pixel) const {
    return QPointF((pixel.x() - width() / 2.0) / m_scale + m_centre.x(),
                   (height() / 2.0 - pixel.y()) / m_scale + m_centre.y());
}

int DrillMapView::holeAt(QPointF pixel) const {
    const QPointF at = toBoard(pixel);
    const double tolerance = HoverPixels / m_scale;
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
        const QPointF offset = toPixel(marker.at) - pixel;
        // Inside the diamond, or within a few pixels of a small one.
        const double distance = std::abs(offset.x()) + std::abs(offset.y());
        if (distance > std::max(markerHalfPixels(marker, m_scale), HoverPixels * 2))
            continue;
        if (best < 0 || distance < bestDistance) {
            best = int(m);
            bestDistance = distance;
        }
    }
    return best;
}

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

void DrillMapView::drawPicture() {
    if (!m_picture.isNull() && m_pictureScale == m_scale &&
        m_picture.devicePixelRatio() == devicePixelRatioF())
        return;
    forgetPicture();
    // Past this size the map is drawn frame by frame: zoomed in that far,
    // only a small part of it is in view.
    constexpr double LargestPicture = 8.0 * 1024 * 1024; // pixels: 32 MiB
    const MapRect &view = m_scene->layout.view;
    const qreal ratio = devicePixelRatioF();
    const QSize size(int(std::ceil(view.width() * m_scale)) + 1,
                     int(std::ceil(view.height() * m_scale)) + 1);
    if (double(size.width()) * size.height() * ratio * ratio > LargestPicture)
        return;
    m_picture = QImage(size * ratio, QImage::Format_RGB32);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(QColor(MapBackground.red, MapBackground.green, MapBackground.blue));
    QPainter painter(&m_picture);
    // The view's corner at the picture's corner, as the frames place it.
    const QPointF centre((view.minX + view.maxX) / 2, (view.minY + view.maxY) / 2);
    m_painter.paint(painter, *m_scene, m_shown,
                    QSizeF(view.width() * m_scale, view.height() * m_scale), m_scale, centre);
    m_pictureScale = m_scale;
}

void DrillMapView::paintEvent(QPaintEvent *) {
    if (!m_fitted)
        applyFit();
    QPainter painter(this);
    if (m_dragging && !m_picture.isNull() && m_pictureScale == m_scale &&
        m_picture.devicePixelRatio() == devicePixelRatioF()) {
        painter.fillRect(rect(),
                         QColor(MapBackground.red, MapBackground.green, MapBackground.blue));
        const QPointF corner = toPixel({m_scene->layout.view.minX, m_scene->layout.view.maxY});
        painter.drawImage(QPointF(std::round(corner.x()), std::round(corner.y())), m_picture);
    } else {
        m_painter.paint(painter, *m_scene, m_shown, QSizeF(size()), m_scale, m_centre);
    }
    if (m_hovered >= 0) {
        const DrillMapScene::Hole &hole = m_scene->holes[std::size_t(m_hovered)];
        const double radius = std::max(double(hole.radius) * m_scale, CrossPixels) + 2;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(toPixel(hole.at), radius, radius);
    }
}

void DrillMapView::resizeEvent(QResizeEvent *) {
    // A fitted map stays fitted; a zoomed one keeps its centre and scale.
    if (m_followsFit)
        m_fitted = false;
}

void DrillMapView::wheelEvent(QWheelEvent *event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0)
        zoomAt(event->position(), std::pow(ZoomStep, notches));
    event->accept();
}

void DrillMapView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_dragFrom = event->position();
    drawPicture();
    setCursor(Qt::ClosedHandCursor);
}

void DrillMapView::mouseMoveEvent(QMouseEvent *event) {
    if (m_dragging) {
        panBy(event->position() - m_dragFrom);
        m_dragFrom = event->position();
        return;
    }
    hoverAt(event->position());
}

void DrillMapView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    hoverAt(event->position());
}

void DrillMapView::leaveEvent(QEvent *) {
    setHovered(-1, -1);
}

void DrillMapView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Home:
        fit();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace vesk
