#pragma once

#include "base/result.h"
#include "fab/layerimage.h"
#include "fab/strokefont.h"

#include <cstddef>
#include <string_view>

namespace vesk {

// Where and how a board's string is drawn. The string starts at `at`, on
// its baseline, and runs along +x before it is turned; `height` is that of
// a capital; `rotation` is quarter turns counter-clockwise (0 to 3) about
// `at`, plus 16 when the string is mirrored (x reversed before the turn, so
// that it reads from the other side of the board).
struct StrokePlacement {
    Point at;
    Mil height;
    Mil lineWidth;
    int rotation = 0;
};

// How a string goes into a layer: each stroke a draw of its own, or each
// character one flash of a macro of its strokes (one macro for each
// character, height, width and rotation used), which draws the same and
// writes a fraction of the text.
enum class TextDrawing : std::uint8_t { Strokes, GlyphFlashes };

// The string's strokes as round draws of the line width, each point on the
// Gerber grid (a thousandth of a mil, to the nearest). A character the font
// lacks is drawn as '?'; the result is how many there were, so that the
// caller can warn. Refused: a rotation other than 0-3 or 16-19, a height or
// width below zero, a height beyond 100 inches.
//
// As glyph flashes, each character is flashed where its pen starts on the
// grid and its points are placed from there, so that a point may lie a
// thousandth of a mil from where its stroke would put it; a line of no
// width is drawn as strokes still (a macro's line needs a width).
Result<std::size_t> addText(LayerImage &image, const StrokeFont &font, std::string_view text,
                            const StrokePlacement &placement, ApertureFunction function,
                            std::uint32_t origin = 0, TextDrawing drawing = TextDrawing::Strokes);

// How far the pen moves along the baseline over the string (each glyph's
// advance, side bearings included) before it is turned, and how high its
// capitals stand; the line width not counted.
struct TextExtent {
    Mil advance;
    Mil capHeight;
};
TextExtent textExtent(const StrokeFont &font, std::string_view text, Mil height);

} // namespace vesk
