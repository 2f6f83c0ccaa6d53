/*
 * Turns a board model into a scene: lists of pads, holes, tracks, arcs and strings in mil, split
 * by layer. BoardScene::make goes through the model's records, sends them through forLayers to the
 * layers they belong on and gives each item a reference back to its record. Once the lists are
 * full, bucket() sorts them into grids, which Buckets::forEachIn reads to find the items near a
 * region. Other functions give the bounds of a string, the name and colour of a layer, and the
 * component a pad belongs to.
 */
#include "ui/boardscene.h"

#include "board/boardmodel.h"
#include "fab/strokefont.h"
#include "ui/boardtext.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The bit of a mirrored string, above the two bits of quarter turns: 18 is mirrored and turned by
// half.
constexpr int Mirror = 16;

using Layer = BoardScene::Layer;

Layer &layerOf(BoardScene &scene, BoardLayerId id) {
    return scene.layers[std::size_t(id)];
}

// The scene's layer of a board layer number; false for the multi-layer one
// and for numbers with no meaning.
bool sceneLayer(int layer, BoardLayerId &id) {
    switch (layerRole(layer)) {
    case LayerRole::TopCopper:
        id = BoardLayerId::TopCopper;
        return true;
    case LayerRole::MidCopper:
        // Counts on MidCopper2 to MidCopper5 following each other in the enum, with board layer 2
        // as the first: layer 4 gives MidCopper2 + 2, which is MidCopper4.
        id = BoardLayerId(std::size_t(BoardLayerId::MidCopper2) + std::size_t(layer - 2));
        return true;
    case LayerRole::BottomCopper:
        id = BoardLayerId::BottomCopper;
        return true;
    case LayerRole::TopSilkscreen:
        id = BoardLayerId::TopSilkscreen;
        return true;
    case LayerRole::BottomSilkscreen:
        id = BoardLayerId::BottomSilkscreen;
        return true;
    case LayerRole::Plane:
        id = layer == boardlayer::FirstPlane ? BoardLayerId::Plane9 : BoardLayerId::Plane10;
        return true;
    case LayerRole::Outline:
        id = BoardLayerId::Outline;
        return true;
    case LayerRole::KeepOut:
        id = BoardLayerId::KeepOut;
        return true;
    // id is left unset here, so a caller may read it only after true.
    default:
        return false;
    }
}

// Calls add with each scene layer a record on layer goes to: the multi-layer
// one is on both outer copper layers.
template <typename Add> void forLayers(int layer, Add add) {
    if (layer == boardlayer::MultiLayer) {
        add(BoardLayerId::TopCopper);
        add(BoardLayerId::BottomCopper);
        return;
    }
    BoardLayerId id;
    if (sceneLayer(layer, id))
        add(id);
}

BoardScene::Shape sceneShape(PadShape shape) {
    switch (shape) {
    case PadShape::Rectangle:
        return BoardScene::Shape::Rectangle;
    case PadShape::Octagon:
        return BoardScene::Shape::Octagon;
    case PadShape::RoundedRectangle:
        return BoardScene::Shape::RoundedRectangle;
    default:
        return BoardScene::Shape::Round;
    }
}

// Buckets items by the middle of their bounds: about eight to a cell, those
// far larger than a cell looked at always.
template <typename Item, typename Bounds>
void bucket(BoardScene::Buckets &buckets, const std::vector<Item> &items, const MapRect &area,
            Bounds bounds) {
    // A counting sort: one pass counts the items of each cell, a running sum turns the counts into
    // starts, and a second pass writes the indices. It needs fresh buckets, since large and reach
    // are added to and not reset. An empty list leaves cellStart empty, which forEachIn checks
    // for.
    buckets.area = area;
    if (items.empty())
        return;
    // About eight items to a cell, yet a cell no smaller than most items,
    // so that few are too large for their cell.
    std::vector<float> halves(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QRectF box = bounds(items[i]);
        halves[i] = float(std::max(box.width(), box.height()) / 2);
    }
    // The half size that about 95 of 100 items do not exceed. The index stays below the size: 1
    // item gives 0, 100 give 95. A full sort is not needed, as only this place is read.
    const auto typical = halves.begin() + std::ptrdiff_t(halves.size() * 95 / 100);
    std::nth_element(halves.begin(), typical, halves.end());
    // 80000 items give sqrt(10000) = 100 cells to a side. On a side of 10000 mil that makes cells
    // of 100 mil, but a typical half size of 80 raises them to 160.
    const double cells = std::clamp(std::sqrt(double(items.size()) / 8), 1.0, 1024.0);
    const double side = std::max({area.width(), area.height(), 1.0});
    const double cellSide = std::max(side / cells, 2.0 * *typical);
    buckets.columns = std::clamp(int(std::ceil(area.width() / cellSide)), 1, 1024);
    buckets.rows = std::clamp(int(std::ceil(area.height() / cellSide)), 1, 1024);
    // Divided again by the rounded count so that the cells cover the area exactly: 10000 mil in
    // cells of 160 gives 63 columns of about 158.7. The lower limit avoids a division by zero
    // below.
    buckets.cellWidth = std::max(area.width() / buckets.columns, 1e-9);
    buckets.cellHeight = std::max(area.height() / buckets.rows, 1e-9);
    // Items with a half size above four cells stay out of the grid. forEachIn widens its region by
    // reach, so one huge item in a cell would make each lookup visit many more cells.
    const double largeHalf = 4 * std::max(buckets.cellWidth, buckets.cellHeight);
    constexpr std::uint32_t Large = 0xFFFFFFFF;
    std::vector<std::uint32_t> cellOf(items.size());
    // One entry more than there are cells, so that a cell ends where the next starts. Counts are
    // stored one place up: 2, 0 and 3 items stand as 0, 2, 0, 3 and sum to the starts 0, 2, 2, 5.
    buckets.cellStart.assign(std::size_t(buckets.columns) * std::size_t(buckets.rows) + 1, 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QRectF box = bounds(items[i]);
        const double half = std::max(box.width(), box.height()) / 2;
        if (half > largeHalf) {
            cellOf[i] = Large;
            buckets.large.push_back(std::uint32_t(i));
            continue;
        }
        buckets.reach = std::max(buckets.reach, half);
        const QPointF middle = box.center();
        // A middle on the far edge would give a column one past the last; clamping keeps it in the
        // edge cell.
        const int column =
            std::clamp(int((middle.x() - area.minX) / buckets.cellWidth), 0, buckets.columns - 1);
        const int row =
            std::clamp(int((middle.y() - area.minY) / buckets.cellHeight), 0, buckets.rows - 1);
        // Numbered row by row, which lets forEachIn read neighbouring columns as one run of
        // cellItems.
        cellOf[i] =
            std::uint32_t(std::size_t(row) * std::size_t(buckets.columns) + std::size_t(column));
        ++buckets.cellStart[cellOf[i] + 1];
    }
    for (std::size_t c = 1; c < buckets.cellStart.size(); ++c)
        buckets.cellStart[c] += buckets.cellStart[c - 1];
    buckets.cellItems.assign(buckets.cellStart.back(), 0);
    // A copy of the starts that moves on as indices are written, because cellStart itself must
    // keep its values. Items of one cell stay in list order.
    std::vector<std::uint32_t> next(buckets.cellStart.begin(), buckets.cellStart.end() - 1);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (cellOf[i] != Large)
            buckets.cellItems[next[cellOf[i]]++] = std::uint32_t(i);
}

QRectF around(double x, double y, double halfWidth, double halfHeight) {
    return QRectF(x - halfWidth, y - halfHeight, 2 * halfWidth, 2 * halfHeight);
}

} // namespace

// Turns the box in quarter turns counterclockwise. With advance 100 and height 50 it is 0 to 100
// by -20 to 60; one turn maps (x, y) to (-y, x) and gives -60 to 20 by 0 to 100. A mirrored string
// runs from -100 to 0 before its turn.
QRectF boardTextBounds(const BoardScene::Text &text) {
    // The string's box before its turn, turned about its start.
    const bool mirrored = (text.rotation & Mirror) != 0;
    const double x0 = mirrored ? -text.advance : 0;
    const double x1 = mirrored ? 0 : text.advance;
    const double y0 = -text.height * 0.4, y1 = text.height * 1.2;
    QRectF box(QPointF(x0, y0), QPointF(x1, y1));
    switch (text.rotation & 3) {
    case 1:
        box = QRectF(QPointF(-y1, x0), QPointF(-y0, x1));
        break;
    case 2:
        box = QRectF(QPointF(-x1, -y1), QPointF(-x0, -y0));
        break;
    case 3:
        box = QRectF(QPointF(y0, -x1), QPointF(y1, -x0));
        break;
    default:
        break;
    }
    return box.normalized().translated(text.x, text.y);
}

QString boardLayerName(BoardLayerId layer) {
    // In the order of BoardLayerId, whose value is the index: a layer added to the enum needs its
    // name at the same place.
    static const char *const names[BoardLayerCount] = {
        "Top silkscreen", "Top mask openings", "Top copper",           "Inner copper 2",
        "Inner copper 3", "Inner copper 4",    "Inner copper 5",       "Plane 9",
        "Plane 10",       "Bottom copper",     "Bottom mask openings", "Bottom silkscreen",
        "Outline",        "Keep-out",          "Plated holes",         "Non-plated holes"};
    return QCoreApplication::translate("BoardScene", names[std::size_t(layer)]);
}

// The mask colours have an alpha of 0x90, so that the copper under them shows through.
QColor boardLayerColour(BoardLayerId layer) {
    switch (layer) {
    case BoardLayerId::TopSilkscreen:
        return QColor(0xF0, 0xF0, 0xF0);
    case BoardLayerId::TopMask:
        return QColor(0x20, 0xC0, 0x60, 0x90);
    case BoardLayerId::TopCopper:
        return QColor(0xD0, 0x40, 0x40);
    case BoardLayerId::MidCopper2:
        return QColor(0xC0, 0x80, 0x30);
    case BoardLayerId::MidCopper3:
        return QColor(0x90, 0xA0, 0x30);
    case BoardLayerId::MidCopper4:
        return QColor(0x30, 0xA0, 0x90);
    case BoardLayerId::MidCopper5:
        return QColor(0x80, 0x50, 0xC0);
    case BoardLayerId::Plane9:
        return QColor(0x60, 0x60, 0xA0);
    case BoardLayerId::Plane10:
        return QColor(0xA0, 0x60, 0x60);
    case BoardLayerId::BottomCopper:
        return QColor(0x40, 0x70, 0xE0);
    case BoardLayerId::BottomMask:
        return QColor(0x20, 0xA0, 0xC0, 0x90);
    case BoardLayerId::BottomSilkscreen:
        return QColor(0xE0, 0xC0, 0x50);
    case BoardLayerId::Outline:
        return QColor(0xF0, 0xE4, 0x42);
    case BoardLayerId::KeepOut:
        return QColor(0xC0, 0x40, 0xC0);
    case BoardLayerId::PlatedHoles:
        return QColor(0x00, 0x00, 0x00);
    case BoardLayerId::NonPlatedHoles:
        return QColor(0x40, 0xE0, 0xFF);
    }
    return Qt::gray;
}

// With starts 0, 4, 10 and ends 4, 8, 14, pad 5 steps back from the start 10 to component 1 and
// lies below its end 8, so the answer is 1. Pad 9 also reaches component 1 but lies past its end,
// which gives -1. The search needs the starts in ascending order.
int BoardScene::componentOfPad(std::size_t pad) const {
    // Components hold their pads in board order: the last that begins at
    // or before the pad, if it ends after it.
    const auto after = std::upper_bound(componentPadStarts.begin(), componentPadStarts.end(), pad);
    if (after == componentPadStarts.begin())
        return -1;
    const auto component = std::size_t(after - componentPadStarts.begin() - 1);
    return pad < componentPadEnds[component] ? int(component) : -1;
}

// The model must not be null; the scene shares ownership of it. Lists are filled first and
// bucketed last.
std::shared_ptr<const BoardScene> BoardScene::make(std::shared_ptr<const BoardModel> model,
                                                   const BoardSceneOptions &options) {
    auto scene = std::make_shared<BoardScene>();
    scene->model = model;
    for (std::size_t i = 0; i < BoardLayerCount; ++i)
        scene->layers[i].id = BoardLayerId(i);
    // Without a font the scene is still made, but addText then leaves out its strings.
    if (Result<StrokeFont> font = StrokeFont::hersheySimplex(); font)
        scene->font = std::make_shared<const StrokeFont>(std::move(font).value());
    const BoardModel &board = *model;
    const BoardExtent &extent = board.extent();
    scene->board = extent.empty ? MapRect{0, 0, 1000, 1000}
                                : MapRect{extent.minX, extent.minY, extent.maxX, extent.maxY};
    // 3 percent of the longer side, but at least 50 mil: a side of 4000 gives 120, one of 1000
    // gives 50. The widened view is also the area the buckets cover.
    const double margin =
        std::max(50.0, 0.03 * std::max(scene->board.width(), scene->board.height()));
    scene->view = {scene->board.minX - margin, scene->board.minY - margin,
                   scene->board.maxX + margin, scene->board.maxY + margin};

    const auto f = [](const BoardNumber &number) {
        return float(number.mil());
    };
    const float expansion = float(options.maskExpansionMil);
    // Takes the pad by value, so widening leaves the copper pad as it is. The expansion counts at
    // both ends: 60 mil with an expansion of 4 gives 68.
    const auto addMask = [&](BoardLayerId id, BoardScene::Pad pad) {
        pad.xSize += 2 * expansion;
        pad.ySize += 2 * expansion;
        layerOf(*scene, id).pads.push_back(pad);
    };

    // Moves on for each record, even one that lands on no layer, so that it stays the position in
    // the model's list.
    std::uint32_t index = 0;
    for (const PadView pad : board.pads()) {
        const BoardScene::Pad item{f(pad.x()),
                                   f(pad.y()),
                                   f(pad.xSize()),
                                   f(pad.ySize()),
                                   sceneShape(pad.shape()),
                                   {SourceKind::Pad, index}};
        const int layer = pad.layer();
        forLayers(layer, [&](BoardLayerId id) { layerOf(*scene, id).pads.push_back(item); });
        // A multi-layer pad gets an opening on both sides, a pad on one outer copper layer only on
        // its own side, and other pads none.
        if (layer == boardlayer::MultiLayer || layer == boardlayer::TopCopper)
            addMask(BoardLayerId::TopMask, item);
        if (layer == boardlayer::MultiLayer || layer == boardlayer::BottomCopper)
            addMask(BoardLayerId::BottomMask, item);
        const double hole = pad.hole().mil();
        // A 40 mil hole in a 40 by 40 pad is non-plated; in a 40 by 60 pad it is plated, as one
        // side is larger than the hole.
        if (pad.drilled() && hole > 0)
            layerOf(*scene, nonPlatedPad(item.xSize, item.ySize, hole)
                                ? BoardLayerId::NonPlatedHoles
                                : BoardLayerId::PlatedHoles)
                .holes.push_back({item.x, item.y, float(hole / 2), item.source});
        ++index;
    }
    index = 0;
    for (const ViaView via : board.vias()) {
        // A via without a size gets 0 and so neither copper nor mask opening, yet its hole is
        // still added below.
        const float diameter = via.hasSize() ? f(via.diameter()) : 0;
        const BoardScene::Pad item{f(via.x()), f(via.y()),   diameter,
                                   diameter,   Shape::Round, {SourceKind::Via, index}};
        if (diameter > 0) {
            forLayers(boardlayer::MultiLayer,
                      [&](BoardLayerId id) { layerOf(*scene, id).pads.push_back(item); });
            if (options.openVias) {
                addMask(BoardLayerId::TopMask, item);
                addMask(BoardLayerId::BottomMask, item);
            }
        }
        // Via holes go to the plated layer whatever the diameter; nonPlatedPad is not asked.
        if (const double hole = via.hole().mil(); hole > 0)
            layerOf(*scene, BoardLayerId::PlatedHoles)
                .holes.push_back({item.x, item.y, float(hole / 2), item.source});
        ++index;
    }
    index = 0;
    for (const TrackView track : board.tracks()) {
        const BoardScene::Segment item{f(track.x1()), f(track.y1()),    f(track.x2()),
                                       f(track.y2()), f(track.width()), {SourceKind::Track, index}};
        forLayers(track.layer(),
                  [&](BoardLayerId id) { layerOf(*scene, id).segments.push_back(item); });
        ++index;
    }
    index = 0;
    for (const ArcView arc : board.arcs()) {
        const BoardScene::Arc item{f(arc.xCentre()),
                                   f(arc.yCentre()),
                                   f(arc.radius()),
                                   f(arc.width()),
                                   std::uint8_t(arc.quadrants() & 15),
                                   {SourceKind::Arc, index}};
        forLayers(arc.layer(), [&](BoardLayerId id) { layerOf(*scene, id).arcs.push_back(item); });
        ++index;
    }
    // Appends the characters to one shared string and keeps an offset and a length, since a
    // pointer could dangle once texts grows. An item on both outer layers shares one copy. The
    // advance is worked out here, so boardTextBounds needs no font.
    const auto addText = [&](std::string_view text, double x, double y, double height, double width,
                             int rotation, int layer, SourceRef source) {
        if (text.empty() || height <= 0 || !scene->font)
            return;
        const auto begin = std::uint32_t(scene->texts.size());
        scene->texts.append(text);
        const BoardScene::Text item{float(x),
                                    float(y),
                                    float(height),
                                    float(width),
                                    float(boardTextAdvance(*scene->font, text, height)),
                                    std::uint8_t(rotation & (3 | Mirror)),
                                    begin,
                                    std::uint32_t(text.size()),
                                    source};
        forLayers(layer, [&](BoardLayerId id) { layerOf(*scene, id).texts.push_back(item); });
    };
    index = 0;
    for (const StringView string : board.strings()) {
        addText(string.text().text, string.x().mil(), string.y().mil(), string.height().mil(),
                string.width().mil(), string.rotation(), string.layer(),
                {SourceKind::String, index});
        ++index;
    }
    index = 0;
    for (const ComponentView component : board.components()) {
        const IndexRange pads = component.pads();
        // Added for each component, even one whose designator is left out, because componentOfPad
        // returns the position in these lists as the component's index.
        scene->componentPadStarts.push_back(std::uint32_t(pads.begin));
        scene->componentPadEnds.push_back(std::uint32_t(pads.end));
        const TextPlacement at = component.designatorPlacement();
        addText(component.designator().text, at.x.mil(), at.y.mil(), at.height.mil(),
                at.width.mil(), at.rotation.toInt(0), at.layer.toInt(),
                {SourceKind::Designator, index});
        ++index;
    }

    // The buckets hold positions in the finished lists, so an item added after this would not be
    // found.
    for (Layer &layer : scene->layers) {
        // A track may run right to left or downwards; without normalized() its negative width or
        // height would give a wrong half size.
        bucket(layer.segmentBuckets, layer.segments, scene->view, [](const BoardScene::Segment &s) {
            return QRectF(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2)).normalized();
        });
        bucket(layer.arcBuckets, layer.arcs, scene->view,
               [](const BoardScene::Arc &a) { return around(a.x, a.y, a.radius, a.radius); });
        bucket(layer.padBuckets, layer.pads, scene->view,
               [](const BoardScene::Pad &p) { return around(p.x, p.y, p.xSize / 2, p.ySize / 2); });
        bucket(layer.textBuckets, layer.texts, scene->view, boardTextBounds);
        bucket(layer.holeBuckets, layer.holes, scene->view,
               [](const BoardScene::Hole &h) { return around(h.x, h.y, h.radius, h.radius); });
    }
    return scene;
}

} // namespace vesk
