#pragma once

#include "base/result.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vesk {

// A stroke font: each character a set of polylines on a small grid, x from
// the glyph's left edge, y up from the baseline.
class StrokeFont {
public:
    struct GridPoint {
        std::int8_t x;
        std::int8_t y;
    };
    struct Glyph {
        int advance = 0;
        std::vector<std::vector<GridPoint>> strokes;
    };

    // The Hershey simplex roman font, from Debian's hershey-fonts-data,
    // built into the program.
    static Result<StrokeFont> hersheySimplex();

    // Glyphs in the Hershey font file form (".jhf"): one glyph a record, for
    // the characters from first on; y down from the grid's middle, as the
    // file has it, with the capitals from capTop to baseline.
    static Result<StrokeFont> fromJhf(std::string_view text, char first, int capTop, int baseline);

    // The glyph of c, or none when the font has no such character.
    const Glyph *glyph(char c) const;
    // Grid units from the baseline to the top of a capital.
    int capHeight() const { return m_capHeight; }

private:
    char m_first = ' ';
    int m_capHeight = 1;
    std::vector<Glyph> m_glyphs;
};

// The acknowledgement that the Hershey fonts' terms ask to go with them.
std::string_view hersheyAcknowledgement();

} // namespace vesk
