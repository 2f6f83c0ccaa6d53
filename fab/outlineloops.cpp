#include "fab/outlineloops.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace vesk {

using fabgeometry::Point;
using fabgeometry::Segment;

namespace {

struct Piece {
    std::vector<Segment> chords;
    Point ends[2];
    bool closedAlone = false; // a full circle
    std::size_t line = 0;
    Point centre;
    double radius = 0;
};

// Ends meet when they agree to a hundredth of a mil.
std::pair<long long, long long> keyOf(Point p) {
    return {std::llround(p.x * 100), std::llround(p.y * 100)};
}

std::vector<Piece> piecesOn(const BoardModel &model, int layer) {
    std::vector<Piece> out;
    for (const TrackView track : model.tracks()) {
        if (track.layer() != layer || !track.x2().present() || !track.y2().present())
            continue;
        Piece piece;
        piece.ends[0] = {track.x1().mil(), track.y1().mil()};
        piece.ends[1] = {track.x2().mil(), track.y2().mil()};
        piece.chords.push_back({piece.ends[0], piece.ends[1]});
        piece.line = track.line();
        out.push_back(std::move(piece));
    }
    for (const ArcView arc : model.arcs()) {
        if (arc.layer() != layer || !arc.radius().present())
            continue;
        const Point centre{arc.xCentre().mil(), arc.yCentre().mil()};
        const double radius = arc.radius().mil();
        for (const auto &[from, to] : fabgeometry::quadrantRuns(arc.quadrants())) {
            const std::vector<Point> points = fabgeometry::arcPoints(centre, radius, from, to);
            Piece piece;
            for (std::size_t i = 1; i < points.size(); ++i)
                piece.chords.push_back({points[i - 1], points[i]});
            piece.ends[0] = points.front();
            piece.ends[1] = points.back();
            piece.closedAlone = to - from == 4;
            piece.line = arc.line();
            piece.centre = centre;
            piece.radius = radius;
            out.push_back(std::move(piece));
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Piece &a, const Piece &b) { return a.line < b.line; });
    return out;
}

std::size_t findRoot(std::vector<std::size_t> &parent, std::size_t i) {
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

OutlineLoops loopsOf(std::vector<Piece> pieces, int layer) {
    OutlineLoops out;
    out.layer = layer;
    std::vector<std::size_t> parent(pieces.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Each place where ends meet, with the pieces that end there.
    std::map<std::pair<long long, long long>, std::vector<std::size_t>> ends;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].closedAlone)
            continue;
        for (const Point &end : pieces[i].ends)
            ends[keyOf(end)].push_back(i);
    }
    for (const auto &[key, at] : ends) {
        for (std::size_t k = 1; k < at.size(); ++k)
            parent[findRoot(parent, at[k])] = findRoot(parent, at[0]);
    }
    // A group is closed when every place where its ends meet has an even count.
    std::vector<bool> open(pieces.size(), false);
    for (const auto &[key, at] : ends) {
        if (at.size() % 2 != 0)
            open[findRoot(parent, at[0])] = true;
    }
    std::map<std::size_t, OutlineLoop> groups; // by root, in board order of their first piece
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t root = findRoot(parent, i);
        if (open[root]) {
            ++out.openPieces;
            continue;
        }
        OutlineLoop &loop = groups[root];
        if (loop.pieces == 0) {
            loop.firstLine = pieces[i].line;
            loop.minX = loop.maxX = pieces[i].ends[0].x;
            loop.minY = loop.maxY = pieces[i].ends[0].y;
            loop.circle = pieces[i].closedAlone;
            loop.centre = pieces[i].centre;
            loop.radius = pieces[i].radius;
        } else {
            loop.circle = false;
        }
        ++loop.pieces;
        for (const Segment &chord : pieces[i].chords) {
            loop.chords.push_back(chord);
            for (const Point &p : {chord.a, chord.b}) {
                loop.minX = std::min(loop.minX, p.x);
                loop.maxX = std::max(loop.maxX, p.x);
                loop.minY = std::min(loop.minY, p.y);
                loop.maxY = std::max(loop.maxY, p.y);
            }
        }
    }
    for (auto &[root, loop] : groups)
        out.loops.push_back(std::move(loop));
    std::stable_sort(
        out.loops.begin(), out.loops.end(),
        [](const OutlineLoop &a, const OutlineLoop &b) { return a.firstLine < b.firstLine; });
    for (OutlineLoop &loop : out.loops) {
        const Point probe = loop.chords.front().a;
        for (const OutlineLoop &other : out.loops) {
            if (&other != &loop && insideLoop(other, probe) &&
                (other.maxX - other.minX) * (other.maxY - other.minY) >
                    (loop.maxX - loop.minX) * (loop.maxY - loop.minY))
                loop.nested = true;
        }
    }
    for (const auto &[key, at] : ends) {
        if (at.size() % 2 == 0)
            continue;
        out.looseEnds.push_back(
            {{double(key.first) / 100, double(key.second) / 100}, pieces[at.front()].line});
    }
    std::stable_sort(out.looseEnds.begin(), out.looseEnds.end(),
                     [](const LooseEnd &a, const LooseEnd &b) { return a.line < b.line; });
    return out;
}

} // namespace

bool insideLoop(const OutlineLoop &loop, Point p) {
    bool in = false;
    for (const Segment &s : loop.chords) {
        if ((s.a.y > p.y) != (s.b.y > p.y)) {
            const double x = s.a.x + (p.y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y);
            if (x > p.x)
                in = !in;
        }
    }
    return in;
}

bool OutlineLoops::inside(Point p) const {
    for (const OutlineLoop &loop : loops) {
        if (loop.nested)
            continue;
        if (insideLoop(loop, p))
            return true;
        // On the line itself counts as inside.
        for (const Segment &s : loop.chords) {
            if (fabgeometry::pointSegmentDistance(p, s) < 1e-6)
                return true;
        }
    }
    return false;
}

OutlineLoops findOutlineLoops(const BoardModel &model) {
    OutlineLoops first = loopsOf(piecesOn(model, boardlayer::Outline), boardlayer::Outline);
    if (first.closed())
        return first;
    OutlineLoops second = loopsOf(piecesOn(model, boardlayer::KeepOut), boardlayer::KeepOut);
    if (second.closed() || (first.looseEnds.empty() && first.openPieces == 0 &&
                            (!second.looseEnds.empty() || second.openPieces > 0)))
        return second;
    if (first.looseEnds.empty() && first.openPieces == 0)
        first.layer = 0;
    return first;
}

} // namespace vesk
