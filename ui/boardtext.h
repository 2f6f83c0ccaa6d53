#pragma once

#include <QLineF>

#include <string_view>
#include <vector>

namespace vesk {

class StrokeFont;

// A board's string in the stroke font, laid out as the Gerber layers lay it
// out (fab/textlayout.h), in floating point for the screen: from (x, y) on
// its baseline, height that of a capital, turned by rotation's quarter turns
// counter-clockwise, x reversed first when 16 is added. A character the font
// lacks is drawn as '?'.
struct BoardTextPlace {
    double x = 0;
    double y = 0;
    double height = 0;
    int rotation = 0;
};

// How far the string runs along its baseline before it is turned (mil).
double boardTextAdvance(const StrokeFont &font, std::string_view text, double height);

// Appends the string's strokes, each a line in mil on the board.
void appendBoardTextStrokes(std::vector<QLineF> &lines, const StrokeFont &font,
                            std::string_view text, const BoardTextPlace &place);

} // namespace vesk
