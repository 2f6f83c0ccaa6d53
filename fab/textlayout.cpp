/*
 * Lays a string out along its baseline and puts it into a layer image, as separate draws or as one
 * flash a character. A pen counted in whole font units moves on by each glyph's advance; positions
 * are scaled to the board's units, then mirrored, turned and moved to the string's place. Scaling
 * from the whole pen position each time keeps rounding errors from adding up along the string.
 * textExtent walks the string the same way, so its advance agrees with what addText draws.
 */
#include "fab/textlayout.h"

#include <string>

namespace vesk {

namespace {

constexpr std::int64_t MicromilPerGridStep = 1000; // the Gerber file's thousandth of a mil
// A bit on top of the quarter turns: rotation 17 is one quarter turn, mirrored.
constexpr int Mirrored = 16;

// grid * height / capHeight to the nearest thousandth of a mil, halves away
// from zero: integers only, so every platform draws the same points.
Mil scaled(std::int64_t grid, Mil height, int capHeight) {
    // With capitals 21 units high, 10 units at a height of 60 mil are 600,000,000 / 21,000 =
    // 28,571.4 steps, which gives 28.571 mil.
    const std::int64_t numerator = grid * height.micromil;
    const std::int64_t denominator = static_cast<std::int64_t>(capHeight) * MicromilPerGridStep;
    const std::int64_t half = denominator / 2;
    // Integer division cuts towards zero, so a negative value is rounded as its positive twin and
    // negated.
    const std::int64_t steps =
        numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
    return Mil{steps * MicromilPerGridStep};
}

// Gives null when the font lacks '?' as well; the character is then counted as missing but neither
// drawn nor given any width.
const StrokeFont::Glyph *glyphOrMark(const StrokeFont &font, char c, std::size_t &missing) {
    if (const StrokeFont::Glyph *glyph = font.glyph(c))
        return glyph;
    ++missing;
    return font.glyph('?');
}

} // namespace

Result<std::size_t> addText(LayerImage &image, const StrokeFont &font, std::string_view text,
                            const StrokePlacement &placement, ApertureFunction function,
                            std::uint32_t origin, TextDrawing drawing) {
    // Other bits survive the mask, so 20 leaves 4 and is refused, as is a negative rotation.
    const int turn = placement.rotation & ~Mirrored;
    if (turn < 0 || turn > 3)
        return Error{ErrorKind::BadBoard, "a string's rotation " +
                                              std::to_string(placement.rotation) +
                                              " is none of 0 to 3 (plus 16 when mirrored)"};
    // A string 100 inches high is far beyond any board, and keeps the
    // arithmetic below in range.
    constexpr std::int64_t limit = 100'000 * Mil::PerMil;
    // An advance is at most 255, so 100,000 characters move the pen 25,500,000 units at most;
    // times the highest height, 10^11 micromil, that is 2.55 * 10^18, which fits 64 bits.
    if (placement.height.micromil < 0 || placement.lineWidth.micromil < 0 ||
        placement.height.micromil > limit || text.size() > 100'000)
        return Error{ErrorKind::BadBoard, "a string of " + std::to_string(text.size()) +
                                              " characters, " + placement.height.text() +
                                              " mil high, of lines " + placement.lineWidth.text() +
                                              " mil wide"};
    const bool mirrored = (placement.rotation & Mirrored) != 0;
    // Turns a point of the string's own frame about `from`.
    const auto turned = [&](Point from, Mil x, Mil y) {
        // Mirroring has to come before the turn: after a quarter turn, the string's x runs along
        // the board's y.
        if (mirrored)
            x = -x;
        switch (turn) {
        case 1:
            return Point{from.x - y, from.y + x};
        case 2:
            return Point{from.x - x, from.y - y};
        case 3:
            return Point{from.x + y, from.y - x};
        default:
            return Point{from.x + x, from.y + y};
        }
    };
    // ... onto the board.
    const auto place = [&](Mil x, Mil y) {
        return turned(placement.at, x, y);
    };
    const bool flashes = drawing == TextDrawing::GlyphFlashes && placement.lineWidth.micromil > 0;
    std::size_t missing = 0;
    std::int64_t pen = 0; // grid units along the baseline
    for (const char c : text) {
        const StrokeFont::Glyph *glyph = glyphOrMark(font, c, missing);
        if (!glyph)
            continue;
        // A glyph without strokes, such as a space, has nothing to flash and falls through to the
        // code below, which just moves the pen.
        if (flashes && !glyph->strokes.empty()) {
            // Characters the font lacks share the key of '?', whose strokes they are drawn with.
            // The rotation keeps its mirror bit, as the macro's points are already mirrored and
            // turned.
            const GlyphKey key{font.glyph(c) ? c : '?', placement.height, placement.lineWidth,
                               static_cast<std::uint8_t>(placement.rotation)};
            if (!image.hasGlyph(key)) {
                GlyphStrokes strokes;
                for (const auto &stroke : glyph->strokes) {
                    std::vector<Point> &points = strokes.emplace_back();
                    // The points are turned about the origin, because the flash adds the position
                    // on the board.
                    for (const StrokeFont::GridPoint p : stroke)
                        points.push_back(turned({}, scaled(p.x, placement.height, font.capHeight()),
                                                scaled(p.y, placement.height, font.capHeight())));
                }
                image.defineGlyph(key, std::move(strokes));
            }
            image.addGlyph(place(scaled(pen, placement.height, font.capHeight()), Mil{}), key,
                           function, origin);
            pen += glyph->advance;
            continue;
        }
        for (const auto &stroke : glyph->strokes) {
            Point from = place(scaled(pen + stroke.front().x, placement.height, font.capHeight()),
                               scaled(stroke.front().y, placement.height, font.capHeight()));
            // A lone point makes no segment in the loop below, so it is drawn as a line of no
            // length, which leaves a dot.
            if (stroke.size() == 1)
                image.addDraw(from, from, placement.lineWidth, function, origin);
            for (std::size_t i = 1; i < stroke.size(); ++i) {
                const Point to =
                    place(scaled(pen + stroke[i].x, placement.height, font.capHeight()),
                          scaled(stroke[i].y, placement.height, font.capHeight()));
                image.addDraw(from, to, placement.lineWidth, function, origin);
                // The next segment starts at the very point where this one ended, so the stroke
                // has no gaps.
                from = to;
            }
        }
        pen += glyph->advance;
    }
    return missing;
}

TextExtent textExtent(const StrokeFont &font, std::string_view text, Mil height) {
    std::size_t missing = 0;
    std::int64_t pen = 0;
    for (const char c : text) {
        // A missing character takes the width of '?', as in addText; the count itself is dropped
        // here.
        if (const StrokeFont::Glyph *glyph = glyphOrMark(font, c, missing))
            pen += glyph->advance;
    }
    return {scaled(pen, height, font.capHeight()), height};
}

} // namespace vesk
