#pragma once

#include "board/boardmodel.h"
#include "fab/boardoutline.h"
#include "fab/fabgeometry.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

// The board's outline as the package's checks look at it: the loops of the
// one outline reading (boardOutline), each as chords in mil to test points
// against.
struct OutlineLoop {
    std::vector<fabgeometry::Segment> chords; // its pieces, arcs as short chords
    std::size_t pieces = 0;
    std::size_t firstLine = 0; // the earliest board line of its pieces
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool circle = false; // one full-circle arc
    bool nested = false; // inside another loop: a cut-out, not an outline of its own
    fabgeometry::Point centre;
    double radius = 0;
};

struct OutlineLoops {
    int layer = 0;                   // 11 or 12; 0 for none
    std::vector<OutlineLoop> loops;  // the closed loops of that layer; none for the frame
    std::vector<LooseEnd> looseEnds; // on the layer taken, in board order
    std::size_t openPieces = 0;      // records of that layer in no closed loop
    // The frame 50 mil outside the board's extent that the Gerber outline
    // holds when no loop is closed; empty when the board has no place at all.
    bool framed = false;
    vesk::Point frameLow;
    vesk::Point frameHigh;

    bool closed() const { return !loops.empty(); }
    // Whether p lies inside the loops that are not nested (the board's area).
    bool inside(fabgeometry::Point p) const;
};

OutlineLoops outlineLoopsOf(const BoardOutline &outline);
OutlineLoops findOutlineLoops(const BoardModel &model);

// Whether p lies inside the loop (even-odd over its chords).
bool insideLoop(const OutlineLoop &loop, fabgeometry::Point p);

} // namespace vesk
