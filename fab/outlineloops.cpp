/*
 * Carries the outline reading over into loops measured in mil and tells whether a point lies on
 * the board. findOutlineLoops reads the outline from the model and outlineLoopsOf converts it;
 * OutlineLoops::inside then works on the chords stored there.
 */
#include "fab/outlineloops.h"

namespace vesk {

using PlanePoint = fabgeometry::Point;
using fabgeometry::Segment;

namespace {

double toMil(Mil m) {
    return double(m.micromil) / double(Mil::PerMil);
}

PlanePoint toPlane(Point p) {
    return {toMil(p.x), toMil(p.y)};
}

} // namespace

bool insideLoop(const OutlineLoop &loop, PlanePoint p) {
    return fabgeometry::insideChords(loop.chords, p);
}

// Nested loops are skipped, not subtracted, so a point in a cut-out still counts as inside the
// board.
bool OutlineLoops::inside(PlanePoint p) const {
    for (const OutlineLoop &loop : loops) {
        if (loop.nested)
            continue;
        if (insideLoop(loop, p))
            return true;
        // On the line itself counts as inside.
        for (const Segment &s : loop.chords) {
            // The small tolerance, in mil, catches points on an edge that rounding would put just
            // outside.
            if (fabgeometry::pointSegmentDistance(p, s) < 1e-6)
                return true;
        }
    }
    return false;
}

OutlineLoops outlineLoopsOf(const BoardOutline &outline) {
    OutlineLoops out;
    out.layer = outline.layer;
    out.openPieces = outline.openPieces;
    for (const LooseEnd &end : outline.looseEnds) {
        if (end.layer == outline.layer)
            out.looseEnds.push_back(end);
    }
    // The frame goes into its own fields and not into loops, so that closed() stays false for a
    // board without a real outline.
    if (outline.source == OutlineSource::Extent) {
        out.framed = true;
        out.frameLow = outline.loops.front().low;
        out.frameHigh = outline.loops.front().high;
    }
    if (!outline.closed())
        return out;
    for (std::size_t k = 0; k < outline.loops.size(); ++k) {
        const ClosedLoop &closed = outline.loops[k];
        OutlineLoop loop;
        loop.chords = loopChords(outline, k);
        loop.pieces = closed.pieces;
        loop.firstLine = closed.firstLine;
        loop.minX = toMil(closed.low.x);
        loop.minY = toMil(closed.low.y);
        loop.maxX = toMil(closed.high.x);
        loop.maxY = toMil(closed.high.y);
        loop.circle = closed.circle;
        loop.nested = closed.nested;
        loop.centre = toPlane(closed.centre);
        loop.radius = toMil(closed.radius);
        out.loops.push_back(std::move(loop));
    }
    return out;
}

OutlineLoops findOutlineLoops(const BoardModel &model) {
    return outlineLoopsOf(boardOutline(model));
}

} // namespace vesk
