#pragma once

#include "board/drillholes.h"
#include "fab/drillmaplayout.h"

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace vesk {

inline constexpr std::size_t FindingKindCount = 5;
inline std::size_t kindIndex(FindingKind kind) {
    return static_cast<std::size_t>(kind);
}

// What a drill map draws, made once per board and never changed after: the
// view reads it on the window's thread and an export on a thread of its own.
struct DrillMapScene {
    struct Hole {
        QPointF at;             // mil
        float radius = 0;       // mil; 0 for an unsized hole
        std::int32_t tool = -1; // index into the tools; -1 unsized
    };
    struct Marker {
        QPointF at; // mil
        FindingKind kind = FindingKind::UnsizedHole;
        float holeRadius = 0; // mil: the largest hole at the place, 0 for none
    };

    DrillMapLayout layout;
    std::vector<Hole> holes;
    std::vector<Marker> markers; // one per finding, in the plan's order
    std::size_t tools = 0;
    double largestRadius = 0;

    // Holes bucketed by place, so drawing and hovering look at the shown part.
    int gridColumns = 1;
    int gridRows = 1;
    double cellWidth = 1;
    double cellHeight = 1;
    std::vector<std::uint32_t> cellStart;
    std::vector<std::uint32_t> cellHoles;

    static std::shared_ptr<const DrillMapScene> make(const BoardDrill &board,
                                                     const DrillPlan &plan);

    // Calls visit with the index of every hole that may lie in area (mil).
    template <typename Visit> void forEachHoleIn(const QRectF &area, Visit visit) const;
};

// Which parts of the scene are shown.
struct DrillMapShown {
    std::vector<bool> tools;
    bool unsized = true;
    bool warnings = true;
    std::array<bool, FindingKindCount> kinds{true, true, true, true, true};
    std::shared_ptr<const std::vector<QPolygonF>> paths; // per tool; none hides the path
    int marked = -1;                                     // the finding picked out, or -1

    bool toolShown(std::size_t tool) const { return tool < tools.size() && tools[tool]; }
    bool holeShown(const DrillMapScene::Hole &hole) const {
        return hole.tool < 0 ? unsized : toolShown(std::size_t(hole.tool));
    }
    bool markerShown(const DrillMapScene::Marker &marker) const {
        return warnings && kinds[kindIndex(marker.kind)];
    }
};

// Half the diagonal of a warning's marker in pixels: small, and where a hole
// stands at its place a little beyond the hole, so that its corners show
// from under the hole at every zoom.
double markerHalfPixels(const DrillMapScene::Marker &marker, double scale);

// Draws a scene. Outlines stay one pixel wide at every zoom; holes too small
// to see as circles become dots, and each tool's circle is drawn once per
// zoom into a small picture that is then stamped at every hole. The warnings
// lie under the holes.
class DrillMapPainter {
public:
    // Draws what shown shows of scene onto painter, for a view of size (in
    // pixels) at scale (pixels per mil) around centre (mil). Stops early
    // once cancel (when given) is set.
    void paint(QPainter &painter, const DrillMapScene &scene, const DrillMapShown &shown,
               QSizeF size, double scale, QPointF centre,
               const std::atomic<bool> *cancel = nullptr);

private:
    struct Stamp {
        QImage image;
        double radius = -1; // pixels it was drawn for
        QPointF centre;     // within the image, in device-independent pixels
    };
    const Stamp &stampFor(std::size_t tool, double radiusPixels, qreal pixelRatio);

    std::vector<Stamp> m_stamps;
};

template <typename Visit> void DrillMapScene::forEachHoleIn(const QRectF &area, Visit visit) const {
    const MapRect &board = layout.board;
    // In doubles first: an area far off the board would overflow an int.
    const auto cell = [](double offset, double size, int cells) {
        return int(std::clamp(std::floor(offset / size), -1.0, double(cells)));
    };
    const int firstColumn = std::max(0, cell(area.left() - board.minX, cellWidth, gridColumns));
    const int lastColumn =
        std::min(gridColumns - 1, cell(area.right() - board.minX, cellWidth, gridColumns));
    const int firstRow = std::max(0, cell(area.top() - board.minY, cellHeight, gridRows));
    const int lastRow =
        std::min(gridRows - 1, cell(area.bottom() - board.minY, cellHeight, gridRows));
    if (firstColumn > lastColumn || firstRow > lastRow)
        return;
    if (firstColumn == 0 && firstRow == 0 && lastColumn == gridColumns - 1 &&
        lastRow == gridRows - 1) {
        for (std::size_t i = 0; i < holes.size(); ++i)
            visit(i);
        return;
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        const std::size_t rowStart = std::size_t(row) * std::size_t(gridColumns);
        for (std::size_t c = cellStart[rowStart + std::size_t(firstColumn)];
             c < cellStart[rowStart + std::size_t(lastColumn) + 1]; ++c)
            visit(cellHoles[c]);
    }
}

} // namespace vesk
