#pragma once

#include "fab/drillmaplayout.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class BoardModel;
class StrokeFont;

// The layers the board window shows, in the order of its list.
enum class BoardLayerId : std::uint8_t {
    TopSilkscreen,
    TopMask,
    TopCopper,
    MidCopper2,
    MidCopper3,
    MidCopper4,
    MidCopper5,
    Plane9,
    Plane10,
    BottomCopper,
    BottomMask,
    BottomSilkscreen,
    Outline,
    KeepOut,
    PlatedHoles,
    NonPlatedHoles,
};
inline constexpr std::size_t BoardLayerCount = 16;

QString boardLayerName(BoardLayerId layer);
QColor boardLayerColour(BoardLayerId layer);

// What an object of the scene came from, as an index into the model's list
// of that kind.
enum class SourceKind : std::uint8_t { Pad, Via, Track, Arc, String, Designator };
struct SourceRef {
    SourceKind kind = SourceKind::Pad;
    std::uint32_t index = 0;
};

// Choices that change what the scene holds.
struct BoardSceneOptions {
    double maskExpansionMil = 0; // each side of a pad's mask opening
    bool openVias = false;       // vias have mask openings too (else tented)
};

// What the board window draws, made once from the board model and never
// changed after: the view reads it on the window's thread, an export on a
// thread of its own. Geometry in mil, y up, as the board has it.
struct BoardScene {
    enum class Shape : std::uint8_t { Round, Rectangle, Octagon, RoundedRectangle };
    struct Segment {
        float x1, y1, x2, y2;
        float width;
        SourceRef source;
    };
    struct Arc {
        float x, y, radius, width;
        std::uint8_t quadrants; // bit 0 the quarter from 0 to 90 degrees, and on
        SourceRef source;
    };
    struct Pad {
        float x, y, xSize, ySize;
        Shape shape;
        SourceRef source;
    };
    struct Text {
        float x, y, height, width, advance; // advance: along the baseline, before the turn
        std::uint8_t rotation;              // quarter turns, plus 16 when mirrored
        std::uint32_t textBegin;            // in texts
        std::uint32_t textSize;
        SourceRef source;
    };
    struct Hole {
        float x, y, radius;
        SourceRef source;
    };

    // Items bucketed by place, so that drawing and hovering look at the
    // part in view; an item much larger than a cell is always looked at.
    struct Buckets {
        MapRect area;
        int columns = 1;
        int rows = 1;
        double cellWidth = 1;
        double cellHeight = 1;
        double reach = 0; // the largest half size of a bucketed item
        std::vector<std::uint32_t> cellStart;
        std::vector<std::uint32_t> cellItems;
        std::vector<std::uint32_t> large;
        template <typename Visit> void forEachIn(const QRectF &region, Visit visit) const;
    };

    struct Layer {
        BoardLayerId id = BoardLayerId::TopCopper;
        std::vector<Segment> segments;
        std::vector<Arc> arcs;
        std::vector<Pad> pads;
        std::vector<Text> texts;
        std::vector<Hole> holes;
        Buckets segmentBuckets, arcBuckets, padBuckets, textBuckets, holeBuckets;
        bool empty() const {
            return segments.empty() && arcs.empty() && pads.empty() && texts.empty() &&
                   holes.empty();
        }
    };

    std::shared_ptr<const BoardModel> model;
    std::shared_ptr<const StrokeFont> font; // none when it could not be made
    std::array<Layer, BoardLayerCount> layers;
    MapRect board; // the extent of every record
    MapRect view;  // the board and a margin
    std::string texts;
    // For each component, where its pads begin in the model's pads.
    std::vector<std::uint32_t> componentPadStarts;
    std::vector<std::uint32_t> componentPadEnds;

    const Layer &layer(BoardLayerId id) const { return layers[std::size_t(id)]; }

    // The scene of model; a board with nothing on a layer leaves it empty.
    static std::shared_ptr<const BoardScene> make(std::shared_ptr<const BoardModel> model,
                                                  const BoardSceneOptions &options = {});

    // The component whose pads hold the model's pad, or -1.
    int componentOfPad(std::size_t pad) const;
};

// Where a string's strokes may lie (mil).
QRectF boardTextBounds(const BoardScene::Text &text);

// A pad of a drilled hole is non-plated when its copper is not larger than
// its hole, either way: the fab package's rule.
constexpr bool nonPlatedPad(double xSize, double ySize, double hole) {
    return xSize <= hole && ySize <= hole;
}

template <typename Visit>
void BoardScene::Buckets::forEachIn(const QRectF &region, Visit visit) const {
    for (const std::uint32_t i : large)
        visit(i);
    if (cellStart.empty())
        return;
    const QRectF grown = region.adjusted(-reach, -reach, reach, reach);
    const auto cell = [](double offset, double size, int cells) {
        return int(std::clamp(std::floor(offset / size), -1.0, double(cells)));
    };
    const int firstColumn = std::max(0, cell(grown.left() - area.minX, cellWidth, columns));
    const int lastColumn =
        std::min(columns - 1, cell(grown.right() - area.minX, cellWidth, columns));
    const int firstRow = std::max(0, cell(grown.top() - area.minY, cellHeight, rows));
    const int lastRow = std::min(rows - 1, cell(grown.bottom() - area.minY, cellHeight, rows));
    if (firstColumn > lastColumn || firstRow > lastRow)
        return;
    for (int row = firstRow; row <= lastRow; ++row) {
        const std::size_t rowStart = std::size_t(row) * std::size_t(columns);
        for (std::size_t c = cellStart[rowStart + std::size_t(firstColumn)];
             c < cellStart[rowStart + std::size_t(lastColumn) + 1]; ++c)
            visit(cellItems[c]);
    }
}

} // namespace vesk
