#pragma once

#include "board/drillholes.h"
#include "ui/drillmappainter.h"
#include "ui/mapview.h"

#include <QImage>
#include <QPointF>

#include <cstddef>
#include <memory>

namespace vesk {

// The drill map drawn with a painter: the same view, places, sizes and
// colours as the SVG map, the warnings' markers small and under the holes.
// Zoom, pan and fit are the map view's (MapView), as in the board window.
class DrillMapView : public MapView {
    Q_OBJECT

public:
    explicit DrillMapView(QWidget *parent = nullptr);

    // Draws board with the tools and findings of plan (its order does not
    // matter here), every part shown, fitted to the view.
    void setMap(const BoardDrill &board, const DrillPlan &plan);
    // The same, for the board read again: a map the user has zoomed or
    // panned keeps its scale and centre.
    void replaceMap(const BoardDrill &board, const DrillPlan &plan);
    // Each tool's drilling order as a thin line, from plan; empty hides it.
    void setDrillingPath(const DrillPlan *plan);
    bool drillingPathShown() const { return m_shown.paths != nullptr; }

    void setToolVisible(std::size_t tool, bool visible);
    bool toolVisible(std::size_t tool) const { return m_shown.toolShown(tool); }
    void setUnsizedVisible(bool visible);
    // Every warning's marker, and those of one kind.
    void setWarningsVisible(bool visible);
    bool warningsVisible() const { return m_shown.warnings; }
    void setFindingKindVisible(FindingKind kind, bool visible);
    bool findingKindVisible(FindingKind kind) const { return m_shown.kinds[kindIndex(kind)]; }
    // Picks out one finding's marker (an index into the plan's findings), or
    // none with -1.
    void setMarkedFinding(int finding);
    int markedFinding() const { return m_shown.marked; }

    // The hole drawn under pixel (of a shown tool), or -1.
    int holeAt(QPointF pixel) const;
    int hoveredHole() const { return m_hovered; }
    // The shown warning whose marker is under pixel, or -1.
    int findingAt(QPointF pixel) const;
    int hoveredFinding() const { return m_hoveredFinding; }

    // What is drawn and which of it is shown: an export draws the same on a
    // thread of its own.
    const std::shared_ptr<const DrillMapScene> &scene() const { return m_scene; }
    const DrillMapShown &shown() const { return m_shown; }

    // The whole map, as the view draws it with its shown parts, at
    // pixelsPerMil, for export; with cancel set it stops early.
    static QImage renderImage(const DrillMapScene &scene, const DrillMapShown &shown,
                              double pixelsPerMil, const std::atomic<bool> *cancel = nullptr);
    QImage renderImage(double pixelsPerMil) const;

signals:
    // A hole came under the mouse, or -1 when none is.
    void hoveredHoleChanged(int hole);
    // A warning's marker came under the mouse, or -1 when none is.
    void hoveredFindingChanged(int finding);

protected:
    MapRect mapBounds() const override { return m_scene->layout.view; }
    void paintMap(QPainter &painter, const MapFrame &frame) override;
    void paintOverlay(QPainter &painter) override;
    QColor background() const override;
    void hoverAt(QPointF pixel) override;
    void hoverLeft() override;

private:
    void setHovered(int hole, int finding);
    void shownChanged();

    std::shared_ptr<const DrillMapScene> m_scene;
    DrillMapShown m_shown;
    mutable DrillMapPainter m_painter;
    int m_hovered = -1;
    int m_hoveredFinding = -1;
};

} // namespace vesk
