/*
 * Parses Hershey-form text into polyline glyphs and looks them up by character. Records are read
 * one after another, and a record's place in the text decides its character, counted from the
 * first; the glyph number in the file is skipped. The y axis is flipped on the way in, so that
 * glyphs stand on a baseline at 0. One malformed record fails the whole font, since a gap would
 * shift the characters after it.
 */
#include "fab/strokefont.h"

#include "fab/hersheysimplex.h"

#include <string>

namespace vesk {

namespace {

// In the Hershey form each coordinate is a letter, 'R' the grid's middle.
constexpr int GridMiddle = 'R';

Error badFont(std::size_t glyph, std::string_view why) {
    return Error{ErrorKind::BadArgument, "the stroke font's glyph " + std::to_string(glyph + 1) +
                                             " is not in the Hershey form: " + std::string(why)};
}

} // namespace

std::string_view hersheyAcknowledgement() {
    return "The Hershey Fonts were originally created by Dr. A. V. Hershey while working at "
           "the U. S. National Bureau of Standards. The format of the Font data in this "
           "distribution was originally created by James Hurt, Cognition, Inc., 900 Technology "
           "Park Drive, Billerica, MA 01821.";
}

Result<StrokeFont> StrokeFont::hersheySimplex() {
    // The simplex capitals stand from -12 to the baseline at 9.
    return fromJhf(hersheySimplexJhf(), ' ', -12, 9);
}

Result<StrokeFont> StrokeFont::fromJhf(std::string_view text, char first, int capTop,
                                       int baseline) {
    StrokeFont font;
    font.m_first = first;
    // y runs down in the file, so the baseline is the larger number: 9 - (-12) = 21 for the
    // simplex font.
    font.m_capHeight = baseline - capTop;
    if (font.m_capHeight <= 0)
        return Error{ErrorKind::BadArgument, "a stroke font's capitals need a height"};
    std::size_t at = 0;
    const auto skipLineEnds = [&] {
        while (at < text.size() && (text[at] == '\n' || text[at] == '\r'))
            ++at;
    };
    skipLineEnds();
    while (at < text.size()) {
        const std::size_t index = font.m_glyphs.size();
        if (text.size() - at < 8)
            return badFont(index, "its record is cut short");
        // Five columns of the glyph's number, three of its pair count.
        int pairs = 0;
        // Spaces are padding, so "  9" gives 9; a blank field stays 0 and is refused below.
        for (const char c : text.substr(at + 5, 3)) {
            if (c >= '0' && c <= '9')
                pairs = pairs * 10 + (c - '0');
            else if (c != ' ')
                return badFont(index, "its pair count is not a number");
        }
        at += 8;
        std::string coordinates;
        // A record may wrap over several lines, so line ends are passed over and do not count
        // towards the pairs.
        while (coordinates.size() < static_cast<std::size_t>(pairs) * 2 && at < text.size()) {
            if (text[at] != '\n' && text[at] != '\r')
                coordinates += text[at];
            ++at;
        }
        if (pairs < 1 || coordinates.size() != static_cast<std::size_t>(pairs) * 2)
            return badFont(index, "it has fewer pairs than it says");
        Glyph glyph;
        // The first pair holds the left and right edges: "JZ" gives an advance of 16 and a left of
        // -8, so that a point at 'R' lands at x = 8.
        glyph.advance = coordinates[1] - coordinates[0];
        const int left = coordinates[0] - GridMiddle;
        bool penUp = true;
        for (std::size_t i = 2; i < coordinates.size(); i += 2) {
            if (coordinates[i] == ' ' && coordinates[i + 1] == 'R') {
                penUp = true;
                continue;
            }
            // A stroke begins with its first point, not at the pen-up, so no stroke is ever empty;
            // addText relies on this when it takes front().
            if (penUp)
                glyph.strokes.emplace_back();
            penUp = false;
            const int x = coordinates[i] - GridMiddle - left;
            const int y = baseline - (coordinates[i + 1] - GridMiddle);
            glyph.strokes.back().push_back(
                GridPoint{static_cast<std::int8_t>(x), static_cast<std::int8_t>(y)});
        }
        font.m_glyphs.push_back(std::move(glyph));
        skipLineEnds();
    }
    if (font.m_glyphs.empty())
        return Error{ErrorKind::BadArgument, "the stroke font has no glyphs"};
    return font;
}

const StrokeFont::Glyph *StrokeFont::glyph(char c) const {
    // Both sides are unsigned, so that a byte from 0x80 up does not turn negative where char is
    // signed.
    const int index = static_cast<unsigned char>(c) - static_cast<unsigned char>(m_first);
    if (index < 0 || index >= static_cast<int>(m_glyphs.size()))
        return nullptr;
    return &m_glyphs[static_cast<std::size_t>(index)];
}

} // namespace vesk
