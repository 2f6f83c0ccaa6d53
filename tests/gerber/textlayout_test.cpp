// The stroke font's strings: their height, their turn and mirror, and the
// characters the font lacks.

#include "fab/textlayout.h"
#include "gerbertext.h"

#include <algorithm>
#include <limits>

namespace vesk {
namespace {

using testing::at;
using testing::mil;

// Starts inside out, so the first point sets all four sides. An image without strokes leaves it
// that way, and it then equals no real box.
struct Box {
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    std::int64_t right = std::numeric_limits<std::int64_t>::min();
    std::int64_t bottom = std::numeric_limits<std::int64_t>::max();
    std::int64_t top = std::numeric_limits<std::int64_t>::min();
    friend bool operator==(const Box &, const Box &) = default;
};

// The box of the strokes' centre lines, in thousandths of a mil.
Box strokeBox(const LayerImage &image) {
    Box box;
    for (const LayerImage::Object &object : image.objects()) {
        EXPECT_EQ(object.kind, LayerImage::Kind::Draw);
        for (const Point &p : {object.a, object.b}) {
            // The divisions below would drop a remainder, so the points must lie on whole
            // thousandths of a mil for the box to be exact.
            EXPECT_EQ(p.x.micromil % 1000, 0);
            EXPECT_EQ(p.y.micromil % 1000, 0);
            box.left = std::min(box.left, p.x.micromil / 1000);
            box.right = std::max(box.right, p.x.micromil / 1000);
            box.bottom = std::min(box.bottom, p.y.micromil / 1000);
            box.top = std::max(box.top, p.y.micromil / 1000);
        }
    }
    return box;
}

StrokeFont simplex() {
    Result<StrokeFont> font = StrokeFont::hersheySimplex();
    EXPECT_TRUE(font.ok()) << (font ? "" : font.error().message);
    return std::move(font).value();
}

Box textBox(const StrokeFont &font, std::string_view text, int rotation) {
    LayerImage image;
    const Result<std::size_t> missing =
        addText(image, font, text, {at("1000", "2000"), mil("60"), mil("8"), rotation},
                ApertureFunction::None);
    EXPECT_TRUE(missing.ok());
    // A failed result is compared as 1, which fails the check without asking the result for a
    // value it does not have.
    EXPECT_EQ(missing ? missing.value() : 1, 0u);
    return strokeBox(image);
}

TEST(StrokeFont, HoldsThePrintableCharactersOfTheHersheySimplexFont) {
    const StrokeFont font = simplex();
    EXPECT_EQ(font.capHeight(), 21);
    ASSERT_NE(font.glyph(' '), nullptr);
    EXPECT_TRUE(font.glyph(' ')->strokes.empty());
    EXPECT_GT(font.glyph(' ')->advance, 0);
    // The space is checked apart, since it moves the pen on but draws nothing; the 94 characters
    // from '!' to '~' must each have strokes.
    for (char c = '!'; c <= '~'; ++c) {
        ASSERT_NE(font.glyph(c), nullptr) << c;
        EXPECT_FALSE(font.glyph(c)->strokes.empty()) << c;
    }
    EXPECT_EQ(font.glyph('\t'), nullptr);
    // Where char is signed this character is negative, so the lookup has to refuse values on both
    // sides of its range.
    EXPECT_EQ(font.glyph('\xe9'), nullptr);
    // H: two uprights and a bar, standing from the baseline to the cap.
    const StrokeFont::Glyph &h = *font.glyph('H');
    ASSERT_EQ(h.strokes.size(), 3u);
    for (const auto &stroke : h.strokes)
        ASSERT_EQ(stroke.size(), 2u);
    EXPECT_EQ(h.strokes[0][0].y, 21);
    EXPECT_EQ(h.strokes[0][1].y, 0);
    EXPECT_NE(hersheyAcknowledgement().find("Dr. A. V. Hershey"), std::string_view::npos);
}

TEST(StrokeFont, RefusesAFileNotInTheHersheyForm) {
    EXPECT_FALSE(StrokeFont::fromJhf("", ' ', -12, 9).ok());
    // The 9 counts coordinate pairs: I[ for the left and right bounds, two points for each of
    // three strokes, and two pen lifts written as a space and R. Only six pairs follow here, so
    // the glyph is cut short.
    EXPECT_FALSE(StrokeFont::fromJhf("  501  9I[RFJ[ RRFZ[", ' ', -12, 9).ok());
    EXPECT_FALSE(StrokeFont::fromJhf("  501 x9I[RFJ[ RRFZ[ RMTWT", ' ', -12, 9).ok());
    EXPECT_TRUE(StrokeFont::fromJhf("  501  9I[RFJ[ RRFZ[ RMTWT\n", 'A', -12, 9).ok());
    // A long glyph goes on over the line end.
    const Result<StrokeFont> wrapped =
        StrokeFont::fromJhf("  501  9I[RFJ[ RR\nFZ[ RMTWT\n", 'A', -12, 9);
    ASSERT_TRUE(wrapped.ok());
    // The line break splits the pair RF after its R, so three strokes come out only if line ends
    // are dropped before the characters are paired.
    EXPECT_EQ(wrapped.value().glyph('A')->strokes.size(), 3u);
}

TEST(TextLayout, StandsAsHighAsItsCapitalsAndTurnsAboutItsStart) {
    const StrokeFont font = simplex();
    // Grid steps of 60 / 21 mil: the capitals stand exactly 60 mil high.
    const Box upright = textBox(font, "HELLO", 0);
    EXPECT_EQ(upright.bottom, 2'000'000);
    EXPECT_EQ(upright.top, 2'060'000);
    EXPECT_GE(upright.left, 1'000'000);
    const TextExtent extent = textExtent(font, "HELLO", mil("60"));
    EXPECT_EQ(extent.capHeight, mil("60"));
    // The last letter must end within its advance, but no more than 10 mil short of it.
    EXPECT_LE(upright.right, 1'000'000 + extent.advance.micromil / 1000);
    EXPECT_GT(upright.right, 1'000'000 + extent.advance.micromil / 1000 - 10'000);
    // Each turn and mirror about the start (1000, 2000), in thousandths.
    const std::int64_t x = 1'000'000;
    const std::int64_t y = 2'000'000;
    // The sides are taken as offsets from the start. The upright box then spans l to r across and
    // 0 to h upwards, and the expected boxes follow by swapping and negating these.
    const std::int64_t l = upright.left - x;
    const std::int64_t r = upright.right - x;
    const std::int64_t h = 60'000;
    // Rotations 0 to 3 are quarter turns counterclockwise, and 16 more mirrors left to right
    // before the turn. A quarter turn takes (u, v) to (-v, u), so 1 spans -h to 0 across and l to
    // r upwards; for 17 the mirror makes u negative first, which gives -r to -l upwards.
    const struct {
        int rotation;
        Box expected;
    } cases[] = {
        {1, {x - h, x, y + l, y + r}},  {2, {x - r, x - l, y - h, y}},
        {3, {x, x + h, y - r, y - l}},  {16, {x - r, x - l, y, y + h}},
        {17, {x - h, x, y - r, y - l}}, {18, {x + l, x + r, y - h, y}},
        {19, {x, x + h, y + l, y + r}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textBox(font, "HELLO", c.rotation), c.expected) << c.rotation;
}

TEST(TextLayout, DrawsAMarkForWhatTheFontLacksAndCountsIt) {
    const StrokeFont font = simplex();
    LayerImage withMark;
    LayerImage plain;
    const Result<std::size_t> missing = addText(
        withMark, font, "R\xe9\t", {at("0", "0"), mil("50"), mil("5"), 0}, ApertureFunction::None);
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(missing.value(), 2u);
    ASSERT_TRUE(
        addText(plain, font, "R??", {at("0", "0"), mil("50"), mil("5"), 0}, ApertureFunction::None)
            .ok());
    // The mark is the font's own question mark, so both layers must come out as the same text,
    // with the marks at the same places.
    EXPECT_EQ(testing::layerText(withMark, "Legend,Top"), testing::layerText(plain, "Legend,Top"));
}

TEST(TextLayout, RefusesARotationItCannotDraw) {
    const StrokeFont font = simplex();
    // The values sit just outside the two accepted ranges, 0 to 3 and 16 to 19, or far from them.
    // Masking with rotation & 3 would let them all through.
    for (const int rotation : {4, 15, 20, 32, -1}) {
        LayerImage image;
        const Result<std::size_t> added =
            addText(image, font, "A", {at("0", "0"), mil("50"), mil("5"), rotation},
                    ApertureFunction::None);
        ASSERT_FALSE(added.ok()) << rotation;
        EXPECT_NE(added.error().message.find(std::to_string(rotation)), std::string::npos);
        // The refusal must come before anything is drawn, so that no part of the string is left in
        // the image.
        EXPECT_TRUE(image.empty());
    }
    LayerImage image;
    EXPECT_FALSE(
        addText(image, font, "A", {at("0", "0"), mil("-50"), mil("5"), 0}, ApertureFunction::None)
            .ok());
}

} // namespace
} // namespace vesk
