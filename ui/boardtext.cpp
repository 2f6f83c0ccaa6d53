/*
 * Lays a string out along a pen line in font units, then scales, mirrors, turns and moves each
 * point onto the board. Measuring and drawing replace or skip characters by the same rule, so the
 * advance agrees with where the pen ends.
 */
#include "ui/boardtext.h"

#include "fab/strokefont.h"

namespace vesk {

namespace {

// Null only when the font lacks '?' too; callers then skip the character and leave the pen where
// it is.
const StrokeFont::Glyph *glyphOrMark(const StrokeFont &font, char c) {
    if (const StrokeFont::Glyph *glyph = font.glyph(c))
        return glyph;
    return font.glyph('?');
}

} // namespace

double boardTextAdvance(const StrokeFont &font, std::string_view text, double height) {
    long pen = 0;
    for (const char c : text)
        if (const StrokeFont::Glyph *glyph = glyphOrMark(font, c))
            pen += glyph->advance;
    // Summed in font units and scaled once; capHeight must not be zero.
    return double(pen) * height / font.capHeight();
}

void appendBoardTextStrokes(std::vector<QLineF> &lines, const StrokeFont &font,
                            std::string_view text, const BoardTextPlace &place) {
    const int turn = place.rotation & 3;
    const bool mirrored = (place.rotation & 16) != 0;
    const double unit = place.height / font.capHeight();
    // Mirroring comes before the turn, and the order matters: with rotation 17 and unit 1, (10, 0)
    // becomes (-10, 0) and then (0, -10) from the place.
    const auto onBoard = [&](double x, double y) {
        x *= unit;
        y *= unit;
        if (mirrored)
            x = -x;
        switch (turn) {
        case 1:
            return QPointF(place.x - y, place.y + x);
        case 2:
            return QPointF(place.x - x, place.y - y);
        case 3:
            return QPointF(place.x + y, place.y - x);
        default:
            return QPointF(place.x + x, place.y + y);
        }
    };
    long pen = 0;
    for (const char c : text) {
        const StrokeFont::Glyph *glyph = glyphOrMark(font, c);
        if (!glyph)
            continue;
        for (const auto &stroke : glyph->strokes) {
            // Each stroke must hold at least one point, as front() needs one.
            QPointF from = onBoard(double(pen + stroke.front().x), stroke.front().y);
            // A lone point is a dot, kept as a line of zero length.
            if (stroke.size() == 1)
                lines.emplace_back(from, from);
            for (std::size_t i = 1; i < stroke.size(); ++i) {
                const QPointF to = onBoard(double(pen + stroke[i].x), stroke[i].y);
                lines.emplace_back(from, to);
                from = to;
            }
        }
        pen += glyph->advance;
    }
}

} // namespace vesk
