#pragma once

#include "conversion/drillholes.h"
#include "conversion/drillmaplayout.h"

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace vesk {

// The drill map drawn with a painter: the same view, places, sizes and
// colours as the SVG map. The wheel zooms around the cursor, a drag pans,
// Home fits the board. Outlines stay one pixel wide at every zoom; holes too
// small to see as circles become dots, and each tool's circle is drawn once
// per zoom into a small picture that is then stamped at every hole; while a
// drag pans it, the whole map is drawn once and moved, so a board of many
// holes pans smoothly.
class DrillMapView : public QWidget {
    Q_OBJECT

public:
    explicit DrillMapView(QWidget *parent = nullptr);

    // Draws board with the tools and findings of plan (its order does not
    // matter here).
    void setMap(const BoardDrill &board, const DrillPlan &plan);
    // Each tool's drilling order as a thin line, from plan; empty hides it.
    void setDrillingPath(const DrillPlan *plan);
    bool drillingPathShown() const { return !m_paths.empty(); }

    void setToolVisible(std::size_t tool, bool visible);
    bool toolVisible(std::size_t tool) const;
    void setUnsizedVisible(bool visible);

    // Shows the whole view of the map.
    void fit();
    // Keeps the board point under pixel fixed while scaling by factor.
    void zoomAt(QPointF pixel, double factor);
    void panBy(QPointF pixels);
    void centreOn(QPointF board);

    double scale() const { return m_scale; } // pixels per mil
    QPointF toPixel(QPointF board) const;
    QPointF toBoard(QPointF pixel) const;

    // The hole drawn under pixel (of a shown tool), or -1.
    int holeAt(QPointF pixel) const;
    int hoveredHole() const { return m_hovered; }

    // The whole map, as the view draws it with its shown tools and path, at
    // pixelsPerMil, for export.
    QImage renderImage(double pixelsPerMil) const;

signals:
    // A hole came under the mouse, or -1 when none is.
    void hoveredHoleChanged(int hole);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Hole {
        QPointF at;             // mil
        float radius = 0;       // mil; 0 for an unsized hole
        std::int32_t tool = -1; // index into the tools; -1 unsized
    };
    struct Stamp {
        QPixmap pixmap;
        double radius = -1; // pixels it was drawn for
        QPointF centre;     // within the pixmap, in device-independent pixels
    };

    // Draws everything the view shows onto painter for a view of size at
    // the given scale and centre.
    void paintMap(QPainter &painter, QSizeF size, double scale, QPointF centre) const;
    const Stamp &stampFor(std::size_t tool, double radiusPixels, qreal pixelRatio) const;
    void applyFit();
    void buildGrid();
    void setHovered(int hole);
    template <typename Visit> void forEachHoleIn(const QRectF &board, Visit visit) const;

    DrillMapLayout m_layout;
    std::vector<Hole> m_holes;
    std::vector<QPointF> m_findings;
    std::vector<QPolygonF> m_paths; // per tool
    std::vector<bool> m_toolShown;
    bool m_unsizedShown = true;
    double m_largestRadius = 0;

    // Holes bucketed by place, so drawing and hovering look at the shown part.
    int m_gridColumns = 1;
    int m_gridRows = 1;
    double m_cellWidth = 1;
    double m_cellHeight = 1;
    std::vector<std::uint32_t> m_cellStart;
    std::vector<std::uint32_t> m_cellHoles;

    mutable std::vector<Stamp> m_stamps;

    // While a drag pans the map, the whole map at the current scale drawn
    // once; each frame then shows its part. Dropped whenever what the map
    // shows or its scale changes.
    void forgetPicture() { m_picture = QImage(); }
    void drawPicture();
    QImage m_picture;
    double m_pictureScale = 0;

    double m_scale = 1;
    QPointF m_centre;
    bool m_fitted = false;    // scale and centre have been set
    bool m_followsFit = true; // refit when the size changes
    bool m_dragging = false;
    QPointF m_dragFrom;
    int m_hovered = -1;
};

} // namespace vesk
