#include "ui/drillmapview.h"

#include <QColor>
#include <QImage>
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

QColor qtColour(const MapColour &colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

QPen cosmeticPen(const QColor &colour) {
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    return pen;
}

// Circles smaller than this (in pixels) are drawn as dots, larger than
// StampLimit directly; between, from the tool's picture.
constexpr double DotLimit = 1.5;
constexpr double StampLimit = 48;
constexpr double CrossPixels = 4;
constexpr double MarkerPixels = 6;
constexpr double HoverPixels = 3;

} // namespace

DrillMapView::DrillMapView(QWidget *parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(200, 150);
}

void DrillMapView::setMap(const BoardDrill &board, const DrillPlan &plan) {
    m_layout = layOutDrillMap(board);
    m_holes.assign(board.holes.size(), Hole{});
    m_largestRadius = 0;
    for (std::size_t i = 0; i < board.holes.size(); ++i)
        m_holes[i].at = QPointF(board.holes[i].xMil, board.holes[i].yMil);
    for (std::size_t t = 0; t < plan.tools.size(); ++t) {
        const double radius = plan.tools[t].diameterMil / 2;
        m_largestRadius = std::max(m_largestRadius, radius);
        for (const std::size_t index : plan.tools[t].holes) {
            if (index >= m_holes.size())
                continue;
            m_holes[index].radius = static_cast<float>(radius);
            m_holes[index].tool = static_cast<std::int32_t>(t);
        }
    }
    m_findings.clear();
    for (const DrillFinding &finding : plan.findings)
        m_findings.emplace_back(finding.xMil, finding.yMil);
    m_toolShown.assign(plan.tools.size(), true);
    m_stamps.assign(plan.tools.size(), Stamp{});
    m_paths.clear();
    m_hovered = -1;
    forgetPicture();
    buildGrid();
    m_fitted = false;
    m_followsFit = true;
    update();
}

void DrillMapView::setDrillingPath(const DrillPlan *plan) {
    m_paths.clear();
    if (plan != nullptr) {
        m_paths.resize(plan->tools.size());
        for (std::size_t t = 0; t < plan->tools.size(); ++t) {
            QPolygonF &line = m_paths[t];
            line.reserve(static_cast<qsizetype>(plan->tools[t].holes.size()));
            for (const std::size_t index : plan->tools[t].holes)
                if (index < m_holes.size())
                    line.append(m_holes[index].at);
        }
    }
    forgetPicture();
    update();
}

void DrillMapView::setToolVisible(std::size_t tool, bool visible) {
    if (tool >= m_toolShown.size() || m_toolShown[tool] == visible)
        return;
    m_toolShown[tool] = visible;
    forgetPicture();
    if (m_hovered >= 0 && m_holes[std::size_t(m_hovered)].tool == std::int32_t(tool))
        setHovered(-1);
    update();
}

bool DrillMapView::toolVisible(std::size_t tool) const {
    return tool < m_toolShown.size() && m_toolShown[tool];
}

void DrillMapView::setUnsizedVisible(bool visible) {
    m_unsizedShown = visible;
    forgetPicture();
    update();
}

void DrillMapView::buildGrid() {
    const MapRect &board = m_layout.board;
    const double cells = std::clamp(std::sqrt(double(m_holes.size()) / 8), 1.0, 512.0);
    const double side = std::max(board.width(), board.height());
    m_gridColumns = std::max(1, int(std::ceil(cells * board.width() / std::max(side, 1.0))));
    m_gridRows = std::max(1, int(std::ceil(cells * board.height() / std::max(side, 1.0))));
    m_cellWidth = std::max(board.width() / m_gridColumns, 1e-9);
    m_cellHeight = std::max(board.height() / m_gridRows, 1e-9);
    const auto cellOf = [&](const QPointF &at) {
        const int column =
            std::clamp(int((at.x() - board.minX) / m_cellWidth), 0, m_gridColumns - 1);
        const int row = std::clamp(int((at.y() - board.minY) / m_cellHeight), 0, m_gridRows - 1);
        return std::size_t(row) * std::size_t(m_gridColumns) + std::size_t(column);
    };
    m_cellStart.assign(std::size_t(m_gridColumns) * std::size_t(m_gridRows) + 1, 0);
    for (const Hole &hole : m_holes)
        ++m_cellStart[cellOf(hole.at) + 1];
    for (std::size_t c = 1; c < m_cellStart.size(); ++c)
        m_cellStart[c] += m_cellStart[c - 1];
    m_cellHoles.assign(m_holes.size(), 0);
    std::vector<std::uint32_t> next(m_cellStart.begin(), m_cellStart.end() - 1);
    for (std::size_t i = 0; i < m_holes.size(); ++i)
        m_cellHoles[next[cellOf(m_holes[i].at)]++] = std::uint32_t(i);
}

template <typename Visit> void DrillMapView::forEachHoleIn(const QRectF &area, Visit visit) const {
    const MapRect &board = m_layout.board;
    const int firstColumn = std::max(0, int(std::floor((area.left() - board.minX) / m_cellWidth)));
    const int lastColumn =
        std::min(m_gridColumns - 1, int(std::floor((area.right() - board.minX) / m_cellWidth)));
    const int firstRow = std::max(0, int(std::floor((area.top() - board.minY) / m_cellHeight)));
    const int lastRow =
        std::min(m_gridRows - 1, int(std::floor((area.bottom() - board.minY) / m_cellHeight)));
    if (firstColumn == 0 && firstRow == 0 && lastColumn == m_gridColumns - 1 &&
        lastRow == m_gridRows - 1) {
        for (std::size_t i = 0; i < m_holes.size(); ++i)
            visit(i);
        return;
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        const std::size_t rowStart = std::size_t(row) * std::size_t(m_gridColumns);
        for (std::size_t c = m_cellStart[rowStart + std::size_t(firstColumn)];
             c < m_cellStart[rowStart + std::size_t(lastColumn) + 1]; ++c)
            visit(m_cellHoles[c]);
    }
}

void DrillMapView::fit() {
    applyFit();
    update();
}

void DrillMapView::applyFit() {
    const MapRect &view = m_layout.view;
    const double width = std::max(1, this->width());
    const double height = std::max(1, this->height());
    m_scale =
        std::min(width / std::max(view.width(), 1e-9), height / std::max(view.height(), 1e-9));
    m_centre = QPointF((view.minX + view.maxX) / 2, (view.minY + view.maxY) / 2);
    m_fitted = true;
    m_followsFit = true;
}

void DrillMapView::zoomAt(QPointF pixel, double factor) {
    const QPointF before = toBoard(pixel);
    const MapRect &view = m_layout.view;
    const double fitScale = std::min(std::max(1, width()) / std::max(view.width(), 1e-9),
                                     std::max(1, height()) / std::max(view.height(), 1e-9));
    m_scale = std::clamp(m_scale * factor, fitScale / 8, std::max(fitScale, 200.0));
    // The point under the cursor stays where it was.
    const QPointF after = toBoard(pixel);
    m_centre += before - after;
    m_followsFit = false;
    update();
}

void DrillMapView::panBy(QPointF pixels) {
    m_centre -= QPointF(pixels.x() / m_scale, -pixels.y() / m_scale);
    m_followsFit = false;
    update();
}

void DrillMapView::centreOn(QPointF board) {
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
    const double reach = m_largestRadius + tolerance;
    int best = -1;
    double bestDistance = 0;
    forEachHoleIn(QRectF(at.x() - reach, at.y() - reach, 2 * reach, 2 * reach), [&](std::size_t i) {
        const Hole &hole = m_holes[i];
        if (hole.tool >= 0 ? !m_toolShown[std::size_t(hole.tool)] : !m_unsizedShown)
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

void DrillMapView::setHovered(int hole) {
    if (hole == m_hovered)
        return;
    m_hovered = hole;
    update();
    emit hoveredHoleChanged(hole);
}

const DrillMapView::Stamp &DrillMapView::stampFor(std::size_t tool, double radiusPixels,
                                                  qreal pixelRatio) const {
    Stamp &stamp = m_stamps[tool];
    if (std::abs(stamp.radius - radiusPixels) < 1e-6 &&
        stamp.pixmap.devicePixelRatio() == pixelRatio)
        return stamp;
    const int side = int(std::ceil(2 * radiusPixels)) + 3;
    stamp.pixmap = QPixmap(QSize(side, side) * pixelRatio);
    stamp.pixmap.setDevicePixelRatio(pixelRatio);
    stamp.pixmap.fill(Qt::transparent);
    stamp.radius = radiusPixels;
    stamp.centre = QPointF(side / 2.0, side / 2.0);
    QPainter painter(&stamp.pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(cosmeticPen(qtColour(HoleOutline)));
    painter.setBrush(qtColour(toolColour(tool)));
    painter.drawEllipse(stamp.centre, radiusPixels - 0.5, radiusPixels - 0.5);
    return stamp;
}

void DrillMapView::paintMap(QPainter &painter, QSizeF size, double scale, QPointF centre) const {
    const auto toPixelAt = [&](QPointF board) {
        return QPointF((board.x() - centre.x()) * scale + size.width() / 2,
                       size.height() / 2 - (board.y() - centre.y()) * scale);
    };
    painter.fillRect(QRectF(QPointF(0, 0), size), qtColour(MapBackground));

    const MapRect &board = m_layout.board;
    painter.setPen(cosmeticPen(qtColour(BoardOutline)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(toPixelAt({board.minX, board.maxY}), toPixelAt({board.maxX, board.minY})));

    const double reach = m_largestRadius + (MarkerPixels + 2) / scale;
    const QRectF shown(centre.x() - size.width() / 2 / scale - reach,
                       centre.y() - size.height() / 2 / scale - reach,
                       size.width() / scale + 2 * reach, size.height() / scale + 2 * reach);

    if (!m_paths.empty()) {
        painter.save();
        painter.setTransform(QTransform(scale, 0, 0, -scale, size.width() / 2 - centre.x() * scale,
                                        size.height() / 2 + centre.y() * scale),
                             true);
        for (std::size_t t = 0; t < m_paths.size(); ++t) {
            if (!toolVisible(t))
                continue;
            painter.setPen(cosmeticPen(qtColour(toolColour(t))));
            painter.drawPolyline(m_paths[t]);
        }
        painter.restore();
    }

    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    std::vector<std::vector<QPointF>> dots(m_toolShown.size());
    std::vector<QLineF> crosses;
    forEachHoleIn(shown, [&](std::size_t i) {
        const Hole &hole = m_holes[i];
        const QPointF at = toPixelAt(hole.at);
        if (hole.tool < 0) {
            if (!m_unsizedShown)
                return;
            const double arm = std::max(CrossPixels, m_layout.crossMil * scale);
            crosses.emplace_back(at + QPointF(-arm, -arm), at + QPointF(arm, arm));
            crosses.emplace_back(at + QPointF(-arm, arm), at + QPointF(arm, -arm));
            return;
        }
        const auto tool = std::size_t(hole.tool);
        if (!m_toolShown[tool])
            return;
        const double radius = hole.radius * scale;
        if (radius < DotLimit) {
            dots[tool].push_back(at);
        } else if (radius <= StampLimit) {
            const Stamp &stamp = stampFor(tool, radius, pixelRatio);
            painter.drawPixmap(QPointF(std::round(at.x() - stamp.centre.x()),
                                       std::round(at.y() - stamp.centre.y())),
                               stamp.pixmap);
        } else {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(cosmeticPen(qtColour(HoleOutline)));
            painter.setBrush(qtColour(toolColour(tool)));
            painter.drawEllipse(at, radius, radius);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    });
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

    painter.setBrush(Qt::NoBrush);
    painter.setPen(cosmeticPen(qtColour(WarningColour)));
    const double half = std::max(MarkerPixels, m_layout.markerMil * scale);
    for (const QPointF &finding : m_findings) {
        const QPointF at = toPixelAt(finding);
        const QPointF diamond[] = {at + QPointF(0, -half), at + QPointF(half, 0),
                                   at + QPointF(0, half), at + QPointF(-half, 0)};
        painter.drawPolygon(diamond, 4);
    }
}

QImage DrillMapView::renderImage(double pixelsPerMil) const {
    const MapRect &view = m_layout.view;
    const QSize size(std::max(1, int(std::ceil(view.width() * pixelsPerMil))),
                     std::max(1, int(std::ceil(view.height() * pixelsPerMil))));
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    paintMap(painter, QSizeF(size), pixelsPerMil,
             QPointF((view.minX + view.maxX) / 2, (view.minY + view.maxY) / 2));
    return image;
}

void DrillMapView::drawPicture() {
    if (!m_picture.isNull() && m_pictureScale == m_scale &&
        m_picture.devicePixelRatio() == devicePixelRatioF())
        return;
    forgetPicture();
    // Past this size the map is drawn frame by frame: zoomed in that far,
    // only a small part of it is in view.
    constexpr double LargestPicture = 8.0 * 1024 * 1024; // pixels: 32 MiB
    const MapRect &view = m_layout.view;
    const qreal ratio = devicePixelRatioF();
    const QSize size(int(std::ceil(view.width() * m_scale)) + 1,
                     int(std::ceil(view.height() * m_scale)) + 1);
    if (double(size.width()) * size.height() * ratio * ratio > LargestPicture)
        return;
    m_picture = QImage(size * ratio, QImage::Format_RGB32);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(qtColour(MapBackground));
    QPainter painter(&m_picture);
    // The view's corner at the picture's corner, as the frames place it.
    const QPointF centre((view.minX + view.maxX) / 2, (view.minY + view.maxY) / 2);
    paintMap(painter, QSizeF(view.width() * m_scale, view.height() * m_scale), m_scale, centre);
    m_pictureScale = m_scale;
}

void DrillMapView::paintEvent(QPaintEvent *) {
    if (!m_fitted)
        applyFit();
    QPainter painter(this);
    if (m_dragging && !m_picture.isNull() && m_pictureScale == m_scale &&
        m_picture.devicePixelRatio() == devicePixelRatioF()) {
        painter.fillRect(rect(), qtColour(MapBackground));
        const QPointF corner = toPixel({m_layout.view.minX, m_layout.view.maxY});
        painter.drawImage(QPointF(std::round(corner.x()), std::round(corner.y())), m_picture);
    } else {
        paintMap(painter, QSizeF(size()), m_scale, m_centre);
    }
    if (m_hovered >= 0) {
        const Hole &hole = m_holes[std::size_t(m_hovered)];
        const double radius = std::max(double(hole.radius) * m_scale, CrossPixels) + 2;
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::black, 2);
        painter.setPen(pen);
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
        zoomAt(event->position(), std::pow(1.25, notches));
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
    setHovered(holeAt(event->position()));
}

void DrillMapView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    setHovered(holeAt(event->position()));
}

void DrillMapView::leaveEvent(QEvent *) {
    setHovered(-1);
}

void DrillMapView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Home:
        fit();
        return;
    case Qt::Key_Plus:
        zoomAt(QPointF(width() / 2.0, height() / 2.0), 1.25);
        return;
    case Qt::Key_Minus:
        zoomAt(QPointF(width() / 2.0, height() / 2.0), 0.8);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace vesk
