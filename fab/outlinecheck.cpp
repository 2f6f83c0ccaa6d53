/*
 * Turns the loops found for a board outline into one line on where the outline came from and a
 * list of warnings for a person. checkOutline works in stages and leaves early twice: without an
 * outline layer one warning says it all, and without a closed loop there is no area to hold the
 * copper against. Between those points it looks at loose ends, at several separate outlines and at
 * circles around holes. The helpers above it only make text or sort layers, and nothing here
 * changes the loops, the model or the drill data.
 */
#include "fab/outlinecheck.h"

#include <cmath>
#include <sstream>

namespace vesk {

using PlanePoint = fabgeometry::Point;

namespace {

// Rounds to hundredths, so 12.3456 reads 12.35, and the stream's default format drops trailing
// zeros, so 50.00 reads 50.
std::string number(double mil) {
    std::ostringstream out;
    out << std::round(mil * 100) / 100;
    return out.str();
}

std::string place(PlanePoint p) {
    return "(" + number(p.x) + ", " + number(p.y) + ")";
}

// Board points print through the text of their own coordinates, with no rounding by number().
std::string place(vesk::Point p) {
    return "(" + p.x.text() + ", " + p.y.text() + ")";
}

// What stands in for the outline, as the Gerber outline layer holds it.
std::string frameText(const OutlineLoops &loops) {
    // framed is set by outlineLoopsOf when the outline's source is the board's extent; frameLow
    // and frameHigh mean something only then.
    if (!loops.framed)
        return "nothing: the board has no place";
    return "a frame " + ExtentMargin.text() + " mil outside the board's extent, " +
           place(loops.frameLow) + " to " + place(loops.frameHigh);
}

// Takes in every layer number from top to bottom copper, and the multi-layer, which is asked for
// by itself.
bool isCopper(int layer) {
    return (layer >= boardlayer::TopCopper && layer <= boardlayer::BottomCopper) ||
           layer == boardlayer::MultiLayer;
}

} // namespace

OutlineCheck checkOutline(const OutlineLoops &loops, const BoardModel &model,
                          const BoardDrill &drill) {
    OutlineCheck out;
    const std::string layer = "layer " + std::to_string(loops.layer);
    // Layer 0 means that no outline was found, so the later stages have no loop or loose end to
    // work on.
    if (loops.layer == 0) {
        out.source = "none: no track or arc on layer 11 or 12; a frame outside the board's "
                     "extent stands in";
        out.warnings.push_back("no outline: no track or arc on layer 11 or 12; the fab gets " +
                               frameText(loops));
        return out;
    }
    // Nested loops are cut-outs and are not counted: a board with two cut-outs still has one
    // outline.
    std::size_t outer = 0;
    for (const OutlineLoop &loop : loops.loops)
        outer += loop.nested ? 0 : 1;
    if (!loops.closed()) {
        out.source = layer + ": open, no closed loop; " + frameText(loops) + " stands in";
    } else {
        out.source =
            layer + ": " + std::to_string(outer) + " closed loop" + (outer == 1 ? "" : "s");
        for (const OutlineLoop &loop : loops.loops) {
            if (!loop.nested)
                out.source += ", " + number(loop.maxX - loop.minX) + " x " +
                              number(loop.maxY - loop.minY) + " mil from line " +
                              std::to_string(loop.firstLine);
        }
        const std::size_t inner = loops.loops.size() - outer;
        if (inner > 0)
            out.source +=
                "; " + std::to_string(inner) + " loop" + (inner == 1 ? "" : "s") + " inside";
    }
    // Asked for closed outlines as well, because stray pieces can lie on the layer beside a good
    // loop.
    if (!loops.looseEnds.empty() || loops.openPieces > 0) {
        std::string ends;
        // At most eight ends are named: with eleven, the list closes with "and 3 more".
        for (std::size_t i = 0; i < loops.looseEnds.size() && i < 8; ++i)
            ends += (i == 0 ? "" : ", ") + place(loops.looseEnds[i].at) + " (line " +
                    std::to_string(loops.looseEnds[i].line) + ")";
        if (loops.looseEnds.size() > 8)
            ends += " and " + std::to_string(loops.looseEnds.size() - 8) + " more";
        out.warnings.push_back("open outline on " + layer + ": " +
                               std::to_string(loops.openPieces) + " piece" +
                               (loops.openPieces == 1 ? "" : "s") + " in no closed loop" +
                               (ends.empty() ? "" : ", loose ends at " + ends));
    }
    if (outer >= 2)
        out.warnings.push_back(std::to_string(outer) + " outlines on " + layer +
                               ": a panel of two boards, or two boards?");
    for (const OutlineLoop &loop : loops.loops) {
        if (!loop.circle)
            continue;
        for (const DrillHole &hole : drill.holes) {
            // Measured to the hole's centre, so a hole that straddles the circle counts when its
            // centre is within. The break below gives one warning per circle, however many holes
            // it surrounds.
            if (fabgeometry::distance({hole.xMil, hole.yMil}, loop.centre) < loop.radius) {
                out.warnings.push_back(
                    "a full circle on " + layer + " (line " + std::to_string(loop.firstLine) +
                    ", radius " + number(loop.radius) + " mil) around the hole at " +
                    place(PlanePoint{hole.xMil, hole.yMil}) + ": a cut-out or a mark?");
                break;
            }
        }
    }
    // With no loops inside() is false for every point, and all the copper would be reported as
    // outside.
    if (!loops.closed())
        return out;
    // Copper outside: each pad's and via's centre, each track's ends.
    std::size_t outside = 0;
    PlanePoint first;
    std::size_t firstLine = 0;
    const auto test = [&](PlanePoint p, std::size_t line) {
        if (loops.inside(p))
            return;
        if (outside++ == 0 || line < firstLine) {
            first = p;
            firstLine = line;
        }
    };
    for (const PadView pad : model.pads()) {
        if (isCopper(pad.layer()) && pad.x().present() && pad.y().present())
            test({pad.x().mil(), pad.y().mil()}, pad.line());
    }
    for (const ViaView via : model.vias())
        test({via.x().mil(), via.y().mil()}, via.line());
    // Each end is tested by itself, so a track wholly outside adds two places to the count.
    for (const TrackView track : model.tracks()) {
        if (isCopper(track.layer()) && track.y2().present()) {
            test({track.x1().mil(), track.y1().mil()}, track.line());
            test({track.x2().mil(), track.y2().mil()}, track.line());
        }
    }
    if (outside > 0)
        out.warnings.push_back("copper outside the outline: " + std::to_string(outside) + " place" +
                               (outside == 1 ? "" : "s") + ", the first at " + place(first) +
                               " (line " + std::to_string(firstLine) + ")");
    return out;
}

} // namespace vesk
