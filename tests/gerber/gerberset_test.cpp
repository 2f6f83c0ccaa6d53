// A board's Gerber set, written by the conversion beside the other outputs:
// which layers each board gets, that gerbv reads every file back without a
// word, that the layers register with the drilled holes and the outline
// holds them, and what becomes of a layer a board no longer has.

#include "board/boardholes.h"
#include "conversion/addedoutputs.h"
#include "files/filetable.h"
#include "pngimage.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vesk {
namespace {

using testing::readAll;
using testing::ScratchDir;

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    // The position moves past each CR LF, so it ends at the text's size only when the text ends in
    // one: "a", CR LF, "b", CR LF takes it through 0, 3 and 6. Text after the last CR LF is not
    // returned, only reported by the check below.
    for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(text.substr(from, end - from));
    EXPECT_EQ(from, text.size()) << "a last line without CR LF";
    return lines;
}

std::string board(const std::string &records) {
    std::string text = "PCB FILE 4\n" + records + "ENDPCB\n";
    std::string crlf;
    for (const char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Record by record: a keyword, then its numbers (and a pad's name).
std::string pad(const std::string &fields, const std::string &name = "1") {
    // The first six fields are x, y, width, height, shape and hole size, the last is the layer.
    // "500 300 40 20 2 0 1 6" is an undrilled 40 by 20 rectangle on layer 6. It takes three lines
    // of the board, where a track takes two.
    return "FP\n" + fields + "\n" + name + "\n";
}
std::string track(const std::string &fields) {
    // Two ends, a width and a layer: "300 300 500 300.5 12 6" runs from 300,300 to 500,300.5, 12
    // mil wide, on layer 6.
    return "FT\n" + fields + "\n";
}
std::string arc(const std::string &fields) {
    // Centre, radius, a mask of quarters, width and layer. Bit 1 is the quarter from the right of
    // the centre to its top and the others follow counter-clockwise, so 5 gives the first and
    // third quarters and 15 a whole circle.
    return "FA\n" + fields + "\n";
}
std::string via(const std::string &fields) {
    return "FV\n" + fields + "\n";
}
std::string text(const std::string &fields, const std::string &string) {
    // The fields are x, y, height, turn, line width and layer, and the string has a line of its
    // own.
    return "FS\n" + fields + "\n" + string + "\n";
}
std::string component(const std::string &designator, const std::string &placement,
                      const std::string &records) {
    // The placement has the fields of a string and is written twice. Only the designator reaches
    // the legend: the legend test below expects one flash for a component named "-" and none for
    // the word "value".
    return "COMP\n" + designator + "\nDIP2\nvalue\n " + placement + "\n " + placement +
           "\n500 500 2 2 2\n" + records + "ENDCOMP\n";
}

// A square outline on layer 11 from (100, 100) to (900, 900).
const std::string Square = track("100 100 900 100 10 11") + track("900 100 900 900 10 11") +
                           track("900 900 100 900 10 11") + track("100 900 100 100 10 11");

// On failure only the error is filled in. On success the files hold whatever layers lie on disk
// after the run, so a file left from an earlier run or put there by the test shows up among them.
struct Written {
    bool ok = false;
    std::string error;
    ConversionWithOutputs result;
    std::map<std::string, std::string> files; // extension -> bytes, of the Gerber layers
};

// One scratch directory serves a whole test, so a second conversion meets the files of the first.
// The tests of stale layers and of a refused layer depend on that.
class GerberSet : public ::testing::Test {
protected:
    Written convert(const std::string &bytes, AddedOutputs added = {}) {
        m_dir.write("board.pcb", bytes);
        // Set here so that a caller passing options, such as a mask expansion, need not ask for
        // the Gerber layers as well.
        added.gerber = true;
        FileTable table;
        auto converted = convertBoardWithOutputs(table, m_dir.str(), "board.pcb", added);
        Written written;
        if (!converted) {
            written.error = converted.error().message;
            // The layers on disk are not read after a failure, so a test of what a refusal leaves
            // behind must look at the directory itself.
            return written;
        }
        written.ok = true;
        written.result = std::move(converted).value();
        for (const std::string_view extension : GerberExtensions) {
            const std::string path = m_dir.file("board." + std::string(extension));
            if (std::filesystem::exists(path))
                written.files[std::string(extension)] = readAll(path);
        }
        return written;
    }

    static std::set<std::string> extensionsOf(const Written &written) {
        std::set<std::string> names;
        for (const auto &[extension, bytes] : written.files)
            names.insert(extension);
        return names;
    }

    // The shell's own lookup answers, with status 0 only when it finds the program. The tests use
    // this to skip the gerbv checks rather than fail them.
    static bool haveGerbv() { return std::system("command -v gerbv >/dev/null 2>&1") == 0; }

    // gerbv run on one file: what it wrote to stderr, which must be nothing.
    std::string gerbv(const std::string &options, const std::string &input,
                      const std::string &output) {
        // Callers use the same output name again and again. A picture or file left by the call
        // before would otherwise pass for this run's output.
        std::filesystem::remove(output);
        const std::string errors = m_dir.file("gerbv-errors.txt");
        const std::string command = "gerbv " + options + " -o '" + output + "' '" + input +
                                    "' >/dev/null 2>'" + errors + "'";
        const int status = std::system(command.c_str());
        std::string said = readAll(errors);
        // The exit status and a missing output are added to what gerbv said, so the caller's one
        // comparison covers all three. The status is the raw value from system, which on Linux
        // shows an exit code of 1 as 256.
        if (status != 0)
            said += "(gerbv ended with " + std::to_string(status) + ")";
        if (!std::filesystem::is_regular_file(output))
            said += "(gerbv wrote no " + output + ")";
        return said;
    }

    // The layer drawn by gerbv over the square inch from the origin, a pixel
    // a mil: column x, row 999 - y.
    testing::PngImage render(const std::string &extension) {
        // One inch at 1000 dots per inch without a border gives 1000 by 1000 pixels, so pixel
        // positions follow from mils by plain arithmetic. Drawn shapes are white on black, which
        // is what the callers' lit checks tell apart.
        const std::string png = m_dir.file("layer.png");
        EXPECT_EQ(gerbv("-x png -O 0x0 -W 1x1 -D 1000 -B 0 -b '#000000' -f '#FFFFFFFF'",
                        m_dir.file("board." + extension), png),
                  "")
            << extension;
        // These checks do not stop the test, so a caller that indexes by pixel has to check the
        // picture's size first.
        std::string error;
        testing::PngImage picture = testing::readPng(png, error);
        EXPECT_EQ(error, "");
        return picture;
    }

    ScratchDir m_dir;
};

// Boards of each kind of record, and the layers each must give.
struct Fixture {
    const char *name;
    // Records alone, without header or end line, so that the records of several fixtures can also
    // be joined into one board.
    std::string records;
    // The exact set expected: an extra layer fails the test just as a missing one does.
    std::set<std::string> layers;
};

// The sets show what calls for a layer. A drilled pad on layer 13 alone gives bottom copper and
// bottom mask but no top side; something on layer 1 adds gtl and gts. An undrilled pad adds paste
// on its side, gtp for layer 1 and gbp for layer 6. Layers 7 and 8 give gto and gbo, and layers 2
// to 5 give g1 to g4. The outline, gko, is in every set, even for a board that draws none.
std::vector<Fixture> fixtures() {
    // In the keep-out fixture the loop on layer 12 closes through an arc: the right side ends at
    // 900,900, the first quarter about 800,900 with radius 100 leads on to 800,1000, and two
    // tracks return to 100,100. The lone track on layer 11 closes nothing.
    return {
        {"drilled pads alone: one-sided",
         pad("300 300 60 60 1 32 1 13") + pad("500 300 60 60 3 32 1 13") + Square,
         {"gbl", "gbs", "gko"}},
        {"bottom copper alone: one-sided",
         pad("300 300 60 60 1 32 1 13") + track("300 300 600 300 24 6") +
             pad("600 300 50 45 2 0 1 6") + Square,
         {"gbl", "gbs", "gbp", "gko"}},
        {"pads of every shape, both sides",
         pad("200 200 62 62 1 32 1 13") + pad("300 200 60 31.5 1 0 1 1") +
             pad("400 200 60 40 2 0 1 1") + pad("500 200 62 62 3 32 1 13") +
             pad("600 200 80 40 4 0 1 6") + pad("700 200 100 100 5 0 1 1") +
             pad("800 200 100 100 6 0 1 6") + Square,
         {"gtl", "gbl", "gts", "gbs", "gtp", "gbp", "gko"}},
        {"tracks and arcs on copper and legend",
         track("200.5 200 700 250.125 12 1") + track("200 300 700 300 8 6") +
             track("200 400 700 400 8 7") + track("200 500 700 500 8 8") +
             arc("500 600 100 15 10 6") + arc("300 700 50 1 8 7") + arc("600 700 50 6 8 8") +
             arc("700 700 50 8 8 1") + Square,
         {"gtl", "gbl", "gts", "gbs", "gto", "gbo", "gko"}},
        {"strings on copper and legend, each rotation",
         text("200 200 60 0 8 7", "R1 top") + text("800 200 60 1 8 7", "C2") +
             text("800 800 48 2 8 1", "Copper") + text("200 800 48 3 8 1", "up") +
             text("300 300 60 16 8 8", "U-") + text("600 300 60 17 12 8", "U+") +
             text("600 600 48 18 8 6", "L-") + text("300 600 48 19 8 6", "L+ ~{}") + Square,
         {"gtl", "gbl", "gts", "gbs", "gto", "gbo", "gko"}},
        {"components with their designators",
         component("R1", "520 560 60 17 12 8",
                   "CP\n500 500 50 45 2 0 1 6\n1\nCP\n500 400 50 45 2 0 1 6\n2\n"
                   "CT\n470 370 530 370 4 8 1\n") +
             component("U7", "300 700 60 0 8 7",
                       "CP\n300 600 60 60 1 32 1 13\n1\nCA\n300 600 50 15 8 7\n") +
             Square,
         {"gbl", "gbs", "gbp", "gto", "gbo", "gko"}},
        {"vias, sized and not",
         via("400 400 40 20") + via("600 400 48 24") + "CV\n500 600\n" +
             track("400 400 600 400 12 1") + track("400 400 600 400 12 6") + Square,
         {"gtl", "gbl", "gts", "gbs", "gko"}},
        {"inner layers",
         pad("300 300 60 60 1 32 1 13") + track("200 200 800 200 10 1") +
             track("200 300 800 300 10 2") + track("200 400 800 400 10 3") +
             track("200 500 800 500 10 4") + track("200 600 800 600 10 5") +
             track("200 700 800 700 10 6") + Square,
         {"gtl", "g1", "g2", "g3", "g4", "gbl", "gts", "gbs", "gko"}},
        {"outline from the keep-out layer, with a loose end on layer 11",
         pad("300 300 60 60 1 32 1 13") + track("100 100 900 100 10 11") +
             track("100 100 900 100 8 12") + track("900 100 900 900 8 12") +
             arc("800 900 100 1 8 12") + track("800 1000 100 1000 8 12") +
             track("100 1000 100 100 8 12"),
         {"gbl", "gbs", "gko"}},
        {"outline from the extent",
         pad("300 300 60 60 1 32 1 13") + pad("700 650 60 60 1 32 1 13"),
         {"gbl", "gbs", "gko"}},
    };
}

TEST_F(GerberSet, EachBoardGetsTheLayersItHasAndGerbvReadsEachBackWithoutAWord) {
    // Asked once for all fixtures. Without gerbv the layer sets and the first line of each file
    // are still checked.
    const bool gerbvThere = haveGerbv();
    for (const Fixture &fixture : fixtures()) {
        const Written written = convert(board(fixture.records));
        ASSERT_TRUE(written.ok) << fixture.name << ": " << written.error;
        EXPECT_EQ(extensionsOf(written), fixture.layers) << fixture.name;
        for (const auto &[extension, bytes] : written.files) {
            // A reverse search limited to position 0 matches only at the very start of the file.
            EXPECT_EQ(bytes.rfind("G04 #@! TF.GenerationSoftware,Vesk,", 0), 0u) << extension;
            if (gerbvThere) {
                EXPECT_EQ(
                    gerbv("-x rs274x", m_dir.file("board." + extension), m_dir.file("back.gbr")),
                    "")
                    << fixture.name << ": " << extension;
            }
        }
        // The next fixture starts without these layers. Otherwise a two-sided board's gtl could
        // stand beside a one-sided board's files, and the sets would depend on the removal of
        // stale layers, which has its own test.
        for (const std::string_view extension : GerberExtensions)
            std::filesystem::remove(m_dir.file("board." + std::string(extension)));
    }
    // Skipping comes last so that the checks above have already run; the test is then reported as
    // skipped rather than as fully passed.
    if (!gerbvThere)
        GTEST_SKIP() << "gerbv is not installed (scripts/setup installs it)";
}

TEST_F(GerberSet, TheProjectsExamplesAreReadBackWithoutAWord) {
    if (!haveGerbv())
        GTEST_SKIP() << "gerbv is not installed (scripts/setup installs it)";
    for (const char *example : {"blinker.pcb", "relay-driver.pcb"}) {
        const Written written =
            convert(readAll(std::string(VESK_SOURCE_DIR) + "/examples/" + example));
        ASSERT_TRUE(written.ok) << example << ": " << written.error;
        // Only bottom copper and the outline are demanded of both examples. Whatever other layers
        // they give are read back too.
        EXPECT_TRUE(written.files.count("gbl")) << example;
        EXPECT_TRUE(written.files.count("gko")) << example;
        for (const auto &[extension, bytes] : written.files)
            EXPECT_EQ(gerbv("-x rs274x", m_dir.file("board." + extension), m_dir.file("back.gbr")),
                      "")
                << example << ": " << extension;
    }
}

TEST_F(GerberSet, EveryHoleLiesOnCopperInEachCopperLayerAndInsideTheOutline) {
    if (!haveGerbv())
        GTEST_SKIP() << "gerbv is not installed (scripts/setup installs it)";
    // Nine holes: five pads, two component pads and two vias. Some lie at fractions of a mil, such
    // as 300.5 and 700.125. The outline is four tracks and one arc, which rounds the corner from
    // 950,850 to 850,950. The track on layer 3 brings in g2, where the pads and vias must appear
    // as well.
    const std::string inside = pad("200 200 62 62 1 32 1 13") + pad("300.5 200 60 60 2 32 1 13") +
                               pad("400 200.25 60 60 3 32 1 13") + pad("500 200 80 60 4 28 1 13") +
                               pad("650 250 70 40 1 24 1 13") +
                               component("U1", "300 700 60 0 8 7",
                                         "CP\n300 600 60 60 1 32 1 13\n1\nCP\n400 600 60 60 2 "
                                         "32 1 13\n2\n") +
                               via("500 500 40 20") + via("700.125 520 36 16") +
                               track("200 200 300.5 200 12 1") + track("200 300 700 300 12 3") +
                               track("400 200.25 500 500 12 6") + track("50 50 950 50 10 11") +
                               track("950 50 950 850 10 11") + arc("850 850 100 1 10 11") +
                               track("850 950 50 950 10 11") + track("50 950 50 50 10 11");
    const Written written = convert(board(inside));
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(written.result.gerberOutline, "outline from the 1 closed loop of layer 11");
    // The hole positions come from reading the board file again, not from the Gerber text, so the
    // pictures are held against a second source.
    const auto drill = readBoardDrill(m_dir.file("board.pcb"));
    ASSERT_TRUE(drill.ok());
    // Guards the loops below, which would pass if the reading gave no holes.
    ASSERT_EQ(drill.value().holes.size(), 9u);
    for (const char *copper : {"gtl", "g2", "gbl"}) {
        ASSERT_TRUE(written.files.count(copper)) << copper;
        const testing::PngImage picture = render(copper);
        for (const DrillHole &hole : drill.value().holes) {
            // Adding a half before the cast rounds to the nearest mil, which holds for coordinates
            // of zero or more: 300.5 becomes 301, 200.25 becomes 200 and 700.125 becomes 700.
            const int x = static_cast<int>(hole.xMil + 0.5);
            const int y = static_cast<int>(hole.yMil + 0.5);
            // The hole's centre and its edge, all around.
            const int r = static_cast<int>(hole.diameterMil / 2);
            // The centre must be lit too, since a copper layer draws the pad whole and leaves the
            // hole to the drill. At the pad 40 mil high with a 24 mil hole, the points above and
            // below lie 12 mil from the centre and the copper reaches 20, so rounding by a pixel
            // does no harm.
            for (const auto &[dx, dy] : {std::pair{0, 0}, {r, 0}, {-r, 0}, {0, r}, {0, -r}})
                EXPECT_TRUE(picture.lit(x + dx, 999 - (y + dy)))
                    << copper << ": hole of line " << hole.line << " at " << x + dx << ","
                    << y + dy;
        }
    }
    // Every hole is inside the outline: the picture's corner, flooded
    // through every dark pixel, reaches none of them.
    const testing::PngImage outline = render("gko");
    // The flood below counts 1000 pixels to a row, so a picture of another width would mix up its
    // rows.
    ASSERT_EQ(outline.width, 1000);
    std::vector<bool> reached(1000 * 1000, false);
    // The flood starts at the top left pixel, marked as reached without a look at its colour. The
    // outline begins 50 mil in from the edge, so that corner lies outside it.
    std::vector<std::pair<int, int>> todo{{0, 0}};
    reached[0] = true;
    while (!todo.empty()) {
        const auto [c, r] = todo.back();
        todo.pop_back();
        // Only the four direct neighbours are followed. Diagonal steps could slip between two
        // pixels of the line that touch only at their corners, as on the arc.
        for (const auto &[dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nc = c + dc, nr = r + dr;
            // The bounds are tested first, because the two tests after them index by the position.
            if (nc < 0 || nr < 0 || nc >= 1000 || nr >= 1000 || outline.lit(nc, nr) ||
                reached[static_cast<std::size_t>(nr * 1000 + nc)])
                continue;
            // Marked when it is queued, not when it is taken, so a pixel enters the list at most
            // once and the list stays within a million entries.
            reached[static_cast<std::size_t>(nr * 1000 + nc)] = true;
            todo.emplace_back(nc, nr);
        }
    }
    // The left side runs along x = 50, so its middle is at row 499.
    EXPECT_TRUE(outline.lit(50, 999 - 500)) << "the outline's left side";
    for (const DrillHole &hole : drill.value().holes) {
        const int x = static_cast<int>(hole.xMil + 0.5), y = static_cast<int>(hole.yMil + 0.5);
        EXPECT_FALSE(reached[static_cast<std::size_t>((999 - y) * 1000 + x)])
            << "hole of line " << hole.line << " outside the outline";
        // The flood never enters a lit pixel, so a hole lying on the line itself would count as
        // unreached. This check catches that case.
        EXPECT_FALSE(outline.lit(x, 999 - y)) << "hole of line " << hole.line << " on the outline";
    }
}

TEST_F(GerberSet, AnUnknownPadShapeIsFlashedRoundWithAWarning) {
    const Written written =
        convert(board(pad("300 300 60 60 1 32 1 13") + pad("500 400 50 50 9 0 1 6", "7") + Square));
    ASSERT_TRUE(written.ok) << written.error;
    const std::vector<std::string> &warnings = written.result.gerberWarnings;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], m_dir.file("board.pcb") +
                               ":5: a pad of shape 9, which is none of 1 to 6, is flashed round");
    const std::string &bottom = written.files.at("gbl");
    // The drilled pad has the first aperture, D10, so the odd one is D11: a circle of 50 mil,
    // written as 0.05 inch, flashed at the pad's own place.
    EXPECT_NE(bottom.find("%ADD11C,0.05*%"), std::string::npos) << bottom;
    EXPECT_NE(bottom.find("D11*\r\nX500000Y400000D03*"), std::string::npos) << bottom;
    // The pad has no hole, so it needs paste too, and the paste opening is round like the copper.
    EXPECT_NE(written.files.at("gbp").find("C,0.05*%"), std::string::npos);
}

TEST_F(GerberSet, MasksGrowByTheExpansionAndOpenViasOnlyWhenAsked) {
    const std::string records =
        pad("300 300 60 60 1 32 1 13") + via("500 500 40 20") + track("300 300 500 500 10 6");
    // The expansion counts on each side, so an opening is the copper size plus twice the
    // expansion. The 60 mil pad becomes 68 at 4 and 65 at 2.5; the 40 mil via becomes 45 at 2.5
    // and stays 40 at 0.
    struct Case {
        const char *expansion;
        bool openVias;
        const char *pad;
        const char *via; // "" for a tented via
    } cases[] = {{"4", false, "C,0.068*", ""},
                 {"0", true, "C,0.06*", "C,0.04*"},
                 {"2.5", true, "C,0.065*", "C,0.045*"}};
    for (const Case &c : cases) {
        AddedOutputs added;
        added.gerberOptions.maskExpansion = Mil::fromText(c.expansion).value();
        added.gerberOptions.openVias = c.openVias;
        const Written written = convert(board(records + Square), added);
        ASSERT_TRUE(written.ok) << written.error;
        const std::string &mask = written.files.at("gbs");
        EXPECT_NE(mask.find(c.pad), std::string::npos) << c.expansion << "\n" << mask;
        // The flash is looked for by position, since nothing else in the mask is centred on
        // 500,500. The track that ends there is conductor and opens no mask.
        EXPECT_EQ(mask.find("X500000Y500000D03") != std::string::npos, c.openVias) << mask;
        if (c.openVias) {
            EXPECT_NE(mask.find(c.via), std::string::npos) << c.expansion << "\n" << mask;
        }
        // The copper keeps the via whatever the mask does.
        EXPECT_NE(written.files.at("gbl").find("X500000Y500000D03"), std::string::npos);
    }
}

TEST_F(GerberSet, AStaleLayerOfOursGoesAndAnotherProgramsFileStaysWithAWarning) {
    // A drilled pad and a track on the bottom side. Neither board puts a surface pad on layer 1,
    // so gtp is a layer that both of them lack.
    const std::string bottom = pad("300 300 60 60 1 32 1 13") + track("300 300 600 300 24 6");
    // The track on layer 1 is all that calls for a top side. Leaving it out of the second board
    // makes gtl and gts stale.
    const Written first = convert(board(bottom + track("300 600 600 600 24 1") + Square));
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(first.files.count("gtl"));
    ASSERT_TRUE(first.files.count("gts"));
    // Another program's file under the name of a layer this board lacks.
    const std::string theirs = "G04 written by another program*\r\nM02*\r\n";
    m_dir.write("board.gtp", theirs);

    const Written second = convert(board(bottom + Square));
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_FALSE(second.files.count("gtl"));
    EXPECT_FALSE(second.files.count("gts"));
    // The vector is compared in order, copper before mask, and must not name the other program's
    // file.
    EXPECT_EQ(second.result.removedPaths,
              (std::vector<std::string>{m_dir.file("board.gtl"), m_dir.file("board.gts")}));
    EXPECT_EQ(readAll(m_dir.file("board.gtp")), theirs);
    // Exactly one warning: removing the two stale layers is reported through the paths above and
    // not as a warning.
    EXPECT_EQ(second.result.gerberWarnings,
              (std::vector<std::string>{m_dir.file("board.gtp") +
                                        ": another program's file, kept as it is; the board "
                                        "has nothing for that layer"}));
    // No hidden file of the set is left behind.
    for (const auto &entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

TEST_F(GerberSet, ABoardWithALayersExtensionIsRefusedAndNothingIsWritten) {
    // Here the board itself has the name its bottom copper layer would get, so writing the layers
    // would overwrite the input. The helper always names the board board.pcb, so the conversion is
    // called directly.
    m_dir.write("board.gbl", board(pad("300 300 60 60 1 32 1 13")));
    AddedOutputs added;
    added.gerber = true;
    FileTable table;
    const auto converted = convertBoardWithOutputs(table, m_dir.str(), "board.gbl", added);
    ASSERT_FALSE(converted.ok());
    EXPECT_NE(converted.error().message.find("extension of a Gerber layer"), std::string::npos);
    // The refusal has to come before the other outputs are written as well, not just before the
    // layers.
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("board.txt")));
}

// A layer refused while it is being written into its file (a track end
// finer than the Gerber grid) leaves every file as the run before left it.
TEST_F(GerberSet, ALayerRefusedAsItIsWrittenLeavesEveryFileAsItWas) {
    const std::string good = pad("300 300 60 60 1 32 1 13") + track("300 300 500 300 12 6") +
                             text("100 100 30 0 6 7", "R1");
    ASSERT_TRUE(convert(board(good)).ok);
    // Maps each name in the directory to its content, so a lost, changed or additional file makes
    // the two snapshots differ, a leftover temporary one included. The map sorts by name, since a
    // directory is listed in no set order.
    const auto everyFile = [this] {
        std::map<std::string, std::string> files;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir.path())) {
            const std::string name = entry.path().filename().string();
            // The helper writes the new board before converting it, so that file changes in any
            // case; only its presence is compared.
            files[name] = name == "board.pcb" ? "" : readAll(entry.path().string());
        }
        return files;
    };
    const std::map<std::string, std::string> before = everyFile();
    // The layer files count in millionths of an inch, which is a thousandth of a mil. The end at
    // 500.0005 falls halfway between two steps and is refused rather than rounded.
    const Written refused = convert(board(good + track("300 300 500.0005 300 12 6")));
    ASSERT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("line 10"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("thousandth of a mil"), std::string::npos) << refused.error;
    EXPECT_EQ(everyFile(), before);
}

TEST_F(GerberSet, TheOutlineSaysWhereItCameFromAndNamesItsLooseEnds) {
    const struct {
        // Printed on failure, and also used below to pick the case whose frame is checked.
        const char *name;
        std::string records;
        std::string outline;
    } cases[] = {
        {"layer 11", Square, "outline from the 1 closed loop of layer 11"},
        {"layer 12",
         track("100 100 900 100 10 11") + track("100 100 900 100 8 12") +
             track("900 100 100 100 8 12"),
         "outline from the 1 closed loop of layer 12 (layer 11 has no closed loop); 2 loose "
         "ends left out: layer 11 at 100,100 (line 5), layer 11 at 900,100 (line 5)"},
        {"extent", pad("300 300 60 60 1 32 1 13") + pad("700.5 650 60 60 1 32 1 13"),
         "outline a frame 50 mil outside the board's extent (layers 11 and 12 have no closed "
         "loop)"},
    };
    for (const auto &c : cases) {
        const Written written = convert(board(pad("300 300 60 60 1 32 1 13") + c.records));
        ASSERT_TRUE(written.ok) << c.name << ": " << written.error;
        EXPECT_EQ(written.result.gerberOutline, c.outline) << c.name;
        const std::string &profile = written.files.at("gko");
        EXPECT_NE(profile.find("G04 #@! TF.FileFunction,Profile,NP*"), std::string::npos);
        // The frame is measured from the pads' centres, not their edges. Centres at 300 and 700.5
        // with 50 mil added outside give 250 and 750.5, written as X250000 and X750500.
        if (std::string(c.name) == "extent") {
            EXPECT_NE(profile.find("X250000Y250000D02*\r\nX750500Y250000D01*"), std::string::npos)
                << profile;
        }
    }
}

TEST_F(GerberSet, EachRecordKindGivesItsLinesInTheLayerFile) {
    // Positions are written in millionths of an inch, so 300 mil is 300000. The arc about 400,500
    // with radius 100 starts its first quarter at 500,500, and I-100000 leads from there back to
    // the centre; its third starts at 300,500 with I100000. The 8 mil width has the lower aperture
    // number, D13, although the 12 mil track is drawn first with D14.
    const Written written = convert(
        board(pad("300 300 60 60 1 32 1 13") + pad("500 300 40 20 2 0 1 6", "2") +
              via("400 400 40 20") + track("300 300 500 300.5 12 6") + arc("400 500 100 5 8 6")));
    ASSERT_TRUE(written.ok) << written.error;
    // Drilled pad, surface pad, via and track each with its function; the
    // arc's first and third quarters as two counter-clockwise draws.
    const std::vector<std::string> bottom = {
        "G04 #@! TF.GenerationSoftware,Vesk,vesk-drill,1.0.0*",
        "G04 #@! TF.SameCoordinates*",
        "G04 #@! TF.FileFunction,Copper,L2,Bot*",
        "G04 #@! TF.FilePolarity,Positive*",
        "G04 #@! TF.Part,Single*",
        "%FSLAX46Y46*%",
        "%MOIN*%",
        "G04 #@! TA.AperFunction,ComponentPad*",
        "%ADD10C,0.06*%",
        "G04 #@! TA.AperFunction,SMDPad,CuDef*",
        "%ADD11R,0.04X0.02*%",
        "G04 #@! TA.AperFunction,ViaPad*",
        "%ADD12C,0.04*%",
        "G04 #@! TA.AperFunction,Conductor*",
        "%ADD13C,0.008*%",
        "%ADD14C,0.012*%",
        "G04 #@! TD.AperFunction*",
        "G01*",
        "D10*",
        "X300000Y300000D03*",
        "D11*",
        "X500000Y300000D03*",
        "D12*",
        "X400000Y400000D03*",
        "D14*",
        "X300000Y300000D02*",
        "X500000Y300500D01*",
        "D13*",
        "X500000Y500000D02*",
        "G75*",
        "G03*",
        "X400000Y600000I-100000J0D01*",
        "X300000Y500000D02*",
        "X400000Y400000I100000J0D01*",
        "M02*",
    };
    // The whole file is compared, so an additional line or another order of apertures fails as
    // well as a wrong number.
    EXPECT_EQ(linesOf(written.files.at("gbl")), bottom);
    // The mask: both pads grown by 4 mil a side, the via covered.
    const std::vector<std::string> mask = {
        "G04 #@! TF.GenerationSoftware,Vesk,vesk-drill,1.0.0*",
        "G04 #@! TF.SameCoordinates*",
        "G04 #@! TF.FileFunction,Soldermask,Bot*",
        "G04 #@! TF.FilePolarity,Positive*",
        "G04 #@! TF.Part,Single*",
        "%FSLAX46Y46*%",
        "%MOIN*%",
        "%ADD10C,0.068*%",
        "%ADD11R,0.048X0.028*%",
        "G01*",
        "D10*",
        "X300000Y300000D03*",
        "D11*",
        "X500000Y300000D03*",
        "M02*",
    };
    // With the default options the 60 mil circle becomes 68 and the 40 by 20 rectangle 48 by 28.
    // The track and the arc leave no trace in the mask.
    EXPECT_EQ(linesOf(written.files.at("gbs")), mask);
}

// Simplex '-' runs from (4, 9) to (22, 9) of its grid: at 21 mil a grid
// step is a mil. A string and a designator, each character one flash of
// its macro, a macro for each turn.
TEST_F(GerberSet, TheLegendFlashesEachCharacterOfItsStringsAndDesignators) {
    // A quarter turn takes a point x,y to -y,x. The stroke from 4,9 to 22,9 so becomes -9,4 to
    // -9,22 in the designator's macro. Each macro is the line with a circle of its width, 2 mil,
    // at both ends, and the place of the character is given only by its flash.
    const Written written =
        convert(board(pad("500 500 60 60 1 32 1 13") + text("100 200 21 0 2 7", "-") +
                      component("-", "300 200 21 1 2 7", "")));
    ASSERT_TRUE(written.ok) << written.error;
    const std::vector<std::string> legend = {
        "G04 #@! TF.GenerationSoftware,Vesk,vesk-drill,1.0.0*",
        "G04 #@! TF.SameCoordinates*",
        "G04 #@! TF.FileFunction,Legend,Top*",
        "G04 #@! TF.FilePolarity,Positive*",
        "G04 #@! TF.Part,Single*",
        "%FSLAX46Y46*%",
        "%MOIN*%",
        "%AMGLYPH10*",
        "1,1,0.002,0.004,0.009*",
        "1,1,0.002,0.022,0.009*",
        "20,1,0.002,0.004,0.009,0.022,0.009,0*%",
        "%ADD10GLYPH10*%",
        "%AMGLYPH11*",
        "1,1,0.002,-0.009,0.004*",
        "1,1,0.002,-0.009,0.022*",
        "20,1,0.002,-0.009,0.004,-0.009,0.022,0*%",
        "%ADD11GLYPH11*%",
        "G01*",
        "D10*",
        "X100000Y200000D03*",
        "D11*",
        "X300000Y200000D03*",
        "M02*",
    };
    EXPECT_EQ(linesOf(written.files.at("gto")), legend);
}

// A board large enough to be read in parts, and so surveyed and written
// part by part on many threads: every record is in its layers, once, and
// the bytes are the same each run.
TEST_F(GerberSet, ABoardReadInPartsHasEveryRecordOnceInEachOfItsLayers) {
    // Each block adds four records: a drilled pad, a surface pad and a track on layer 6, and a
    // string of two characters on layer 7. The counts below are multiples of this number.
    constexpr int Blocks = 90'000;
    std::string records;
    for (int i = 0; i < Blocks; ++i) {
        // The blocks fill rows of 700, a mil apart, with 3 mil between rows. The division comes
        // before the multiplication, so y stays the same along a row. The last block, 89,999, is
        // in row 128, at x 499 and y 484.
        const std::string x = std::to_string(100 + i % 700);
        const std::string y = std::to_string(100 + i / 700 * 3);
        records += pad(x + " " + y + " 60 60 1 32 1 13") + pad(x + " " + y + " 40 20 2 0 1 6") +
                   track(x + " " + y + " 900 " + y + " " + (i % 3 ? "8" : "12") + " 6") +
                   text(x + " " + y + " 30 " + std::to_string(i % 4) + " 6 7", "R1");
    }
    const std::string bytes = board(records);
    // The bound is 9,437,184 bytes, about 105 for each block. Shortening the records or lowering
    // the number of blocks fails here instead of leaving a board too small for what is tested.
    ASSERT_GT(bytes.size(), std::size_t(9) << 20);
    const Written first = convert(bytes);
    ASSERT_TRUE(first.ok) << first.error;
    // Counts a code wherever it occurs in one layer. A layer that was not written makes the lookup
    // throw, which fails the test.
    const auto count = [&first](const char *extension, std::string_view code) {
        const std::string &text = first.files.at(extension);
        std::size_t n = 0;
        for (std::size_t at = text.find(code); at != std::string::npos;
             at = text.find(code, at + 1))
            ++n;
        return n;
    };
    // Both pads of a block are flashed in copper, 180,000 in all. A part written twice or dropped
    // would shift the number.
    EXPECT_EQ(count("gbl", "D03*"), 2u * Blocks);
    EXPECT_EQ(count("gbl", "D01*"), std::size_t(Blocks));
    // Only the surface pad takes paste, while the mask opens for both pads.
    EXPECT_EQ(count("gbp", "D03*"), std::size_t(Blocks));
    EXPECT_EQ(count("gbs", "D03*"), 2u * Blocks);
    // One flash for each character of "R1", whichever of the four turns the block uses.
    EXPECT_EQ(count("gto", "D03*"), 2u * Blocks);
    // Each track goes on from a new start; a width changes every third.
    EXPECT_EQ(count("gbl", "D02*"), std::size_t(Blocks));
    const Written second = convert(bytes);
    ASSERT_TRUE(second.ok) << second.error;
    // Compares every layer byte for byte, so the order in which threads finish must not show in
    // the files.
    EXPECT_EQ(first.files, second.files);
}

TEST_F(GerberSet, TheSameBoardGivesTheSameBytes) {
    std::string records;
    // Records carry no header, so all fixtures join into one board. Between them they call for
    // every layer, which the count of files below confirms.
    for (const Fixture &fixture : fixtures())
        records += fixture.records;
    const Written first = convert(board(records));
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.files.size(), GerberExtensions.size());
    const Written second = convert(board(records));
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(first.files, second.files);
    // Warnings are compared in order too, so they must come out the same each run, not only the
    // layers.
    EXPECT_EQ(first.result.gerberWarnings, second.result.gerberWarnings);
}

} // namespace
} // namespace vesk
