/*
 * Finds a board's edge as closed loops of exact tracks and quarter arcs, from one layer, else a
 * second, and failing both draws a frame round the places on the board. Records are read in parts
 * on threads and joined in board order, so the result does not depend on thread timing. Pieces
 * join where their end points are exactly equal, and a connected group with an odd count of piece
 * ends at some point is dropped and told as loose ends. The loops kept are tested for lying inside
 * larger ones, and the result can be put into words as a summary.
 */
#include "fab/boardoutline.h"

#include "board/boardmodel.h"
#include "board/partrecords.h"
#include "fab/boardmil.h"
#include "files/workerthreads.h"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <optional>

namespace vesk {

namespace {

// The turn counts quarter circles from +x towards +y and wraps, so the end of quarter 3, turn 4,
// is turn 0 again. With centre (100, 100) and radius 50, quarter 3 runs from (100, 50) to (150,
// 100).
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

// An arc piece has no a and b filled in, so its ends come from centre and radius. Two neighbouring
// quarters of one arc get their shared point from the same sum, which is what makes them join
// exactly.
Point startOf(const OutlinePiece &piece) {
    return piece.arc ? quarterPoint(piece.centre, piece.radius, piece.quarter) : piece.a;
}
Point endOf(const OutlinePiece &piece) {
    return piece.arc ? quarterPoint(piece.centre, piece.radius, piece.quarter + 1) : piece.b;
}

// What one layer's records gave. A record with an unusable number gives no piece, just its line in
// unread.
struct LayerPieces {
    std::vector<OutlinePiece> pieces;
    std::vector<std::size_t> unread;
};

// What read(result, view) makes of each record of the list, part by part
// of the model on threads, one result a part in board order.
template <typename Result, typename List, typename Read>
std::vector<Result> readByParts(const List &list, Read read) {
    const std::size_t parts = std::max<std::size_t>(1, partsOf(list));
    std::vector<Result> results(parts);
    // Each call writes to its own results[k], so no lock is needed. The one read is shared by all
    // the calls and must not change anything outside the result it is given.
    runOnThreads(parts, [&](std::size_t k) {
        for (const auto view : PartRecords(list, k, parts))
            read(results[k], view);
    });
    return results;
}

// The index into the two-sided arrays, or -1 for a layer that takes no part. It must agree with
// the order in which boardOutline walks the layers.
int outlineSide(int layer) {
    return layer == boardlayer::Outline ? 0 : layer == boardlayer::KeepOut ? 1 : -1;
}

void addTrack(LayerPieces &found, const TrackView &track) {
    const auto x1 = exactMil(track.x1()), y1 = exactMil(track.y1());
    const auto x2 = exactMil(track.x2()), y2 = exactMil(track.y2());
    const auto width = exactMil(track.width());
    // A width of zero is accepted, a negative one is not. One bad number drops the whole record,
    // since a guessed end could join the wrong pieces.
    if (!x1 || !y1 || !x2 || !y2 || !width || *width < Mil{}) {
        found.unread.push_back(track.line());
        return;
    }
    OutlinePiece piece;
    piece.a = {*x1, *y1};
    piece.b = {*x2, *y2};
    piece.width = *width;
    piece.line = track.line();
    // A track of no length would add two ends to a single point, keeping its count even, and so
    // pass as a closed loop of its own.
    if (piece.a != piece.b)
        found.pieces.push_back(piece);
}

void addArc(LayerPieces &found, const ArcView &arc) {
    const auto x = exactMil(arc.xCentre()), y = exactMil(arc.yCentre());
    const auto radius = exactMil(arc.radius()), width = exactMil(arc.width());
    // The radius must be above zero, or all the quarter ends would fall on the centre.
    if (!x || !y || !radius || !width || *radius <= Mil{} || *width < Mil{}) {
        found.unread.push_back(arc.line());
        return;
    }
    // One arc record gives up to four pieces, all with the same line number; the circle test and
    // the count of open records in closedLoops rely on that.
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

void append(LayerPieces &to, const LayerPieces &from) {
    to.pieces.insert(to.pieces.end(), from.pieces.begin(), from.pieces.end());
    to.unread.insert(to.unread.end(), from.unread.begin(), from.unread.end());
}

// The pieces of layers 11 and 12, tracks in board order and then arcs, from
// one pass over each list.
std::array<LayerPieces, 2> outlineLayerPieces(const BoardModel &model) {
    using Sides = std::array<LayerPieces, 2>;
    const std::vector<Sides> tracks =
        readByParts<Sides>(model.tracks(), [](Sides &sides, const TrackView &track) {
            if (const int side = outlineSide(track.layer()); side >= 0)
                addTrack(sides[side], track);
        });
    const std::vector<Sides> arcs =
        readByParts<Sides>(model.arcs(), [](Sides &sides, const ArcView &arc) {
            if (const int side = outlineSide(arc.layer()); side >= 0)
                addArc(sides[side], arc);
        });
    // Parts are joined by their index, not by which thread ended first. This order decides how
    // closedLoops numbers points and which piece names a loose end.
    Sides joined;
    for (int side = 0; side < 2; ++side) {
        for (const Sides &part : tracks)
            append(joined[side], part[side]);
        for (const Sides &part : arcs)
            append(joined[side], part[side]);
    }
    return joined;
}

// The closed loops among them: each part of the drawing in which every end
// meets an even number of others. Pieces stay in board order.
struct LayerLoops {
    std::vector<OutlinePiece> pieces; // of the closed loops, each naming its loop
    std::vector<ClosedLoop> loops;
    std::size_t openRecords = 0;
    std::vector<LooseEnd> looseEnds;
};

// Doubles serve for the inside test and for comparing areas. Joining ends stays with the exact Mil
// values, where rounding cannot part two equal points.
double toMil(Mil m) {
    return double(m.micromil) / double(Mil::PerMil);
}

fabgeometry::Point toPlane(Point p) {
    return {toMil(p.x), toMil(p.y)};
}

// Numbers the distinct end points, groups connected pieces by union-find, then keeps the groups in
// which each point has an even count of ends. The order of steps matters: a root is final only
// after the last piece is linked.
LayerLoops closedLoops(const std::vector<OutlinePiece> &pieces, int layer) {
    std::map<Point, std::size_t> vertexOf;
    std::vector<std::size_t> ends; // two a piece
    ends.reserve(pieces.size() * 2);
    for (const OutlinePiece &piece : pieces) {
        // A new point gets the next number, a known one keeps its own. Piece i has its start at
        // ends[2 * i] and its end at ends[2 * i + 1].
        for (const Point p : {startOf(piece), endOf(piece)})
            ends.push_back(vertexOf.try_emplace(p, vertexOf.size()).first->second);
    }
    std::vector<std::size_t> parent(vertexOf.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    const auto root = [&](std::size_t v) {
        // Each step also points v at its grandparent, which shortens later walks without changing
        // the root.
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
        // One odd point opens its whole group. A rectangle of four tracks with a fifth hanging
        // from a corner has counts 3 at that corner and 1 at the free end, so all five records are
        // left out and two loose ends are told.
        if (degree[v] % 2 != 0)
            open[root(v)] = true;
    }
    LayerLoops found;
    // Loops first numbered by their roots, then by their first lines.
    std::map<std::size_t, std::size_t> loopOfRoot;
    std::vector<std::size_t> openLines;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t r = root(ends[2 * i]);
        if (open[r]) {
            openLines.push_back(pieces[i].line);
            continue;
        }
        // The number offered is the next free place in found.loops, so isNew holds exactly when a
        // loop must be pushed for it.
        const auto [at, isNew] = loopOfRoot.try_emplace(r, found.loops.size());
        const Point from = startOf(pieces[i]), to = endOf(pieces[i]);
        // The two ends are enough for an arc's box too: within one quarter, x and y each run one
        // way from end to end. Line width is not counted.
        const Point low{std::min(from.x, to.x), std::min(from.y, to.y)};
        const Point high{std::max(from.x, to.x), std::max(from.y, to.y)};
        if (isNew) {
            ClosedLoop loop;
            loop.firstLine = pieces[i].line;
            loop.low = low;
            loop.high = high;
            loop.centre = pieces[i].centre;
            loop.radius = pieces[i].radius;
            loop.circle = pieces[i].arc;
            found.loops.push_back(loop);
        }
        // Taken after the push above, which may move the loops in memory.
        ClosedLoop &loop = found.loops[at->second];
        ++loop.pieces;
        loop.firstLine = std::min(loop.firstLine, pieces[i].line);
        loop.low = {std::min(loop.low.x, low.x), std::min(loop.low.y, low.y)};
        loop.high = {std::max(loop.high.x, high.x), std::max(loop.high.y, high.y)};
        // A circle: the four quarters of one arc record and nothing else.
        loop.circle = loop.circle && pieces[i].arc && pieces[i].line == loop.firstLine &&
                      pieces[i].centre == loop.centre && pieces[i].radius == loop.radius;
        found.pieces.push_back(pieces[i]);
        found.pieces.back().loop = at->second;
    }
    // The count of pieces is known only now; an arc record with fewer quarters is no circle.
    for (ClosedLoop &loop : found.loops)
        loop.circle = loop.circle && loop.pieces == 4;
    // Several quarters of one arc repeat its line, so sorting and dropping repeats counts records,
    // not pieces.
    std::sort(openLines.begin(), openLines.end());
    found.openRecords =
        std::size_t(std::unique(openLines.begin(), openLines.end()) - openLines.begin());
    // In the order of their first lines.
    std::vector<std::size_t> order(found.loops.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return found.loops[a].firstLine < found.loops[b].firstLine;
    });
    std::vector<std::size_t> placeOf(order.size());
    std::vector<ClosedLoop> sorted;
    for (std::size_t k = 0; k < order.size(); ++k) {
        placeOf[order[k]] = k;
        sorted.push_back(found.loops[order[k]]);
    }
    found.loops = std::move(sorted);
    for (OutlinePiece &piece : found.pieces)
        piece.loop = placeOf[piece.loop];
    std::vector<bool> told(vertexOf.size(), false);
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::size_t v = ends[i];
        // A point where three open pieces meet is told once, by the first piece that touches it.
        if (degree[v] % 2 == 0 || told[v])
            continue;
        told[v] = true;
        const OutlinePiece &piece = pieces[i / 2];
        found.looseEnds.push_back({layer, i % 2 == 0 ? startOf(piece) : endOf(piece), piece.line});
    }
    // Being stable, this keeps a record's start before its end when both are loose.
    std::stable_sort(found.looseEnds.begin(), found.looseEnds.end(),
                     [](const LooseEnd &a, const LooseEnd &b) { return a.line < b.line; });
    return found;
}

// A loop whose first point lies inside a larger loop is a cut-out.
void markNested(BoardOutline &outline) {
    // chords[k] holds loop k's edge as straight segments, made once here because every pair of
    // loops may need it.
    std::vector<std::vector<fabgeometry::Segment>> chords;
    std::vector<fabgeometry::Point> probe(outline.loops.size());
    std::vector<bool> probed(outline.loops.size(), false);
    for (std::size_t k = 0; k < outline.loops.size(); ++k)
        chords.push_back(loopChords(outline, k));
    for (const OutlinePiece &piece : outline.pieces) {
        if (!probed[piece.loop]) {
            probed[piece.loop] = true;
            probe[piece.loop] = toPlane(startOf(piece));
        }
    }
    // The area of the loop's box, not of its shape, used just to rank sizes.
    const auto area = [](const ClosedLoop &loop) {
        return toMil(loop.high.x - loop.low.x) * toMil(loop.high.y - loop.low.y);
    };
    for (std::size_t k = 0; k < outline.loops.size(); ++k) {
        for (std::size_t other = 0; other < outline.loops.size(); ++other) {
            // A loop must have the greater box to contain another, so two loops of equal box never
            // nest in each other. The flag holds no depth: a loop two levels down is marked the
            // same way.
            if (other != k && area(outline.loops[other]) > area(outline.loops[k]) &&
                fabgeometry::insideChords(chords[other], probe[k]))
                outline.loops[k].nested = true;
        }
    }
}

// The least and greatest x and y of every place the board gives exactly.
struct Extent {
    // Tells an extent with no place yet from one whose single place is the origin.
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

// Takes centres and ends alone; pad sizes and line widths do not widen the extent. Each list is
// read in parts, then the parts' corners are merged.
Extent boardExtent(const BoardModel &model) {
    std::vector<std::vector<Extent>> parts;
    parts.push_back(readByParts<Extent>(model.pads(), [](Extent &extent, const PadView &pad) {
        extent.add(exactMil(pad.x()), exactMil(pad.y()));
    }));
    parts.push_back(readByParts<Extent>(model.vias(), [](Extent &extent, const ViaView &via) {
        extent.add(exactMil(via.x()), exactMil(via.y()));
    }));
    parts.push_back(readByParts<Extent>(model.tracks(), [](Extent &extent, const TrackView &track) {
        extent.add(exactMil(track.x1()), exactMil(track.y1()));
        extent.add(exactMil(track.x2()), exactMil(track.y2()));
    }));
    parts.push_back(readByParts<Extent>(model.arcs(), [](Extent &extent, const ArcView &arc) {
        const auto x = exactMil(arc.xCentre()), y = exactMil(arc.yCentre());
        const auto r = exactMil(arc.radius());
        // An arc counts as its full circle, whichever quadrants it draws: centre (100, 100) and
        // radius 50 add (50, 50) and (150, 150).
        if (x && y && r) {
            extent.add(*x - *r, *y - *r);
            extent.add(*x + *r, *y + *r);
        }
    }));
    parts.push_back(
        readByParts<Extent>(model.strings(), [](Extent &extent, const StringView &string) {
            extent.add(exactMil(string.x()), exactMil(string.y()));
        }));
    Extent extent;
    for (const std::vector<Extent> &list : parts) {
        for (const Extent &part : list) {
            // The unset corners of an empty part would otherwise count as real places.
            if (!part.empty) {
                extent.add(part.low.x, part.low.y);
                extent.add(part.high.x, part.high.y);
            }
        }
    }
    return extent;
}

std::string pointText(Point p) {
    return p.x.text() + "," + p.y.text();
}

} // namespace

std::size_t BoardOutline::outerLoops() const {
    return std::size_t(std::count_if(loops.begin(), loops.end(),
                                     [](const ClosedLoop &loop) { return !loop.nested; }));
}

// The segments come in the order of the pieces, not walked round the loop. A track gives one
// segment, a quarter arc a run of them between neighbouring points.
std::vector<fabgeometry::Segment> loopChords(const BoardOutline &outline, std::size_t loop) {
    std::vector<fabgeometry::Segment> chords;
    for (const OutlinePiece &piece : outline.pieces) {
        if (piece.loop != loop)
            continue;
        if (!piece.arc) {
            chords.push_back({toPlane(piece.a), toPlane(piece.b)});
            continue;
        }
        const std::vector<fabgeometry::Point> points = fabgeometry::arcPoints(
            toPlane(piece.centre), toMil(piece.radius), piece.quarter, piece.quarter + 1);
        for (std::size_t i = 1; i < points.size(); ++i)
            chords.push_back({points[i - 1], points[i]});
    }
    return chords;
}

BoardOutline boardOutline(const BoardModel &model) {
    BoardOutline outline;
    std::size_t openRecords[2] = {0, 0};
    std::array<LayerPieces, 2> sides = outlineLayerPieces(model);
    int side = 0;
    // The first layer with a closed loop wins and ends the search. Unread lines and loose ends
    // gathered from an earlier layer stay in the result.
    for (const auto &[layer, source] : {std::pair{boardlayer::Outline, OutlineSource::OutlineLayer},
                                        {boardlayer::KeepOut, OutlineSource::KeepOutLayer}}) {
        LayerPieces &found = sides[side];
        outline.unreadLines.insert(outline.unreadLines.end(), found.unread.begin(),
                                   found.unread.end());
        LayerLoops loops = closedLoops(found.pieces, layer);
        outline.looseEnds.insert(outline.looseEnds.end(), loops.looseEnds.begin(),
                                 loops.looseEnds.end());
        openRecords[side++] = loops.openRecords;
        if (!loops.loops.empty()) {
            outline.source = source;
            outline.layer = layer;
            outline.pieces = std::move(loops.pieces);
            outline.loops = std::move(loops.loops);
            outline.openPieces = loops.openRecords;
            // Must follow the two moves above, since it reads the pieces and loops from the
            // outline itself.
            markNested(outline);
            return outline;
        }
    }
    // No closed loop: the open pieces named are those of layer 11, else 12.
    if (openRecords[0] > 0) {
        outline.layer = boardlayer::Outline;
        outline.openPieces = openRecords[0];
    } else if (openRecords[1] > 0) {
        outline.layer = boardlayer::KeepOut;
        outline.openPieces = openRecords[1];
    }
    const Extent extent = boardExtent(model);
    if (extent.empty)
        return outline;
    outline.source = OutlineSource::Extent;
    const Point low{extent.low.x - ExtentMargin, extent.low.y - ExtentMargin};
    const Point high{extent.high.x + ExtentMargin, extent.high.y + ExtentMargin};
    ClosedLoop frame;
    frame.pieces = 4;
    frame.low = low;
    frame.high = high;
    outline.loops.push_back(frame);
    // Corners in order round the frame; the index wraps modulo 4, so the fourth side ends at the
    // first corner.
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

// One outer loop and two nested ones on layer 11 read "outline from the 1 closed loop of layer 11
// and 2 loops inside it".
std::string outlineSummary(const BoardOutline &outline) {
    std::string text;
    const std::size_t outer = outline.outerLoops();
    const std::size_t inner = outline.loops.size() - outer;
    std::string loops = std::to_string(outer) + (outer == 1 ? " closed loop" : " closed loops");
    const std::string inside = inner == 0 ? std::string()
                                          : " and " + std::to_string(inner) +
                                                (inner == 1 ? " loop" : " loops") + " inside " +
                                                (outer == 1 ? "it" : "them");
    switch (outline.source) {
    case OutlineSource::OutlineLayer:
        text = "outline from the " + loops + " of layer 11" + inside;
        break;
    case OutlineSource::KeepOutLayer:
        text = "outline from the " + loops + " of layer 12" + inside +
               " (layer 11 has no closed loop)";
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
        // The count above is the full one; the places named stop at eight, so ten loose ends list
        // eight and then an ellipsis.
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
