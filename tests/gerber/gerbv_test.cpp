// The Gerber layers as a reader we did not write sees them: gerbv reads
// every kind of primitive back without a word, finds each object where it
// was written, and draws it where it must be.

#include "fab/textlayout.h"
#include "gerbertext.h"
#include "pngimage.h"
#include "scratchdir.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

namespace vesk {
namespace {

using testing::at;
using testing::layerText;
using testing::mil;
using testing::readAll;
using testing::ScratchDir;

// The shell finds gerbv on the PATH, as a user's would.
bool haveGerbv() {
    // The shell ends with 0 only if it finds the command; what it prints is thrown away.
    return std::system("command -v gerbv >/dev/null 2>&1") == 0;
}

// gerbv run on one file; what it wrote to stderr, which must be nothing.
std::string runGerbv(const ScratchDir &dir, const std::string &options, const std::string &input,
                     const std::string &output) {
    // A picture left from an earlier run would otherwise pass the check below that gerbv wrote
    // one.
    std::filesystem::remove(output);
    const std::string errors = dir.file("gerbv-errors.txt");
    // The single quotes keep a path with spaces in one piece. Standard output is dropped, and
    // standard error goes to a file that is read back.
    const std::string command =
        "gerbv " + options + " -o '" + output + "' '" + input + "' >/dev/null 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    std::string said = readAll(errors);
    // A failing exit status and a missing output are added to the same string, so one comparison
    // with "" covers messages, status and output together.
    if (status != 0)
        said += "(gerbv ended with " + std::to_string(status) + ")";
    if (!std::filesystem::is_regular_file(output))
        said += "(gerbv wrote no " + output + ")";
    return said;
}

// Each place an object is drawn to or flashed at (D01, D03), in 10^-6 inch:
// gerbv writes its copy in the same unit.
std::multiset<std::string> objectPlaces(const std::string &text) {
    static const std::regex place("X(-?[0-9]+)Y(-?[0-9]+)(?:I-?[0-9]+J-?[0-9]+)?D0([13])\\*");
    // A multiset ignores the order of the objects but still counts two at the same place.
    std::multiset<std::string> places;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), place);
         it != std::sregex_iterator(); ++it) {
        // Reading the digits as a number makes equal places equal strings: 000100 and 100 both
        // give 100.
        places.insert(std::to_string(std::stoll((*it)[1])) + "," +
                      std::to_string(std::stoll((*it)[2])) + " D0" + (*it)[3].str());
    }
    return places;
}

StrokeFont simplex() {
    Result<StrokeFont> font = StrokeFont::hersheySimplex();
    EXPECT_TRUE(font.ok());
    return std::move(font).value();
}

class Gerbv : public ::testing::Test {
protected:
    // A skip in SetUp keeps GoogleTest from running the body of the test, so none of them needs
    // its own check for gerbv.
    void SetUp() override {
        if (!haveGerbv())
            GTEST_SKIP() << "gerbv is not installed (scripts/setup installs it)";
    }

    // The layer drawn by gerbv, `dots` an inch over the square inch from
    // the origin: at 1000 a pixel is a mil, column x and row 999 - y.
    testing::PngImage render(const LayerImage &image, int dots = 1000) {
        const std::string gerber = m_dir.write("layer.gbr", layerText(image));
        const std::string png = m_dir.file("layer.png");
        // Origin 0x0, a window of one inch by one and no border fix which pixel belongs to which
        // place, whatever the image holds. Without them gerbv would fit the view to the objects.
        // White on black makes lit mean drawn.
        EXPECT_EQ(runGerbv(m_dir,
                           "-x png -O 0x0 -W 1x1 -D " + std::to_string(dots) +
                               " -B 0 -b '#000000' -f '#FFFFFFFF'",
                           gerber, png),
                  "");
        std::string error;
        testing::PngImage picture = testing::readPng(png, error);
        EXPECT_EQ(error, "");
        // The places sampled by the tests hold only if the picture has just this size.
        EXPECT_EQ(picture.width, dots);
        EXPECT_EQ(picture.height, dots);
        return picture;
    }

    // Takes mils from the lower left corner, while picture rows count from the top: y 0 is row
    // 999. This fits pictures of 1000 dots only.
    static bool litAt(const testing::PngImage &picture, int x, int y) {
        return picture.lit(x, 999 - y);
    }

    // GoogleTest makes a new fixture object for each test. Within one test, every render uses the
    // same file names again, and the picture returned is already in memory.
    ScratchDir m_dir;
};

TEST_F(Gerbv, ReadsEveryKindOfPrimitiveBackWithoutAWord) {
    const StrokeFont font = simplex();
    const std::pair<const char *, std::function<void(LayerImage &)>> fixtures[] = {
        {"nothing",
         [](LayerImage &) {
         }},
        {"shapes",
         [](LayerImage &image) {
             const FlashShape shapes[] = {FlashShape::Round,   FlashShape::Rectangle,
                                          FlashShape::Octagon, FlashShape::RoundedRectangle,
                                          FlashShape::Target,  FlashShape::TargetCross};
             // Raised before use, so the six shapes stand at 100 to 600 mil.
             int column = 0;
             for (const FlashShape shape : shapes) {
                 const Mil x = Mil::whole(100 * ++column);
                 image.addFlash({x, mil("100")}, shape, mil("62"), mil("62"),
                                ApertureFunction::ComponentPad);
                 // Unequal sides, a negative place and a fraction of a mil; the round shape
                 // becomes an oval here.
                 image.addFlash({x, mil("-250.125")}, shape, mil("60"), mil("31.5"),
                                ApertureFunction::SmdPad);
             }
         }},
        {"tracks and arcs",
         [](LayerImage &image) {
             image.addDraw(at("0", "0"), at("1234.567", "-89.5"), mil("12"),
                           ApertureFunction::Conductor);
             // The four quarters together make a full circle, each with its own start and end.
             for (int quarter = 0; quarter < 4; ++quarter)
                 image.addArc(at("500", "500"), mil("125.5"), quarter, mil("8"),
                              ApertureFunction::Conductor);
             image.addArc(at("800", "500"), mil("0"), 2, mil("8"), ApertureFunction::Conductor);
         }},
        {"a region",
         [](LayerImage &image) {
             const ContourStep steps[] = {
                 {ContourStep::Kind::Line, at("1000", "0"), {}},
                 {ContourStep::Kind::ArcCounterClockwise, at("1000", "500"), at("1000", "250")},
                 {ContourStep::Kind::ArcClockwise, at("0", "500"), at("500", "500")},
                 {ContourStep::Kind::Line, at("0", "0"), {}}};
             image.addRegion(at("0", "0"), steps, ApertureFunction::Profile);
             // A draw of no width along an edge of the region, in the same function.
             image.addDraw(at("0", "0"), at("1000", "0"), mil("0"), ApertureFunction::Profile);
         }},
        {"clear polarity",
         [](LayerImage &image) {
             image.addFlash(at("0", "0"), FlashShape::Round, mil("80"), mil("80"),
                            ApertureFunction::ViaPad);
             image.addFlash(at("0", "0"), FlashShape::Round, mil("30"), mil("30"),
                            ApertureFunction::None, 0, Polarity::Clear);
         }},
        {"text",
         [&font](LayerImage &image) {
             // The four turns, then the same four mirrored.
             for (const int rotation : {0, 1, 2, 3, 16, 17, 18, 19})
                 ASSERT_TRUE(addText(image, font, "R1 C2 !Vesk~",
                                     {at("100", "200"), mil("60"), mil("8"), rotation},
                                     ApertureFunction::None)
                                 .ok());
         }},
        {"text as glyph flashes",
         [&font](LayerImage &image) {
             for (const int rotation : {0, 1, 2, 3, 16, 17, 18, 19})
                 ASSERT_TRUE(addText(image, font, "R1 C2 !Vesk~",
                                     {at("100", "200"), mil("60"), mil("8"), rotation},
                                     ApertureFunction::Conductor, 0, TextDrawing::GlyphFlashes)
                                 .ok());
         }},
    };
    const std::pair<const char *, FilePolarity> functions[] = {
        {"Copper,L1,Top", FilePolarity::Positive},  {"Copper,L2,Bot", FilePolarity::Positive},
        {"Soldermask,Top", FilePolarity::Negative}, {"Paste,Top", FilePolarity::Positive},
        {"Legend,Top", FilePolarity::Positive},     {"Profile,NP", FilePolarity::Positive}};
    std::size_t function = 0;
    for (const auto &[name, build] : fixtures) {
        LayerImage image;
        build(image);
        // The functions are dealt out in turn. There are seven fixtures and six functions, so the
        // remainder brings the last fixture back to the first function.
        const auto &[fileFunction, polarity] = functions[function++ % std::size(functions)];
        const std::string text = layerText(image, fileFunction, polarity);
        const std::string gerber = m_dir.write("layer.gbr", text);
        const std::string back = m_dir.file("back.gbr");
        // gerbv reads the layer and writes it out again as RS-274X, and must say nothing while it
        // does so.
        EXPECT_EQ(runGerbv(m_dir, "-x rs274x", gerber, back), "") << name;
        EXPECT_EQ(objectPlaces(readAll(back)), objectPlaces(text)) << name;
        // Two empty sets would also be equal, so this keeps the comparison above from passing on
        // nothing. It holds even for the empty image, which is written with one flash at the
        // origin.
        EXPECT_FALSE(objectPlaces(text).empty()) << name;
    }
}

TEST_F(Gerbv, DrawsEachFlashAndDrawWhereItMustBe) {
    LayerImage image;
    image.addFlash(at("300", "200"), FlashShape::Rectangle, mil("40"), mil("20"),
                   ApertureFunction::SmdPad);
    image.addFlash(at("500", "200"), FlashShape::Octagon, mil("60"), mil("60"),
                   ApertureFunction::ComponentPad);
    image.addFlash(at("700", "200"), FlashShape::RoundedRectangle, mil("80"), mil("40"),
                   ApertureFunction::SmdPad);
    image.addFlash(at("200", "500"), FlashShape::Target, mil("100"), mil("100"),
                   ApertureFunction::None);
    image.addFlash(at("500", "500"), FlashShape::TargetCross, mil("100"), mil("100"),
                   ApertureFunction::None);
    image.addArc(at("800", "500"), mil("50"), 1, mil("10"), ApertureFunction::Conductor);
    image.addFlash(at("200", "800"), FlashShape::Round, mil("60"), mil("30"),
                   ApertureFunction::ComponentPad);
    image.addDraw(at("400", "800"), at("600", "800"), mil("10"), ApertureFunction::Conductor);
    const testing::PngImage picture = render(image);
    // The points lie a few mils inside or outside an edge, so a wrong size, place or turn changes
    // at least some of them. The 40 by 20 rectangle at (300, 200) ends at x 320 and y 210: (317,
    // 207) is lit, (323, 200) and (300, 213) are dark.
    const struct {
        int x;
        int y;
        // Corners are judged by distance. The rounding of the 80 by 40 flash has its centre at
        // (730, 210) and a radius of 10: (738, 218) is 11.3 away and dark, (731, 211) is lit. The
        // oval ends in a half circle about (215, 800) of radius 15, and (226, 813) is 17.0 away.
        bool lit;
        const char *what;
    } samples[] = {
        {300, 200, true, "rectangle's centre"},
        {317, 207, true, "rectangle's corner"},
        {323, 200, false, "beyond its side"},
        {300, 213, false, "above its top"},
        {500, 200, true, "octagon's centre"},
        {527, 200, true, "octagon's side"},
        {500, 227, true, "octagon's top"},
        {527, 227, false, "octagon's cut corner"},
        {700, 200, true, "rounded centre"},
        {737, 200, true, "rounded side"},
        {738, 218, false, "rounded corner"},
        {731, 211, true, "inside the rounding"},
        {200, 500, true, "target's circle"},
        {246, 500, true, "target's bar"},
        {200, 546, true, "target's upright"},
        {220, 520, false, "between its bars"},
        {530, 530, true, "turned bar"},
        {540, 500, false, "between turned bars"},
        {765, 535, true, "arc's quarter 1"},
        {750, 500, true, "arc's end at -r"},
        {835, 535, false, "quarter 0 undrawn"},
        {765, 465, false, "quarter 2 undrawn"},
        {800, 500, false, "arc's centre"},
        {200, 800, true, "oval's centre"},
        {227, 800, true, "oval's end"},
        {226, 813, false, "beyond the oval's end"},
        {500, 803, true, "track"},
        {500, 808, false, "beside the track"},
        {396, 800, true, "track's round start"},
        {393, 800, false, "before its start"},
    };
    for (const auto &s : samples)
        EXPECT_EQ(litAt(picture, s.x, s.y), s.lit) << s.what << " at " << s.x << "," << s.y;
}

TEST_F(Gerbv, DrawsEachArcQuarterCounterClockwiseFromTheEast) {
    LayerImage image;
    // Circles at x 150, 350, 550 and 750, one quarter drawn of each; at 88 mil across with the
    // pen, they do not touch.
    for (int quarter = 0; quarter < 4; ++quarter)
        image.addArc({Mil::whole(150 + 200 * quarter), Mil::whole(500)}, mil("40"), quarter,
                     mil("8"), ApertureFunction::Conductor);
    const testing::PngImage picture = render(image);
    // The middle of each quarter of each circle: 40 / sqrt 2 from its centre.
    const int east[] = {1, -1, -1, 1};
    // With east this gives the side each quarter lies on: 0 north-east, 1 north-west, 2
    // south-west, 3 south-east.
    const int north[] = {1, 1, -1, -1};
    for (int drawn = 0; drawn < 4; ++drawn) {
        for (int quarter = 0; quarter < 4; ++quarter) {
            // 40 / 1.414 is 28.3, taken as 28. That point is 39.6 mil from the centre, well within
            // the 8 mil pen, which covers 36 to 44.
            const int x = 150 + 200 * drawn + 28 * east[quarter];
            const int y = 500 + 28 * north[quarter];
            // Of the sixteen places just four are lit, so a quarter drawn the wrong way round, or
            // as a longer arc, shows as well.
            EXPECT_EQ(litAt(picture, x, y), quarter == drawn)
                << "quarter " << quarter << " of the arc drawn as " << drawn;
        }
    }
}

TEST_F(Gerbv, DrawsAStringAsHighAsItsCapitalsTurnedAboutItsStart) {
    const StrokeFont font = simplex();
    // Starts inside out, so that the first lit pixel sets all four sides. A picture with nothing
    // lit keeps these values and fails the checks that follow.
    struct Box {
        int left = 1000;
        int right = -1;
        int bottom = 1000;
        int top = -1;
    };
    const auto drawn = [&](int rotation) {
        LayerImage image;
        EXPECT_TRUE(addText(image, font, "HELLO",
                            {at("500", "500"), mil("80"), mil("10"), rotation},
                            ApertureFunction::None)
                        .ok());
        const testing::PngImage picture = render(image);
        Box box;
        for (int y = 0; y < 1000; ++y) {
            for (int x = 0; x < 1000; ++x) {
                if (litAt(picture, x, y)) {
                    // Right and top are one past the last lit pixel, so that right - left is the
                    // width in mils.
                    box = {std::min(box.left, x), std::max(box.right, x + 1),
                           std::min(box.bottom, y), std::max(box.top, y + 1)};
                }
            }
        }
        return box;
    };
    const Box upright = drawn(0);
    // 80 mil capitals and a 10 mil pen: 90 mil from 5 below the baseline.
    EXPECT_NEAR(upright.bottom, 495, 1);
    EXPECT_NEAR(upright.top, 585, 1);
    // No stroke begins left of the start of the text, so at most half the pen, 5 mil, reaches
    // beyond it.
    EXPECT_GE(upright.left, 495);
    // The ends of the ink measured from the start of the text. The turned boxes below are derived
    // from these, so they test the turning and not the font.
    const int l = upright.left - 500;
    const int r = upright.right - 500;
    const TextExtent extent = textExtent(font, "HELLO", mil("80"));
    // The advance runs to where a next character would start, while the ink stops a little before
    // it, hence the wider tolerance.
    EXPECT_NEAR(r, extent.advance.micromil / Mil::PerMil, 10);
    // A quarter turn sends (x, y) to (-y, x): the height from 5 below to 85 above the start
    // becomes the columns 415 to 505, and the ink from l to r becomes the rows 500 + l to 500 + r.
    // The mirror of 16 turns l to r into -r to -l and leaves the height alone; 17 then turns that
    // box once.
    const struct {
        int rotation;
        Box expected;
    } cases[] = {
        {1, {415, 505, 500 + l, 500 + r}},  {2, {500 - r, 500 - l, 415, 505}},
        {3, {495, 585, 500 - r, 500 - l}},  {16, {500 - r, 500 - l, 495, 585}},
        {17, {415, 505, 500 - r, 500 - l}},
    };
    for (const auto &c : cases) {
        const Box box = drawn(c.rotation);
        EXPECT_NEAR(box.left, c.expected.left, 1) << c.rotation;
        EXPECT_NEAR(box.right, c.expected.right, 1) << c.rotation;
        EXPECT_NEAR(box.bottom, c.expected.bottom, 1) << c.rotation;
        EXPECT_NEAR(box.top, c.expected.top, 1) << c.rotation;
    }
}

// A character flashed as the macro of its strokes lights the pixels its
// strokes drawn one by one light, in each turn and mirror, at a size where
// the two differ by a thousandth of a mil at most.
TEST_F(Gerbv, DrawsAGlyphFlashAsItsStrokesDraw) {
    const StrokeFont font = simplex();
    // Each of the eight turns and mirrors appears once, with its own characters, height and pen
    // width.
    const struct {
        const char *text;
        const char *height;
        const char *width;
        int rotation;
    } cases[] = {
        {"R1 C2", "60", "8", 0},  {"U17 Q", "47.3", "6.5", 1}, {"@Bg%&", "80", "12", 2},
        {"~Wj.,", "33", "5", 3},  {"L-8 ?", "60", "10", 16},   {"S$e#k", "52", "7", 17},
        {"m0O3y", "71", "9", 18}, {"{|}i!", "40", "4", 19},
    };
    for (const auto &c : cases) {
        const auto drawn = [&](TextDrawing drawing) {
            LayerImage image;
            EXPECT_TRUE(addText(image, font, c.text,
                                {at("500", "500"), mil(c.height), mil(c.width), c.rotation},
                                ApertureFunction::None, 0, drawing)
                            .ok());
            // At 2000 dots an inch a pixel is half a mil, so an edge is followed more closely than
            // in the other tests.
            return render(image, 2000);
        };
        const testing::PngImage strokes = drawn(TextDrawing::Strokes);
        const testing::PngImage flashes = drawn(TextDrawing::GlyphFlashes);
        // The loops below use one row and column for both pictures, which is sound only if they
        // are equally large.
        ASSERT_EQ(strokes.red.size(), flashes.red.size());
        // Whether the strokes' picture has both lit and dark pixels about
        // this one: an edge, where the two ways of filling may tip apart.
        const auto onEdge = [&strokes](int column, int row) {
            bool lit = false;
            bool dark = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const bool here = strokes.lit(column + dx, row + dy);
                    lit = lit || here;
                    dark = dark || !here;
                }
            }
            return lit && dark;
        };
        std::size_t lit = 0;
        std::size_t differ = 0;
        std::size_t offEdge = 0;
        for (int row = 0; row < strokes.height; ++row) {
            for (int column = 0; column < strokes.width; ++column) {
                lit += strokes.lit(column, row) ? 1 : 0;
                if (strokes.lit(column, row) != flashes.lit(column, row)) {
                    ++differ;
                    // A difference away from any edge cannot come from rounding: a stroke is
                    // missing, misplaced or extra.
                    offEdge += onEdge(column, row) ? 0 : 1;
                }
            }
        }
        // Keeps two blank pictures from passing as equal. At four pixels to the square mil, 2000
        // pixels are 500 square mils.
        EXPECT_GT(lit, 2000u) << c.text;
        EXPECT_EQ(offEdge, 0u) << c.text << " turned " << c.rotation;
        // Differences along the edges are allowed up to a tenth of the lit pixels: with 3000 lit,
        // at most 300 may differ.
        EXPECT_LE(differ, lit / 10) << c.text << " turned " << c.rotation;
    }
}

} // namespace
} // namespace vesk
