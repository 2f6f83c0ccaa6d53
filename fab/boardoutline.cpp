#include "fab/boardoutline.h"

#include "board/boardmodel.h"
#include "fab/boardmil.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>

namespace vesk {

namespace {

Point quarterPoint(Point centre, Mil radius, int turn) {
    switch (turn & 3) {
    case 0:
        return {centre.x + radius, centre.y};
    case 1:
        return {centre.x, centre.y + radius};
    case 2:
        return {centre.x - radius, centre.y};
    default:
        return {centre.x, centre.y - radius};
    }
}

Point startOf(const OutlinePiece &piece) {
    return piece.arc ? quarterPoint(piece.centre, piece.radius, piece.quarter) : piece.a;
}
Point endOf(const OutlinePiece &piece) {
    return piece.arc ? quarterPoint(piece.centre, piece.radius, piece.quarter + 1) : piece.b;
}

struct LayerPieces {
    std::vector<OutlinePiece> pieces;
    std::vector<std::size_t> unread;
};

LayerPieces piecesOn(const BoardModel &model, int layer) {
    LayerPieces found;
    for (const TrackView track : model.tracks()) {
        if (track.layer() != layer)
            continue;
        const auto x1 = exactMil(track.x1()), y1 = exactMil(track.y1());
        const auto x2 = exactMil(track.x2()), y2 = exactMil(track.y2());
        const auto width = exactMil(track.width());
        if (!x1 || !y1 || !x2 || !y2 || !width || *width < Mil{}) {
            found.unread.push_back(track.line());
            continue;
        }
        OutlinePiece piece;
        piece.a = {*x1, *y1};
        piece.b = {*x2, *y2};
        piece.width = *width;
        piece.line = track.line();
        if (piece.a != piece.b)
            found.pieces.push_back(piece);
    }
    for (const ArcView arc : model.arcs()) {
        if (arc.layer() != layer)
            continue;
        const auto x = exactMil(arc.xCentre()), y = exactMil(arc.yCentre());
        const auto radius = exactMil(arc.radius()), width = exactMil(arc.width());
        if (!x || !y || !radius || !width || *radius <= Mil{} || *width < Mil{}) {
            found.unread.push_back(arc.line());
            continue;
        }
        for (int quarter = 0; quarter < 4; ++quarter) {
            if (!arcHasQuadrant(arc.quadrants(), quarter))
                continue;
            OutlinePiece piece;
            piece.arc = true;
            piece.centre = {*x, *y};
            piece.radius = *radius;
            piece.quarter = quarter;
            piece.width = *width;
            piece.line = arc.line();
            found.pieces.push_back(piece);
        }
    }
    return found;
}

// The pieces of the closed loops among them (each part of the drawing in
// which every end meets an even number of others), in board order, and the
// ends that meet none.
struct Loops {
    std::vector<OutlinePiece> pieces;
    std::size_t count = 0;
    std::vector<LooseEnd> looseEnds;
};

Loops closedLoops(const std::vector<OutlinePiece> &pieces, int layer) {
    std::map<Point, std::size_t> vertexOf;
    std::vector<std::size_t> ends; // two a piece
    ends.reserve(pieces.size() * 2);
    for (const OutlinePiece &piece : pieces) {
        for (const Point p : {startOf(piece), endOf(piece)})
            ends.push_back(vertexOf.try_emplace(p, vertexOf.size()).first->second);
    }
    std::vector<std::size_t> parent(vertexOf.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    const auto root = [&](std::size_t v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    std::vector<std::size_t> degree(vertexOf.size(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        ++degree[ends[2 * i]];
        ++degree[ends[2 * i + 1]];
        parent[root(ends[2 * i])] = root(ends[2 * i + 1]);
    }
    std::vector<bool> open(vertexOf.size(), false);
    for (std::size_t v = 0; v < degree.size(); ++v) {
        if (degree[v] % 2 != 0)
            open[root(v)] = true;
    }
    Loops loops;
    std::vector<bool> counted(vertexOf.size(), false);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t r = root(ends[2 * i]);
        if (open[r])
            continue;
        loops.pieces.push_back(pieces[i]);
        if (!counted[r]) {
            counted[r] = true;
            ++loops.count;
        }
    }
    std::vector<bool> told(vertexOf.size(), false);
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::size_t v = ends[i];
        if (degree[v] % 2 == 0 || told[v])
            continue;
        told[v] = true;
        const OutlinePiece &piece = pieces[i / 2];
        loops.looseEnds.push_back({layer, i % 2 == 0 ? startOf(piece) : endOf(piece), piece.line});
    }
    return loops;
}

// The least and greatest x and y of every place the board gives exactly.
struct Extent {
    bool empty = true;
    Point low;
    Point high;
    void add(std::optional<Mil> x, std::optional<Mil> y) {
        if (!x || !y)
            return;
        if (empty) {
            low = high = {*x, *y};
            empty = false;
            return;
        }
        low = {std::min(low.x, *x), std::min(low.y, *y)};
        high = {std::max(high.x, *x), std::max(high.y, *y)};
    }
};

Extent boardExtent(const BoardModel &model) {
    Extent extent;
    for (const PadView pad : model.pads())
        extent.add(exactMil(pad.x()), exactMil(pad.y()));
    for (const ViaView via : model.vias())
        extent.add(exactMil(via.x()), exactMil(via.y()));
    for (const TrackView track : model.tracks()) {
        extent.add(exactMil(track.x1()), exactMil(track.y1()));
        extent.add(exactMil(track.x2()), exactMil(track.y2()));
    }
    for (const ArcView arc : model.arcs()) {
        const auto x = exactMil(arc.xCentre()), y = exactMil(arc.yCentre());
        const auto r = exactMil(arc.radius());
        if (x && y && r) {
            extent.add(*x - *r, *y - *r);
            extent.add(*x + *r, *y + *r);
        }
    }
    for (const StringView string : model.strings())
        extent.add(exactMil(string.x()), exactMil(string.y()));
    return extent;
}

std::string pointText(Point p) {
    return p.x.text() + "," + p.y.text();
}

} // namespace

BoardOutline boardOutline(const BoardModel &model) {
    BoardOutline outline;
    for (const auto &[layer, source] : {std::pair{boardlayer::Outline, OutlineSource::OutlineLayer},
                                        {boardlayer::KeepOut, OutlineSource::KeepOutLayer}}) {
        LayerPieces found = piecesOn(model, layer);
        outline.unreadLines.insert(outline.unreadLines.end(), found.unread.begin(),
                                   found.unread.end());
        Loops loops = closedLoops(found.pieces, layer);
        outline.looseEnds.insert(outline.looseEnds.end(), loops.looseEnds.begin(),
                                 loops.looseEnds.end());
        if (loops.count > 0) {
            outline.source = source;
            outline.pieces = std::move(loops.pieces);
            outline.loops = loops.count;
            return outline;
        }
    }
    const Extent extent = boardExtent(model);
    if (extent.empty)
        return outline;
    outline.source = OutlineSource::Extent;
    outline.loops = 1;
    const Point low{extent.low.x - ExtentMargin, extent.low.y - ExtentMargin};
    const Point high{extent.high.x + ExtentMargin, extent.high.y + ExtentMargin};
    const Point corners[] = {low, {high.x, low.y}, high, {low.x, high.y}};
    for (int i = 0; i < 4; ++i) {
        OutlinePiece side;
        side.a = corners[i];
        side.b = corners[(i + 1) % 4];
        side.width = ExtentFrameWidth;
        outline.pieces.push_back(side);
    }
    return outline;
}

std::string outlineSummary(const BoardOutline &outline) {
    std::string text;
    const std::string loops =
        std::to_string(outline.loops) + (outline.loops == 1 ? " closed loop" : " closed loops");
    switch (outline.source) {
    case OutlineSource::OutlineLayer:
        text = "outline from the " + loops + " of layer 11";
        break;
    case OutlineSource::KeepOutLayer:
        text = "outline from the " + loops + " of layer 12 (layer 11 has no closed loop)";
        break;
    case OutlineSource::Extent:
        text = "outline a frame " + ExtentMargin.text() +
               " mil outside the board's extent (layers 11 and 12 have no closed loop)";
        break;
    case OutlineSource::None:
        text = "no outline: the board has nothing with a place";
        break;
    }
    if (!outline.looseEnds.empty()) {
        text += "; " + std::to_string(outline.looseEnds.size()) + " loose end" +
                (outline.looseEnds.size() == 1 ? "" : "s") + " left out:";
        constexpr std::size_t shown = 8;
        for (std::size_t i = 0; i < outline.looseEnds.size() && i < shown; ++i) {
            const LooseEnd &end = outline.looseEnds[i];
            text += (i == 0 ? " " : ", ") + std::string("layer ") + std::to_string(end.layer) +
                    " at " + pointText(end.at) + " (line " + std::to_string(end.line) + ")";
        }
        if (outline.looseEnds.size() > shown)
            text += ", ...";
    }
    if (!outline.unreadLines.empty())
        text += "; " + std::to_string(outline.unreadLines.size()) +
                " outline record(s) with numbers that are no exact length left out, the first "
                "on line " +
                std::to_string(outline.unreadLines.front());
    return text;
}

} // namespace vesk
