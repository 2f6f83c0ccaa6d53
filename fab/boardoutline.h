#pragma once

#include "fab/fabgeometry.h"
#include "fab/mil.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

class BoardModel;

// One piece of an outline: a straight line from a to b, or a quarter of a
// circle (counter-clockwise, as LayerImage::addArc) around centre.
struct OutlinePiece {
    bool arc = false;
    Point a;
    Point b;
    Point centre;
    Mil radius;
    int quarter = 0;
    Mil width;
    std::size_t line = 0; // the board line of its record; 0 for the extent's frame
    std::size_t loop = 0; // its place in BoardOutline::loops
};

// Where a board's outline came from: the closed loops of the outline layer
// (11), else of the keep-out layer (12), else a frame 50 mil outside the
// extent of every record.
enum class OutlineSource { OutlineLayer, KeepOutLayer, Extent, None };

struct LooseEnd {
    int layer = 0;
    Point at;
    std::size_t line = 0; // the board line of a record that ends there
};

// A closed loop of the outline: the pieces that name it by their loop.
struct ClosedLoop {
    std::size_t pieces = 0;
    std::size_t firstLine = 0; // the earliest board line of its pieces
    Point low;                 // its box
    Point high;
    bool circle = false; // one arc record's full circle, alone
    bool nested = false; // inside a larger loop: a cut-out, not an outline of its own
    Point centre;        // the circle's
    Mil radius;
};

// The one reading of the outline that the Gerber layers, the fab package's
// checks and the board window share.
struct BoardOutline {
    OutlineSource source = OutlineSource::None;
    // The layer of the loops; with no closed loop the layer whose open pieces
    // are named (11, else 12), 0 when neither has a piece.
    int layer = 0;
    std::vector<OutlinePiece> pieces; // of the closed loops in board order, or the frame
    std::vector<ClosedLoop> loops;    // in the order of their first lines; the frame is one
    // Records of that layer with a piece in no closed loop.
    std::size_t openPieces = 0;
    // Ends of the layers looked at that meet no other end, layer by layer in
    // board order: the pieces there are left out of the outline.
    std::vector<LooseEnd> looseEnds;
    // Records of layers 11 and 12 whose numbers are not exact lengths.
    std::vector<std::size_t> unreadLines;

    bool closed() const {
        return source == OutlineSource::OutlineLayer || source == OutlineSource::KeepOutLayer;
    }
    std::size_t outerLoops() const;
};

// The frame's width, and how far it stands outside the extent.
inline constexpr Mil ExtentFrameWidth = Mil::whole(10);
inline constexpr Mil ExtentMargin = Mil::whole(50);

// The board's outline from its model; None only for a board with no record
// that has a place.
BoardOutline boardOutline(const BoardModel &model);

// A loop's pieces as short chords in mil, arcs bent as the drawing bends
// them: what a point is tested against to be inside.
std::vector<fabgeometry::Segment> loopChords(const BoardOutline &outline, std::size_t loop);

// One line for a person: where the outline came from, and its loose ends.
std::string outlineSummary(const BoardOutline &outline);

} // namespace vesk
