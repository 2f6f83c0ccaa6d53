// The Gerber text, line by line, for each aperture kind, each arc quarter
// and each way the writer refuses.

#include "fab/textlayout.h"
#include "gerbertext.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace vesk {
namespace {

using testing::at;
using testing::layerText;
using testing::linesOf;
using testing::mil;
using Lines = std::vector<std::string>;

// What layerText writes before any aperture when its default attributes are used. The format line
// gives four whole and six decimal digits of an inch, so a mil is 1000 units: 1625 mil is written
// X1625000 and -925.5 mil Y-925500.
const Lines Header = {
    "G04 #@! TF.GenerationSoftware,Vesk,vesk-drill,1.0.0*",
    "G04 #@! TF.SameCoordinates*",
    "G04 #@! TF.FileFunction,Copper,L1,Top*",
    "G04 #@! TF.FilePolarity,Positive*",
    "G04 #@! TF.Part,Single*",
    "%FSLAX46Y46*%",
    "%MOIN*%",
};

// The lines after the header.
Lines body(const LayerImage &image) {
    Lines lines = linesOf(layerText(image));
    // The size is tested first, so that std::equal does not read past a shorter text. With the
    // header checked here, each case need state only the lines that follow it.
    EXPECT_TRUE(lines.size() >= Header.size() &&
                std::equal(Header.begin(), Header.end(), lines.begin()));
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(Header.size()));
    return lines;
}

// Each case flashes once into a fresh image, so its aperture takes 10, the first number, and a
// macro carries the same number in its name, as in RRECT10. The macro must be written before the
// %ADD line that uses it.
TEST(GerberWriter, DefinesEachApertureKindAndFlashesIt) {
    const struct {
        // A round flash of unequal sides becomes the oval aperture O. An octagon is cut from its
        // smaller side: for 80 by 60, half of 60 times tan 22.5 degrees is 12.426407 mil, half the
        // length of an upright side, so each corner loses 30 - 12.426407 = 17.573593 mil and the
        // top runs to 40 - 17.573593 = 22.426407 mil either side of the centre.
        FlashShape shape;
        // Sizes in mil, as text. A rounded rectangle is two crossed bars and four corner discs: 80
        // by 40 with corners of 10 gives bars of 80 by 20 and 60 by 40, and discs 20 across
        // centred at 30 and 10 mil from the middle. A target has a disc of half its smaller side
        // and bars a tenth of that side thick; the crossed kind turns the bars by 45 degrees.
        const char *x;
        const char *y;
        // With None the definition stands bare. Any other function is set by a TA line before the
        // definition and dropped by a TD line after it, so that it does not cling to later
        // apertures.
        ApertureFunction function;
        // Only the lines that define the aperture; the loop adds the ones that every case shares.
        Lines expected;
    } cases[] = {
        {FlashShape::Round,
         "62",
         "62",
         ApertureFunction::ComponentPad,
         {"G04 #@! TA.AperFunction,ComponentPad*", "%ADD10C,0.062*%", "G04 #@! TD.AperFunction*"}},
        {FlashShape::Round,
         "60",
         "31.5",
         ApertureFunction::ComponentPad,
         {"G04 #@! TA.AperFunction,ComponentPad*", "%ADD10O,0.06X0.0315*%",
          "G04 #@! TD.AperFunction*"}},
        {FlashShape::Rectangle,
         "50",
         "45",
         ApertureFunction::SmdPad,
         {"G04 #@! TA.AperFunction,SMDPad,CuDef*", "%ADD10R,0.05X0.045*%",
          "G04 #@! TD.AperFunction*"}},
        {FlashShape::Octagon,
         "80",
         "60",
         ApertureFunction::ComponentPad,
         {"G04 #@! TA.AperFunction,ComponentPad*", "%AMOCT10*",
          "4,1,8,0.04,-0.012426407,0.04,0.012426407,0.022426407,0.03,-0.022426407,0.03,"
          "-0.04,0.012426407,-0.04,-0.012426407,-0.022426407,-0.03,0.022426407,-0.03,0.04,"
          "-0.012426407,0*%",
          "%ADD10OCT10*%", "G04 #@! TD.AperFunction*"}},
        // Corners of a quarter of the smaller side: 40 / 4 = 10 mil.
        {FlashShape::RoundedRectangle,
         "80",
         "40",
         ApertureFunction::SmdPad,
         {"G04 #@! TA.AperFunction,SMDPad,CuDef*", "%AMRRECT10*", "21,1,0.08,0.02,0,0,0*",
          "21,1,0.06,0.04,0,0,0*", "1,1,0.02,0.03,0.01*", "1,1,0.02,-0.03,0.01*",
          "1,1,0.02,-0.03,-0.01*", "1,1,0.02,0.03,-0.01*%", "%ADD10RRECT10*%",
          "G04 #@! TD.AperFunction*"}},
        // An odd size keeps its quarter exact.
        {FlashShape::RoundedRectangle,
         "50.001",
         "50.001",
         ApertureFunction::SmdPad,
         {"G04 #@! TA.AperFunction,SMDPad,CuDef*", "%AMRRECT10*", "21,1,0.050001,0.0250005,0,0,0*",
          "21,1,0.0250005,0.050001,0,0,0*", "1,1,0.0250005,0.01250025,0.01250025*",
          "1,1,0.0250005,-0.01250025,0.01250025*", "1,1,0.0250005,-0.01250025,-0.01250025*",
          "1,1,0.0250005,0.01250025,-0.01250025*%", "%ADD10RRECT10*%", "G04 #@! TD.AperFunction*"}},
        {FlashShape::Target,
         "100",
         "100",
         ApertureFunction::None,
         {"%AMTARGET10*", "1,1,0.05,0,0*", "21,1,0.1,0.01,0,0,0*", "21,1,0.01,0.1,0,0,0*%",
          "%ADD10TARGET10*%"}},
        {FlashShape::TargetCross,
         "100",
         "80",
         ApertureFunction::None,
         {"%AMTARGETX10*", "1,1,0.04,0,0*", "21,1,0.1,0.008,0,0,45*", "21,1,0.008,0.08,0,0,45*%",
          "%ADD10TARGETX10*%"}},
    };
    for (const auto &c : cases) {
        LayerImage image;
        image.addFlash(at("1625", "-925.5"), c.shape, mil(c.x), mil(c.y), c.function);
        Lines expected = c.expected;
        // The tail is the same for each shape, since only the definition depends on it: linear
        // mode, select aperture 10, flash at the point, end of file.
        expected.insert(expected.end(), {"G01*", "D10*", "X1625000Y-925500D03*", "M02*"});
        EXPECT_EQ(body(image), expected) << static_cast<int>(c.shape) << " " << c.x;
    }
}

TEST(GerberWriter, DrawsEachQuarterCounterClockwiseFromItsExactEnds) {
    // Centre (100, -1.25), radius 12.345 mil.
    const struct {
        // Quarter 0 runs from east to north, 1 from north to west, 2 from west to south and 3 from
        // south to east, so the end of one is the start of the next.
        int quarter;
        const char *start;
        const char *end;
    } cases[] = {
        {0, "X112345Y-1250D02*", "X100000Y11095I-12345J0D01*"},
        {1, "X100000Y11095D02*", "X87655Y-1250I0J-12345D01*"},
        {2, "X87655Y-1250D02*", "X100000Y-13595I12345J0D01*"},
        {3, "X100000Y-13595D02*", "X112345Y-1250I0J12345D01*"},
    };
    for (const auto &c : cases) {
        LayerImage image;
        image.addArc(at("100", "-1.25"), mil("12.345"), c.quarter, mil("10"),
                     ApertureFunction::Conductor);
        // The move to the start comes while the mode is still G01. G75, which lets an arc span
        // more than one quadrant, is written ahead of the first arc, and G03 then turns
        // counterclockwise.
        EXPECT_EQ(body(image), (Lines{"G04 #@! TA.AperFunction,Conductor*", "%ADD10C,0.01*%",
                                      "G04 #@! TD.AperFunction*", "G01*", "D10*", c.start, "G75*",
                                      "G03*", c.end, "M02*"}))
            << c.quarter;
    }
}

// The writer keeps the current point, aperture and mode, and writes a command only where one of
// them changes. The expected text therefore has one D10, one move, one G75 and a return to G01.
TEST(GerberWriter, JoinsDrawsThatMeetAndSwitchesModeOnlyWhenItChanges) {
    LayerImage image;
    image.addDraw(at("0", "0"), at("100", "0"), mil("10"), ApertureFunction::Conductor);
    // Quarter 3 about (100, 50) with radius 50 starts at its south point, (100, 0), just where the
    // draw before it ended, so no D02 comes between. It ends at (150, 50), where the next draw
    // starts.
    image.addArc(at("100", "50"), mil("50"), 3, mil("10"), ApertureFunction::Conductor, 7);
    image.addDraw(at("150", "50"), at("150", "100"), mil("10"), ApertureFunction::Conductor);
    // A quarter of no radius is a dot of its width.
    image.addArc(at("20", "20"), mil("0"), 1, mil("10"), ApertureFunction::Conductor);
    // The dot is a D03 in the aperture already selected, so it needs neither a move nor a change
    // of mode.
    EXPECT_EQ(body(image), (Lines{"G04 #@! TA.AperFunction,Conductor*", "%ADD10C,0.01*%",
                                  "G04 #@! TD.AperFunction*", "G01*", "D10*", "X0Y0D02*",
                                  "X100000Y0D01*", "G75*", "G03*", "X150000Y50000I0J50000D01*",
                                  "G01*", "X150000Y100000D01*", "X20000Y20000D03*", "M02*"}));
}

// Numbers go by function first, then by kind and size: the via pad of 60 mil comes last, as D14,
// though a component pad of the same shape and size is D12. The function is part of what makes an
// aperture distinct.
TEST(GerberWriter, NumbersAperturesByFunctionKindAndSizeWhateverTheirOrder) {
    const auto image = [](bool reversed) {
        LayerImage result;
        struct Flash {
            FlashShape shape;
            const char *size;
            ApertureFunction function;
        };
        // Six flashes make five apertures, because the two round component pads of 40 mil share
        // one. Only the functions, shapes and sizes matter here, so the flashes may all lie on the
        // origin.
        std::vector<Flash> flashes = {{FlashShape::Rectangle, "40", ApertureFunction::SmdPad},
                                      {FlashShape::Round, "60", ApertureFunction::ViaPad},
                                      {FlashShape::Round, "60", ApertureFunction::ComponentPad},
                                      {FlashShape::Round, "40", ApertureFunction::ComponentPad},
                                      {FlashShape::Round, "40", ApertureFunction::ComponentPad},
                                      {FlashShape::Round, "8", ApertureFunction::None}};
        if (reversed)
            std::reverse(flashes.begin(), flashes.end());
        for (const Flash &flash : flashes)
            result.addFlash(at("0", "0"), flash.shape, mil(flash.size), mil(flash.size),
                            flash.function);
        return result;
    };
    // The aperture of no function comes before any TA line. A function then stays in force until
    // the next TA replaces it, which is why D12 has none of its own and a single TD closes the
    // list.
    const Lines apertures = {"%ADD10C,0.008*%",
                             "G04 #@! TA.AperFunction,ComponentPad*",
                             "%ADD11C,0.04*%",
                             "%ADD12C,0.06*%",
                             "G04 #@! TA.AperFunction,SMDPad,CuDef*",
                             "%ADD13R,0.04X0.04*%",
                             "G04 #@! TA.AperFunction,ViaPad*",
                             "%ADD14C,0.06*%",
                             "G04 #@! TD.AperFunction*",
                             "G01*"};
    for (const bool reversed : {false, true}) {
        const Lines lines = body(image(reversed));
        // Stops the test before the slice below could run past the end of a short text.
        ASSERT_GE(lines.size(), apertures.size());
        // Only the definitions are compared. The flashes after them follow the order in which they
        // were drawn, and so differ when it is reversed.
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(apertures.size())),
                  apertures);
    }
}

// Sizes order the numbers, so the 20 mil flash drawn second has D10 and the 60 mil ones D11. Each
// change of polarity is written just before the object that needs it, ahead of its aperture
// selection.
TEST(GerberWriter, WritesAPolarityOnlyBeforeTheObjectThatNeedsIt) {
    LayerImage image;
    image.addFlash(at("0", "0"), FlashShape::Round, mil("60"), mil("60"), ApertureFunction::None);
    image.addFlash(at("0", "0"), FlashShape::Round, mil("20"), mil("20"), ApertureFunction::None, 0,
                   Polarity::Clear);
    image.addFlash(at("100", "0"), FlashShape::Round, mil("60"), mil("60"), ApertureFunction::None);
    const Lines lines = body(image);
    // The last nine lines are the three objects, their two changes of polarity and the end of
    // file.
    const Lines objects(lines.end() - 9, lines.end());
    EXPECT_EQ(objects, (Lines{"D11*", "X0Y0D03*", "%LPC*%", "D10*", "X0Y0D03*", "%LPD*%", "D11*",
                              "X100000Y0D03*", "M02*"}));
}

// A region uses no aperture, so there is no %ADD line and no selection. Its function is set
// directly before G36 and dropped after G37, as there is no definition to carry it.
TEST(GerberWriter, FillsARegionWithItsOwnFunction) {
    LayerImage image;
    // A step holds its kind, its end and, for an arc, its centre; it starts where the step before
    // it ended. Both arcs here are half circles: the first goes from (100, 0) to (100, 100) about
    // (100, 50), giving I0J50000, the second from (100, 100) to (0, 100) about (50, 100), giving
    // I-50000J0. The last line returns to the start, which closes the outline.
    const ContourStep steps[] = {
        {ContourStep::Kind::Line, at("100", "0"), {}},
        {ContourStep::Kind::ArcCounterClockwise, at("100", "100"), at("100", "50")},
        {ContourStep::Kind::ArcClockwise, at("0", "100"), at("50", "100")},
        {ContourStep::Kind::Line, at("0", "0"), {}},
    };
    image.addRegion(at("0", "0"), steps, ApertureFunction::Profile);
    EXPECT_EQ(body(image), (Lines{"G01*", "G04 #@! TA.AperFunction,Profile*", "G36*", "X0Y0D02*",
                                  "X100000Y0D01*", "G75*", "G03*", "X100000Y100000I0J50000D01*",
                                  "G02*", "X0Y100000I-50000J0D01*", "G01*", "X0Y0D01*", "G37*",
                                  "G04 #@! TD.AperFunction*", "M02*"}));
}

TEST(GerberWriter, NamesTheLayerAttributes) {
    LayerImage image;
    const Lines lines = linesOf(layerText(image, "Soldermask,Bot", FilePolarity::Negative));
    // An image without objects still gets six lines: a remark, an aperture of no size, the mode,
    // its selection, one flash at the origin and the end of file. The check also guards the
    // indexes used below.
    ASSERT_EQ(lines.size(), Header.size() + 6);
    EXPECT_EQ(Lines(lines.begin() + static_cast<long>(Header.size()), lines.end()),
              (Lines{"G04 This layer draws nothing*", "%ADD10C,0*%", "G01*", "D10*", "X0Y0D03*",
                     "M02*"}));
    // The negative polarity shows only in the attribute; the body has no %LPC line for it.
    EXPECT_EQ(lines[2], "G04 #@! TF.FileFunction,Soldermask,Bot*");
    EXPECT_EQ(lines[3], "G04 #@! TF.FilePolarity,Negative*");
    // A name given for the shared coordinates is added after a comma. When it is empty, as in the
    // header above, the line ends at the bare SameCoordinates.
    const Result<std::string> shared =
        gerberText(image, {"Profile,NP", FilePolarity::Positive, "board", ""});
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(linesOf(shared.value())[1], "G04 #@! TF.SameCoordinates,board*");
    // The arguments are the layer, counted from 1, and the number of layers. The first is Top, the
    // last is Bot and those between are Inr, so layer 2 is Bot on a board of two.
    EXPECT_EQ(copperFileFunction(1, 2), "Copper,L1,Top");
    EXPECT_EQ(copperFileFunction(2, 2), "Copper,L2,Bot");
    EXPECT_EQ(copperFileFunction(3, 6), "Copper,L3,Inr");
    EXPECT_EQ(copperFileFunction(6, 6), "Copper,L6,Bot");
}

// Drawing into the image does not report these errors; gerberText does, and its message holds the
// source line given with the object, here 41, as well as the file function.
TEST(GerberWriter, RefusesWhatTheFormatCannotSayAndNamesTheLine) {
    const ContourStep openContour[] = {{ContourStep::Kind::Line, at("100", "0"), {}}};
    const struct {
        // A plain function pointer takes only lambdas without captures, so the open contour is
        // handed in as an argument. The last case alone uses it; the others ignore theirs.
        void (*build)(LayerImage &, std::span<const ContourStep>);
        const char *words;
    } cases[] = {
        {[](LayerImage &image, auto) {
             // 1.0005 mil would be 1000.5 units, which six decimals of an inch cannot hold. It is
             // refused rather than rounded.
             image.addDraw(at("0", "0"), at("1.0005", "0"), mil("10"), ApertureFunction::Conductor,
                           41);
         },
         "fixture.pcb, line 41: a draw at 1.0005 mil, finer than a thousandth of a mil"},
        {[](LayerImage &image, auto) {
             // 10000000 mil is 10000 inches, one digit more than the four whole digits of the
             // format.
             image.addFlash(at("10000000", "0"), FlashShape::Round, mil("10"), mil("10"),
                            ApertureFunction::None, 41);
         },
         "line 41: a pad at 10000000 mil, beyond 9999 inches"},
        {[](LayerImage &image, auto) {
             // The pen of a draw is round, so its one width is reported for both sides.
             image.addDraw(at("0", "0"), at("1", "0"), mil("-10"), ApertureFunction::Conductor, 41);
         },
         "line 41: an aperture -10 by -10 mil"},
        {[](LayerImage &image, auto) {
             // A flash with a side of zero is refused, while a draw of no width is accepted
             // elsewhere in these tests as a circle of size 0.
             image.addFlash(at("0", "0"), FlashShape::Rectangle, mil("0"), mil("10"),
                            ApertureFunction::SmdPad, 41);
         },
         "line 41: an aperture 0 by 10 mil"},
        {[](LayerImage &image, auto) {
             // The limit is 100 inches, or 100000 mil, and this is a thousandth of a mil above it.
             image.addFlash(at("0", "0"), FlashShape::Octagon, mil("100000.001"), mil("10"),
                            ApertureFunction::ComponentPad, 41);
         },
         "line 41: an aperture 100000.001 by 10 mil, beyond 100 inches"},
        {[](LayerImage &image, auto) {
             // Quarters are not taken modulo four: 4 is an error, not another name for 0.
             image.addArc(at("0", "0"), mil("10"), 4, mil("10"), ApertureFunction::Conductor, 41);
         },
         "line 41: an arc quarter other than 0 to 3"},
        {[](LayerImage &image, auto) {
             // Below zero only; a radius of exactly zero is a dot.
             image.addArc(at("0", "0"), mil("-10"), 0, mil("10"), ApertureFunction::Conductor, 41);
         },
         "line 41: an arc of radius -10 mil"},
        {[](LayerImage &image, std::span<const ContourStep> steps) {
             // One line from (0, 0) to (100, 0) does not come back to its start. The writer does
             // not add the missing side.
             image.addRegion(at("0", "0"), steps, ApertureFunction::None, 41);
         },
         "line 41: a region whose outline does not close"},
    };
    for (const auto &c : cases) {
        LayerImage image;
        c.build(image, std::span<const ContourStep>(openContour));
        const Result<std::string> text =
            gerberText(image, {"Copper,L1,Top", FilePolarity::Positive, "", "fixture.pcb"});
        ASSERT_FALSE(text.ok()) << c.words;
        EXPECT_NE(text.error().message.find(c.words), std::string::npos) << text.error().message;
        EXPECT_NE(text.error().message.find("Copper,L1,Top"), std::string::npos);
    }
    // An asterisk ends a Gerber command, a percent sign brackets an extended one and a line break
    // would split the line, so none of them may reach the text through an attribute.
    for (const char *function : {"Copper*", "Legend,%Top", "Paste\r\n"}) {
        const Result<std::string> text =
            gerberText(LayerImage(), {function, FilePolarity::Positive, "", ""});
        ASSERT_FALSE(text.ok()) << function;
        EXPECT_NE(text.error().message.find("FileFunction"), std::string::npos);
    }
    // Attributes with nothing filled in are refused too.
    EXPECT_FALSE(gerberText(LayerImage(), {}).ok());
}

// A character as one flash of the macro of its strokes: a circle at each
// point of a stroke and a line between, turned and mirrored in the macro,
// flashed where the pen stands for it. Simplex '-' runs from (4, 9) to
// (22, 9) of its grid, 26 wide; at 21 mil a grid step is a mil.
TEST(GerberWriter, FlashesEachCharacterAsTheMacroOfItsStrokes) {
    const Result<StrokeFont> font = StrokeFont::hersheySimplex();
    ASSERT_TRUE(font.ok());
    const struct {
        // The low two bits count quarter turns counterclockwise and 16 adds a mirror, applied
        // before the turn. With 1 the point (4, 9) goes to (-9, 4); with 18 it is mirrored to (-4,
        // 9) and then turned by half a circle to (4, -9).
        int rotation;
        // Both dashes share one macro, and the second is flashed 26 mil further along the turned
        // line of text: at X126000 for 0 and 18, at Y226000 for 1. The circles at the ends are 2
        // mil across, the width of the pen, and give the stroke its round ends.
        Lines expected;
    } cases[] = {
        {0,
         {"%AMGLYPH10*", "1,1,0.002,0.004,0.009*", "1,1,0.002,0.022,0.009*",
          "20,1,0.002,0.004,0.009,0.022,0.009,0*%", "%ADD10GLYPH10*%", "G01*", "D10*",
          "X100000Y200000D03*", "X126000Y200000D03*", "M02*"}},
        {1,
         {"%AMGLYPH10*", "1,1,0.002,-0.009,0.004*", "1,1,0.002,-0.009,0.022*",
          "20,1,0.002,-0.009,0.004,-0.009,0.022,0*%", "%ADD10GLYPH10*%", "G01*", "D10*",
          "X100000Y200000D03*", "X100000Y226000D03*", "M02*"}},
        {18,
         {"%AMGLYPH10*", "1,1,0.002,0.004,-0.009*", "1,1,0.002,0.022,-0.009*",
          "20,1,0.002,0.004,-0.009,0.022,-0.009,0*%", "%ADD10GLYPH10*%", "G01*", "D10*",
          "X100000Y200000D03*", "X126000Y200000D03*", "M02*"}},
    };
    for (const auto &c : cases) {
        LayerImage image;
        ASSERT_TRUE(addText(image, font.value(), "--",
                            {at("100", "200"), mil("21"), mil("2"), c.rotation},
                            ApertureFunction::None, 0, TextDrawing::GlyphFlashes)
                        .ok());
        EXPECT_EQ(body(image), c.expected) << c.rotation;
    }
    // One macro for each character, size, width and turn used; a line of no
    // width is drawn as strokes still.
    LayerImage image;
    // The fifth setting repeats the first and must reuse its macros, so there are four distinct
    // settings for two distinct characters.
    for (const auto &[height, width, rotation] :
         {std::tuple{"21", "2", 0}, {"21", "2", 1}, {"21", "3", 0}, {"20", "2", 0}, {"21", "2", 0}})
        ASSERT_TRUE(addText(image, font.value(), "-H-",
                            {at("0", "0"), mil(height), mil(width), rotation},
                            ApertureFunction::None, 0, TextDrawing::GlyphFlashes)
                        .ok());
    ASSERT_TRUE(addText(image, font.value(), "-", {at("0", "0"), mil("21"), mil("0"), 0},
                        ApertureFunction::None, 0, TextDrawing::GlyphFlashes)
                    .ok());
    const Lines lines = body(image);
    // Four settings times two characters, '-' and 'H', make 8 macros.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &line) { return line.starts_with("%AMGLYPH"); }),
              8);
    // Five settings times three characters make 15 flashes; the text of no width adds none, as its
    // strokes are draws.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &line) { return line.ends_with("D03*"); }),
              15);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "%ADD10C,0*%"), lines.end());
    // The far end of the dash, (22, 9), reached by a D01: proof that this text was drawn as
    // strokes.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "X22000Y9000D01*"), lines.end());
}

// Drawn twice, gathering the apertures and then writing as it goes, a layer
// is the same text as drawn once and held, refused the same way, and
// refused when the second drawing is not the first.
TEST(GerberLayer, DrawnInTwoPassesIsTheTextOfTheLayerHeld) {
    const Result<StrokeFont> font = StrokeFont::hersheySimplex();
    ASSERT_TRUE(font.ok());
    const StrokeFont &simplex = font.value();
    const std::pair<const char *, std::function<void(LayerImage &)>> fixtures[] = {
        {"nothing",
         [](LayerImage &) {
         }},
        {"flashes, draws and arcs",
         [](LayerImage &image) {
             // 37 * i % 500 scatters the columns, as 13 gives 481 and 14 gives 18, while the
             // remainders run through the six shapes, three heights, four widths and four
             // quarters. The first draw has neither length nor width, since x, i and i % 4 are all
             // 0 there.
             for (int i = 0; i < 40; ++i) {
                 const Mil x = Mil::whole(37 * i % 500);
                 image.addFlash({x, Mil::whole(i)}, static_cast<FlashShape>(i % 6), mil("50"),
                                Mil::whole(20 + i % 3), ApertureFunction::ComponentPad, 100 + i);
                 image.addDraw({x, x}, {x, Mil::whole(i)}, Mil::whole(i % 4),
                               ApertureFunction::Conductor);
                 image.addArc({x, x}, mil("20.5"), i % 4, mil("6"), ApertureFunction::Conductor);
             }
         }},
        {"a region and clear polarity",
         [](LayerImage &image) {
             const ContourStep steps[] = {
                 {ContourStep::Kind::Line, at("1000", "0"), {}},
                 {ContourStep::Kind::ArcCounterClockwise, at("1000", "500"), at("1000", "250")},
                 {ContourStep::Kind::Line, at("0", "0"), {}}};
             image.addRegion(at("0", "0"), steps, ApertureFunction::Profile);
             image.addFlash(at("0", "0"), FlashShape::Round, mil("30"), mil("30"),
                            ApertureFunction::None, 0, Polarity::Clear);
         }},
        {"a region that does not close",
         [](LayerImage &image) {
             const ContourStep steps[] = {{ContourStep::Kind::Line, at("1000", "0"), {}}};
             image.addRegion(at("5", "5"), steps, ApertureFunction::None, 31);
         }},
        {"text both ways",
         [&simplex](LayerImage &image) {
             // Strokes and flashes of the same text in one layer, mirrored and turned once by 17,
             // so that draws and macros mix.
             for (const TextDrawing drawing : {TextDrawing::Strokes, TextDrawing::GlyphFlashes})
                 EXPECT_TRUE(addText(image, simplex, "R12 Q?",
                                     {at("10", "20"), mil("45"), mil("7"), 17},
                                     ApertureFunction::Conductor, 3, drawing)
                                 .ok());
         }},
        {"a coordinate finer than the grid",
         [](LayerImage &image) {
             image.addFlash(at("0", "0"), FlashShape::Round, mil("30"), mil("30"),
                            ApertureFunction::None, 5);
             image.addDraw(at("0", "0"), at("1.0005", "0"), mil("8"), ApertureFunction::None, 17);
         }},
        {"an aperture beyond 100 inches",
         [](LayerImage &image) {
             image.addFlash(at("0", "0"), FlashShape::Round, mil("30"), mil("30"),
                            ApertureFunction::None, 5);
             // Just over the limit on the size of an aperture, again after an object that is fine.
             image.addFlash(at("0", "0"), FlashShape::Rectangle, mil("100001"), mil("30"),
                            ApertureFunction::None, 23);
         }},
    };
    const GerberLayerAttributes attributes{"Copper,L1,Top", FilePolarity::Positive, "", "a.pcb"};
    for (const auto &[name, draw] : fixtures) {
        LayerImage held;
        draw(held);
        const Result<std::string> once = gerberText(held, attributes);
        const Result<std::string> twice = gerberTextOfPasses(attributes, draw);
        // Both must succeed or both fail, or the branches below would ask one of them for a value
        // or an error it does not have.
        ASSERT_EQ(once.ok(), twice.ok()) << name;
        if (once)
            EXPECT_EQ(once.value(), twice.value()) << name;
        else
            EXPECT_EQ(once.error().message, twice.error().message) << name;
    }
    // Counts the calls, so that each drawing has one more object than the last: one draw in the
    // first pass, two in the second. The draws are identical and use the same aperture, so the
    // refusal cannot rest on the apertures alone.
    int passes = 0;
    const Result<std::string> changed =
        gerberTextOfPasses(attributes, [&passes](LayerImage &image) {
            for (int i = 0; i <= passes; ++i)
                image.addDraw(at("0", "0"), at("10", "0"), mil("8"), ApertureFunction::None);
            ++passes;
        });
    ASSERT_FALSE(changed.ok());
    EXPECT_NE(changed.error().message.find("Copper,L1,Top"), std::string::npos);
}

// Written in sections at once, each from where those before it leave the
// writer, a layer is the text written in one go: the aperture, the mode,
// the multi-quadrant mode, the point and the polarity carry over each
// boundary. A layer with a region is not written so.
TEST(GerberLayer, WrittenInSectionsIsTheTextWrittenInOneGo) {
    const Result<StrokeFont> font = StrokeFont::hersheySimplex();
    ASSERT_TRUE(font.ok());
    const StrokeFont &simplex = font.value();
    using Draw = std::function<void(LayerImage &)>;
    // The inner lambda copies the pointers, because it is called after track has returned and
    // references to its parameters would dangle.
    const auto track = [](const char *x1, const char *x2, const char *width) {
        return Draw([=](LayerImage &image) {
            image.addDraw(at(x1, "0"), at(x2, "0"), mil(width), ApertureFunction::Conductor);
        });
    };
    // Ends with an arc of no radius, a 12 mil dot at (30, 10), which leaves the writer with that
    // aperture selected.
    const Draw arcs = [](LayerImage &image) {
        image.addArc(at("10", "10"), mil("5"), 1, mil("8"), ApertureFunction::Conductor);
        image.addArc(at("30", "10"), mil("0"), 2, mil("12"), ApertureFunction::Conductor);
    };
    // The first pad has the place, size and function of the dot that ends arcs, so a section
    // starting here must know that its aperture is already selected.
    const Draw pads = [](LayerImage &image) {
        image.addFlash(at("30", "10"), FlashShape::Round, mil("12"), mil("12"),
                       ApertureFunction::Conductor);
        image.addFlash(at("40", "10"), FlashShape::Rectangle, mil("12"), mil("6"),
                       ApertureFunction::SmdPad);
    };
    // Leaves the polarity clear, so a following section of pads has to switch back to dark before
    // its first flash.
    const Draw clear = [](LayerImage &image) {
        image.addFlash(at("40", "10"), FlashShape::Round, mil("3"), mil("3"),
                       ApertureFunction::None, 0, Polarity::Clear);
    };
    const Draw text = [&simplex](LayerImage &image) {
        EXPECT_TRUE(addText(image, simplex, "R1", {at("0", "50"), mil("40"), mil("6"), 1},
                            ApertureFunction::Conductor, 0, TextDrawing::GlyphFlashes)
                        .ok());
    };
    const Draw nothing = [](LayerImage &) {
    };
    // In the first case the second track needs neither a move nor a selection, as it goes on from
    // (10, 0) with the same 8 mil pen; the third goes on from (20, 0) but needs the 12 mil
    // aperture. Empty sections must hand on the state they were given.
    const std::pair<const char *, std::vector<Draw>> cases[] = {
        {"a track on from where the last ended, of its width",
         {track("0", "10", "8"), track("10", "20", "8"), track("20", "30", "12")}},
        {"arcs, then draws", {arcs, track("10", "15", "8"), arcs, track("0", "1", "8")}},
        {"a pad after a dot of the same aperture", {arcs, pads, pads}},
        {"clear, then dark", {pads, clear, pads, clear}},
        {"empty sections between", {nothing, text, nothing, nothing, text, track("0", "5", "6")}},
        {"nothing at all", {nothing, nothing}},
    };
    const GerberLayerAttributes attributes{"Copper,L1,Top", FilePolarity::Positive, "", "a.pcb"};
    for (const auto &testCase : cases) {
        const char *name = testCase.first;
        const std::vector<Draw> &sections = testCase.second;
        // The reference text: all sections drawn in order into one image, as a single layer.
        const Result<std::string> once =
            gerberTextOfPasses(attributes, [&sections](LayerImage &image) {
                for (const Draw &draw : sections)
                    draw(image);
            });
        ASSERT_TRUE(once.ok()) << name;
        std::vector<LayerImage> firstPasses(sections.size());
        LayerImage whole;
        // Must be set before anything is drawn or gathered into the image, as with each first pass
        // below.
        whole.gatherAperturesOnly();
        std::vector<LayerImage::EndState> starts;
        for (std::size_t k = 0; k < sections.size(); ++k) {
            firstPasses[k].gatherAperturesOnly();
            sections[k](firstPasses[k]);
            // The state is taken before section k is gathered in, so it is the one that sections 0
            // to k - 1 leave behind. Swapping this with the next line would start each section
            // from its own end.
            starts.push_back(whole.endState());
            whole.gatherFrom(firstPasses[k]);
        }
        // Only now, with every section gathered, are all the apertures of the layer known, and
        // with them the numbers that each section has to use.
        Result<GerberSections> sectioned = GerberSections::begin(whole, attributes);
        ASSERT_TRUE(sectioned.ok()) << name;
        std::string text = sectioned.value().takeHeader();
        // Last first, as threads may finish them.
        std::vector<std::string> texts(sections.size());
        // The test comes before the decrement, so three sections are taken as 2, 1, 0 and the
        // unsigned counter does not wrap below zero inside the loop.
        for (std::size_t k = sections.size(); k-- > 0;) {
            // A section needs its start state, the number of objects counted in its first pass and
            // the function that draws it again; it does not need the text of any other section.
            const Result<std::string> section =
                sectioned.value().section(starts[k], firstPasses[k].objectCount(), sections[k]);
            ASSERT_TRUE(section.ok()) << name;
            texts[k] = section.value();
        }
        // The texts are joined in drawing order, whatever order they were written in.
        for (const std::string &section : texts)
            text += section;
        text += GerberSections::footer();
        // Comparing lines rather than one long string makes a difference readable, and linesOf
        // also checks each line ending.
        EXPECT_EQ(linesOf(text), linesOf(once.value())) << name;
    }
    LayerImage region;
    region.gatherAperturesOnly();
    // This outline ends where it starts, so it is the region itself that is refused and not an
    // open contour.
    const ContourStep steps[] = {{ContourStep::Kind::Line, at("0", "0"), {}}};
    region.addRegion(at("0", "0"), steps, ApertureFunction::None);
    EXPECT_FALSE(GerberSections::begin(region, attributes).ok());
}

TEST(GerberLayer, IsTheSameBytesEveryTime) {
    // The font and the image are built afresh on each call, so the two texts share no state that
    // could make them agree.
    const auto layer = [] {
        const Result<StrokeFont> font = StrokeFont::hersheySimplex();
        LayerImage image;
        for (int i = 0; i < 50; ++i) {
            const Mil x = Mil::whole(37 * i % 500);
            image.addFlash({x, Mil::whole(i)}, static_cast<FlashShape>(i % 6), mil("50"),
                           Mil::whole(20 + i % 3), ApertureFunction::ComponentPad, 100 + i);
            image.addArc({x, x}, mil("20.5"), i % 4, mil("6"), ApertureFunction::Conductor);
        }
        for (const TextDrawing drawing : {TextDrawing::Strokes, TextDrawing::GlyphFlashes})
            EXPECT_TRUE(addText(image, font.value(), "U7 Rq",
                                {at("10", "20"), mil("45"), mil("7"), 17}, ApertureFunction::None,
                                0, drawing)
                            .ok());
        return layerText(image);
    };
    const std::string first = layer();
    EXPECT_EQ(layer(), first);
}

} // namespace
} // namespace vesk
