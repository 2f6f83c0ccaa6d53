#pragma once

#include "board/boardmodel.h"
#include "fab/fabgeometry.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

// The board's outline as the package finds it: the closed loops of the
// tracks and arcs on layer 11, or on layer 12 where layer 11 has none. The
// Gerber layers find the same loops for their outline layer; the two finders
// are to become one.
struct OutlineLoop {
    std::vector<fabgeometry::Segment> chords; // its pieces, arcs as short chords
    std::size_t pieces = 0;
    std::size_t firstLine = 0; // the board line of its first piece
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool circle = false; // one full-circle arc
    bool nested = false; // inside another loop: a cut-out, not an outline of its own
    fabgeometry::Point centre;
    double radius = 0;
};

struct LooseEnd {
    fabgeometry::Point at;
    std::size_t line = 0; // of the piece that ends there
};

struct OutlineLoops {
    int layer = 0; // 11 or 12; 0 for none
    std::vector<OutlineLoop> loops;
    std::vector<LooseEnd> looseEnds; // on the layer taken, in board order
    std::size_t openPieces = 0;      // pieces of that layer in no closed loop

    bool closed() const { return !loops.empty(); }
    // Whether p lies inside the loops that are not nested (the board's area).
    bool inside(fabgeometry::Point p) const;
};

OutlineLoops findOutlineLoops(const BoardModel &model);

// Whether p lies inside the loop (even-odd over its chords).
bool insideLoop(const OutlineLoop &loop, fabgeometry::Point p);

} // namespace vesk
