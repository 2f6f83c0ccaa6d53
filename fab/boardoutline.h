#pragma once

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

struct BoardOutline {
    OutlineSource source = OutlineSource::None;
    std::vector<OutlinePiece> pieces; // of the closed loops, or the frame
    std::size_t loops = 0;
    // Ends of the layers looked at that meet no other end: the pieces there
    // are left out of the outline.
    std::vector<LooseEnd> looseEnds;
    // Records of layers 11 and 12 whose numbers are not exact lengths.
    std::vector<std::size_t> unreadLines;
};

// The frame's width, and how far it stands outside the extent.
inline constexpr Mil ExtentFrameWidth = Mil::whole(10);
inline constexpr Mil ExtentMargin = Mil::whole(50);

// The board's outline from its model; None only for a board with no record
// that has a place.
BoardOutline boardOutline(const BoardModel &model);

// One line for a person: where the outline came from, and its loose ends.
std::string outlineSummary(const BoardOutline &outline);

} // namespace vesk
