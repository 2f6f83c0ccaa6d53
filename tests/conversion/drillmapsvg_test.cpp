/*
 * Checks the SVG drill map from board text to markup, mostly by parsing the drawing back into an
 * element tree and asking that tree for shapes, classes and coordinates instead of comparing
 * strings. Most tests start from the fixture's ready-made board and plan, and the first test ties
 * those values to what the real reader and planner give for the same board text. The drawing tests
 * work in memory, while the later ones go through scratch directories to check how the map is
 * written, alone and along with the other converted files. The last two tests cover the writer
 * beneath the map: escaping, closing of elements and number formatting.
 */
#include "board/boardholes.h"
#include "conversion/addedoutputs.h"
#include "fab/drillmaplayout.h"
#include "fab/drillmapsvg.h"
#include "fab/drillplan.h"
#include "fab/svgwriter.h"
#include "scratchdir.h"
#include "tests/support/drillmapfixture.h"
#include "xmlreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <tuple>

namespace vesk {
namespace {

using testing::XmlElement;
using testing::XmlReader;

// A parse failure is recorded with the reader's error but does not end the test, and the null root
// is still returned, so a caller has to check it before going through the tree.
std::unique_ptr<XmlElement> parse(const std::string &svg) {
    XmlReader reader(svg);
    auto root = reader.read();
    EXPECT_TRUE(root) << reader.error();
    return root;
}

// Blanks out commas, brackets and letters, then reads what is left as numbers, so one helper
// serves viewBox, transform, points and path data. For instance "M10,20L30,40" gives 10, 20, 30,
// 40. Signs and decimal points survive, but an exponent's letter would be blanked too, and "1e5"
// would read as 1 and 5.
std::vector<double> numbers(const std::string &text) {
    std::string spaced = text;
    std::replace_if(
        spaced.begin(), spaced.end(),
        [](char c) { return c == ',' || c == '(' || c == ')' || std::isalpha(c); }, ' ');
    std::istringstream in(spaced);
    std::vector<double> out;
    for (double value; in >> value;)
        out.push_back(value);
    return out;
}

// The element name alone is not enough, since the map is an svg inside the root svg and several
// kinds of g and path occur. The result points into the tree, so the root must outlive it; null
// means no element matched.
const XmlElement *withClass(const XmlElement &root, std::string_view name, std::string_view cls) {
    for (const XmlElement *element : root.all(name))
        if (element->attribute("class") == cls)
            return element;
    return nullptr;
}

// The map tests draw the fixture's values; they are what the reader and the
// planner make of the fixture's board file.
TEST(drillMapSvg, TheFixtureIsWhatTheBoardFileReadsAs) {
    testing::ScratchDir dir;
    const Result<BoardDrill> read =
        readBoardDrill(dir.write("fixture.pcb", testing::FixtureBoardText));
    ASSERT_TRUE(read.ok()) << read.error().message;
    const BoardDrill &got = read.value();
    const BoardDrill want = testing::fixtureBoard();
    EXPECT_EQ(got.boardName, want.boardName);
    ASSERT_EQ(got.holes.size(), want.holes.size());
    for (std::size_t i = 0; i < got.holes.size(); ++i) {
        SCOPED_TRACE(i);
        // These are the coordinates as text, so the spelling must agree and not only the value.
        // The numeric xMil and yMil are what the drawing tests below compare with.
        EXPECT_EQ(got.holes[i].x, want.holes[i].x);
        EXPECT_EQ(got.holes[i].y, want.holes[i].y);
        EXPECT_EQ(got.holes[i].kind, want.holes[i].kind);
        EXPECT_EQ(got.holes[i].diameterMil, want.holes[i].diameterMil);
        EXPECT_EQ(got.holes[i].name, want.holes[i].name);
        EXPECT_EQ(got.holes[i].line, want.holes[i].line);
    }
    EXPECT_EQ(std::tie(got.extent.minX, got.extent.minY, got.extent.maxX, got.extent.maxY),
              std::tie(want.extent.minX, want.extent.minY, want.extent.maxX, want.extent.maxY));

    for (const DrillOrder order : {DrillOrder::Sorted, DrillOrder::Shortest}) {
        const DrillPlan plan = planDrilling(got, order);
        const DrillPlan wanted = testing::fixturePlan(want, order);
        ASSERT_EQ(plan.tools.size(), wanted.tools.size());
        for (std::size_t t = 0; t < plan.tools.size(); ++t) {
            EXPECT_EQ(plan.tools[t].number, wanted.tools[t].number);
            EXPECT_EQ(plan.tools[t].diameterMil, wanted.tools[t].diameterMil);
            // Copies, because the shortest order sorts them below and the plan is const. In the
            // sorted order they stay as they are, so there the sequence itself must match; in the
            // shortest order only the set of holes per tool must.
            std::vector<std::size_t> holes = plan.tools[t].holes;
            std::vector<std::size_t> wantedHoles = wanted.tools[t].holes;
            if (order == DrillOrder::Shortest) { // the planner's order is its own
                std::sort(holes.begin(), holes.end());
                std::sort(wantedHoles.begin(), wantedHoles.end());
            }
            EXPECT_EQ(holes, wantedHoles) << "tool " << t;
        }
        EXPECT_EQ(plan.unsized, wanted.unsized);
        ASSERT_FALSE(plan.findings.empty());
        EXPECT_EQ(plan.findings[0].kind, FindingKind::UnsizedHole);
        // Only the kind and place of the finding are compared, not its wording.
        EXPECT_EQ(std::tie(plan.findings[0].xMil, plan.findings[0].yMil),
                  std::tie(wanted.findings[0].xMil, wanted.findings[0].yMil));
    }
}

TEST(drillMapSvg, ABoardFileBecomesAMapOfItsHoles) {
    testing::ScratchDir dir;
    const Result<BoardDrill> read =
        readBoardDrill(dir.write("fixture.pcb", testing::FixtureBoardText));
    ASSERT_TRUE(read.ok()) << read.error().message;
    const DrillPlan plan = planDrilling(read.value(), DrillOrder::Shortest);
    const auto root = parse(drillMapSvg(read.value(), plan, {.drillingPath = true}));
    ASSERT_TRUE(root);
    // With the fixture's three tools this is 6 + 3 = 9. The unsized hole adds no circle, as it is
    // drawn as a path.
    EXPECT_EQ(root->all("circle").size(), 6u + plan.tools.size()); // holes and legend swatches
    EXPECT_EQ(root->all("polyline").size(), 3u);
}

TEST(drillMapSvg, EverySizedHoleIsACircleAtItsPlaceWithItsRadiusInItsToolsColour) {
    const BoardDrill board = testing::fixtureBoard();
    const DrillPlan plan = testing::fixturePlan(board);
    const auto root = parse(drillMapSvg(board, plan));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "svg");
    EXPECT_EQ(root->attribute("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(root->attribute("version"), "1.1");

    using Circle = std::tuple<double, double, double, std::string>;
    std::vector<Circle> drawn;
    for (const XmlElement *group : root->all("g")) {
        // The legend's swatches are circles too, but lie outside the tool groups, so this keeps
        // them out of the comparison.
        if (group->attribute("class") != "tool")
            continue;
        for (const auto &circle : group->children) {
            EXPECT_EQ(circle->name, "circle");
            EXPECT_EQ(circle->attribute("class"), "hole");
            // The fill is taken from the group, because the circles inherit their colour from it
            // and need not carry one themselves.
            drawn.emplace_back(std::stod(circle->attribute("cx")),
                               std::stod(circle->attribute("cy")),
                               std::stod(circle->attribute("r")), group->attribute("fill"));
        }
    }
    // The palette's first three colours, in the tools' order.
    const std::string fills[] = {"#0072B2", "#E69F00", "#009E73"};
    // Has to stop the test on a mismatch, since fills is indexed by tool number below.
    ASSERT_EQ(plan.tools.size(), std::size(fills));
    std::vector<Circle> expected;
    // The expected radius is half the tool's diameter, so a 40 mil tool gives 20. Positions are
    // plain board mils, because the flip to y up is left to the transform of the group around
    // them.
    for (std::size_t t = 0; t < plan.tools.size(); ++t)
        for (const std::size_t index : plan.tools[t].holes)
            expected.emplace_back(board.holes[index].xMil, board.holes[index].yMil,
                                  plan.tools[t].diameterMil / 2, fills[t]);
    // Sorting both sides leaves the drawing order open, while a hole drawn twice or left out still
    // shows, as the vectors would differ in length or content.
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected);
}

// Okabe and Ito's colours in their order, the same in the SVG (hex) and the
// window (red, green, blue), repeating after the seventh tool.
TEST(drillMapSvg, TheToolsTakeThePalettesColoursInOrderAndThenAgain) {
    const struct {
        std::size_t tool;
        int red, green, blue;
        const char *hex;
    } rows[] = {
        {0, 0x00, 0x72, 0xB2, "#0072B2"}, {1, 0xE6, 0x9F, 0x00, "#E69F00"},
        {2, 0x00, 0x9E, 0x73, "#009E73"}, {3, 0xCC, 0x79, 0xA7, "#CC79A7"},
        {4, 0x56, 0xB4, 0xE9, "#56B4E9"}, {5, 0xD5, 0x5E, 0x00, "#D55E00"},
        {6, 0xF0, 0xE4, 0x42, "#F0E442"}, {7, 0x00, 0x72, 0xB2, "#0072B2"},
        {8, 0xE6, 0x9F, 0x00, "#E69F00"},
    };
    // Rows 7 and 8 check the wrap: seven colours, so tool 7 takes the colour of tool 0 and tool 8
    // that of tool 1.
    for (const auto &row : rows) {
        const MapColour &colour = toolColour(row.tool);
        EXPECT_EQ(std::make_tuple(int(colour.red), int(colour.green), int(colour.blue)),
                  std::make_tuple(row.red, row.green, row.blue))
            << "tool " << row.tool;
        EXPECT_EQ(colour.hex, row.hex) << "tool " << row.tool;
    }
}

TEST(drillMapSvg, TheMapShowsTheExtentAndAMarginWithYUp) {
    const BoardDrill board = testing::fixtureBoard();
    const auto root = parse(drillMapSvg(board, testing::fixturePlan(board)));
    ASSERT_TRUE(root);
    const XmlElement *map = withClass(*root, "svg", "map");
    ASSERT_TRUE(map);
    const std::vector<double> view = numbers(map->attribute("viewBox"));
    ASSERT_EQ(view.size(), 4u);
    // The margin is worked out from the drawing instead of being fixed here, so the layout may
    // change it. The other three viewBox numbers must then agree with it: the extent is 1800 by
    // 1200 from 400, 800, with one margin on each side.
    const double margin = 400 - view[0];
    EXPECT_GE(margin, 20.0 + 10.0); // the largest hole and more
    EXPECT_DOUBLE_EQ(view[1], 800 - margin);
    EXPECT_DOUBLE_EQ(view[2], 1800 + 2 * margin);
    EXPECT_DOUBLE_EQ(view[3], 1200 + 2 * margin);

    const XmlElement *extent = withClass(*root, "rect", "extent");
    ASSERT_TRUE(extent);
    EXPECT_EQ(numbers(extent->attribute("x") + " " + extent->attribute("y") + " " +
                      extent->attribute("width") + " " + extent->attribute("height")),
              (std::vector<double>{400, 800, 1800, 1200}));

    // One mirror about the middle of the view: the board's lowest y lands a
    // margin above the view's bottom edge.
    const XmlElement *group = withClass(*root, "g", "board");
    ASSERT_TRUE(group);
    const std::vector<double> matrix = numbers(group->attribute("transform"));
    ASSERT_EQ(matrix.size(), 6u);
    // x is kept, y is negated and nothing moves sideways; the sixth number, the vertical shift, is
    // checked on its own.
    EXPECT_EQ(std::vector<double>(matrix.begin(), matrix.begin() + 5),
              (std::vector<double>{1, 0, 0, -1, 0}));
    // The transform maps y to matrix[5] - y. The right side comes to 2000 whatever the margin, so
    // the shift must be 2800: the lowest y, 800, lands at 2000, and the highest, 2000, lands at
    // 800.
    EXPECT_DOUBLE_EQ(matrix[5] - 800, view[1] + view[3] - margin);
}

TEST(drillMapSvg, AnUnsizedHoleIsACrossNeverACircle) {
    const BoardDrill board = testing::fixtureBoard();
    const auto root = parse(drillMapSvg(board, testing::fixturePlan(board)));
    ASSERT_TRUE(root);
    const XmlElement *cross = withClass(*root, "path", "unsized");
    ASSERT_TRUE(cross);
    const std::vector<double> d = numbers(cross->attribute("d"));
    ASSERT_EQ(d.size(), 8u); // two strokes
    // Each stroke is two end points, so the midpoint of both must be the hole's place, 2000, 1200.
    // The check on d[2] - d[0] further down makes sure that the first stroke has some width and is
    // not a dot.
    EXPECT_DOUBLE_EQ((d[0] + d[2]) / 2, 2000);
    EXPECT_DOUBLE_EQ((d[1] + d[3]) / 2, 1200);
    EXPECT_DOUBLE_EQ((d[4] + d[6]) / 2, 2000);
    EXPECT_DOUBLE_EQ((d[5] + d[7]) / 2, 1200);
    EXPECT_GT(d[2] - d[0], 0);
    for (const XmlElement *circle : root->all("circle"))
        EXPECT_FALSE(circle->attribute("cx") == "2000" && circle->attribute("cy") == "1200");
}

TEST(drillMapSvg, WarningsAreMarkersWithTheirTextAsTitle) {
    const BoardDrill board = testing::fixtureBoard();
    DrillPlan plan = testing::fixturePlan(board);
    // The text holds each of the markup characters <, >, & and the double quote, plus a lone
    // Latin-1 byte, which would make the XML malformed if it were copied through unchanged.
    plan.findings.push_back({FindingKind::DrilledTwice, 1500, 1500,
                             "drilled twice at 1500, 1500 <via & pad \"R\xE9\">"});
    const auto root = parse(drillMapSvg(board, plan));
    ASSERT_TRUE(root);
    std::vector<std::string> titles;
    for (const XmlElement *marker : root->all("path"))
        if (marker->attribute("class") == "warning") {
            ASSERT_EQ(marker->children.size(), 1u);
            titles.push_back(marker->children[0]->text);
        }
    // The reader undoes the escaping, so the markup characters come back as given, while the byte
    // E9 comes back as the UTF-8 pair C3 A9. The first title belongs to the fixture's own unsized
    // hole.
    EXPECT_EQ(titles, (std::vector<std::string>{"hole without a usable size at 2000, 1200",
                                                "drilled twice at 1500, 1500 <via & pad "
                                                "\"R\xC3\xA9\">"}));
}

TEST(drillMapSvg, TheLegendNamesEachToolWithItsDiameterAndCount) {
    const BoardDrill board = testing::fixtureBoard();
    const auto root = parse(drillMapSvg(board, testing::fixturePlan(board)));
    ASSERT_TRUE(root);
    const XmlElement *legend = withClass(*root, "g", "legend");
    ASSERT_TRUE(legend);
    std::vector<std::string> texts;
    for (const XmlElement *text : legend->all("text"))
        texts.push_back(text->text);
    // A row is the tool, its diameter in mils and in millimetres, and its number of holes: 20.0
    // mil times 0.0254 is 0.508 mm. The unsized row keeps its two diameter cells as empty texts,
    // so the columns still line up.
    const std::vector<std::string> firstRow{"T01", "20.0", "0.508", "2"};
    const std::vector<std::string> lastRow{"T03", "40.0", "1.016", "2"};
    const std::vector<std::string> unsized{"unsized", "", "", "1"};
    // The search wants the four cells next to each other and in this order, so the right values
    // scattered over different rows do not pass.
    for (const auto &row : {firstRow, lastRow, unsized})
        EXPECT_NE(std::search(texts.begin(), texts.end(), row.begin(), row.end()), texts.end())
            << row[0];
    EXPECT_EQ(texts.front(), "fixture.pcb");
}

TEST(drillMapSvg, TheDrillingPathIsOneLinePerToolInTheShortestOrder) {
    const BoardDrill board = testing::fixtureBoard();
    const DrillPlan plan = testing::fixturePlan(board, DrillOrder::Shortest);
    // A plan in the shortest order does not bring the path by itself; it has to be asked for in
    // the options.
    EXPECT_EQ(parse(drillMapSvg(board, plan))->all("polyline").size(), 0u);

    const auto root = parse(drillMapSvg(board, plan, {.drillingPath = true}));
    ASSERT_TRUE(root);
    const auto lines = root->all("polyline");
    ASSERT_EQ(lines.size(), 3u);
    // The third tool's two holes as x, y pairs in the order of drilling, 1300, 1600 before 1200,
    // 1000. The line takes the same colour as that tool's holes.
    EXPECT_EQ(numbers(lines[2]->attribute("points")),
              (std::vector<double>{1300, 1600, 1200, 1000}));
    EXPECT_EQ(lines[2]->attribute("stroke"), "#009E73");
}

TEST(drillMapSvg, ACoordinateTooLargeForANumberIsDrawnWhereItsValueIs) {
    BoardDrill board = testing::fixtureBoard();
    // 400 digits are beyond the largest double, about 1.8e308, so the text cannot serve as a
    // position. The map has to draw from xMil, which puts this hole at 0, 1000.
    board.holes[0].x = std::string(400, '9'); // the reader's value for it is 0
    board.holes[0].xMil = 0;
    const auto root = parse(drillMapSvg(board, testing::fixturePlan(board)));
    ASSERT_TRUE(root);
    const auto circles = root->all("circle");
    EXPECT_TRUE(std::any_of(circles.begin(), circles.end(), [](const XmlElement *circle) {
        return circle->attribute("cx") == "0" && circle->attribute("cy") == "1000";
    }));
}

TEST(drillMapSvg, ABoardWithoutHolesIsStillAMap) {
    BoardDrill board;
    board.boardName = "empty.pcb";
    const auto root = parse(drillMapSvg(board, DrillPlan{}));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->all("circle").empty());
    const XmlElement *map = withClass(*root, "svg", "map");
    ASSERT_TRUE(map);
    const auto view = numbers(map->attribute("viewBox"));
    ASSERT_EQ(view.size(), 4u);
    // An SVG viewBox with zero width or height turns off rendering, so even an empty extent needs
    // some area around it.
    EXPECT_GT(view[2], 0);
    EXPECT_GT(view[3], 0);
}

TEST(drillMapSvg, WritingReplacesTheFileWholeOrLeavesItAsItWas) {
    testing::ScratchDir dir;
    const BoardDrill board = testing::fixtureBoard();
    const DrillPlan plan = testing::fixturePlan(board);
    const std::string path = dir.write("fixture.svg", "old");
    ASSERT_TRUE(WriteDrillMapSvg(path, board, plan).ok());
    // The earlier content "old" makes a write that did nothing show up here; the file must equal
    // the drawing byte for byte.
    EXPECT_EQ(testing::readAll(path), drillMapSvg(board, plan));

    const std::string missing = dir.file("no-such-dir/fixture.svg");
    const Status failed = WriteDrillMapSvg(missing, board, plan);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find(missing), std::string::npos);
}

TEST(drillMapSvg, WrittenWithTheOtherOutputsAsOneSetLeavingTheThreeFilesAlone) {
    testing::ScratchDir dir;
    FileTable files;
    dir.write("fixture.pcb", testing::FixtureBoardText);
    ASSERT_TRUE(convertBoard(files, dir.str(), "fixture.pcb").ok());
    std::vector<std::string> three;
    for (const char *name : {"fixture.txt", "fixture.srt", "fixture.fin"})
        three.push_back(testing::readAll(dir.file(name)));
    // The board is read separately here, so that the expected map below is built from the reader,
    // planner and drawing directly and not from the conversion's own result.
    const Result<BoardDrill> board = readBoardDrill(dir.file("fixture.pcb"));
    ASSERT_TRUE(board.ok());

    // The second round finds the first one's map already in place, so this also covers replacing
    // an existing map.
    for (const DrillOrder order : {DrillOrder::Sorted, DrillOrder::Shortest}) {
        AddedOutputs added;
        added.map = true;
        added.order = order;
        const auto done = convertBoardWithOutputs(files, dir.str(), "fixture.pcb", added);
        ASSERT_TRUE(done.ok()) << done.error().message;
        EXPECT_EQ(done.value().addedPaths, std::vector<std::string>{dir.file("fixture.svg")});
        // The conversion draws the drilling path only for the shortest order, so the expected
        // drawing must ask for it in the same case.
        const bool path = order == DrillOrder::Shortest;
        EXPECT_EQ(
            testing::readAll(dir.file("fixture.svg")),
            drillMapSvg(board.value(), planDrilling(board.value(), order), {.drillingPath = path}));
        EXPECT_EQ(parse(testing::readAll(dir.file("fixture.svg")))->all("polyline").empty(), !path);
        std::vector<std::string> after;
        for (const char *name : {"fixture.txt", "fixture.srt", "fixture.fin"})
            after.push_back(testing::readAll(dir.file(name)));
        EXPECT_EQ(after, three);
    }

    // A map that cannot be put in place: every file stays as it was.
    for (const char *name : {"fixture.txt", "fixture.srt", "fixture.fin"})
        dir.write(name, "old\r\n");
    // A directory under the map's name makes placing the map fail, though the board itself
    // converts. The other three files were filled with a marker just before, so a set that was
    // only partly written would show.
    std::filesystem::remove(dir.file("fixture.svg"));
    std::filesystem::create_directory(dir.file("fixture.svg"));
    AddedOutputs added;
    added.map = true;
    const auto failed = convertBoardWithOutputs(files, dir.str(), "fixture.pcb", added);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find("fixture.svg"), std::string::npos)
        << failed.error().message;
    for (const char *name : {"fixture.txt", "fixture.srt", "fixture.fin"})
        EXPECT_EQ(testing::readAll(dir.file(name)), "old\r\n") << name;

    // A board whose own name is the map's is never overwritten by it.
    dir.write("odd.svg", testing::FixtureBoardText);
    // The map takes the board's name with .svg as its ending, which here is the input file itself.
    // The conversion must refuse, or the drawing would replace the board.
    EXPECT_FALSE(convertBoardWithOutputs(files, dir.str(), "odd.svg", added).ok());
    EXPECT_EQ(testing::readAll(dir.file("odd.svg")), testing::FixtureBoardText);
}

TEST(SvgWriter, EscapesTextAndMakesItUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a<b>&c", "a&lt;b&gt;&amp;c"},
        {"\"q\" 'a'", "&quot;q&quot; &apos;a&apos;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},       // UTF-8 stays
        {"R\xE9sistor", "R\xC3\xA9sistor"},   // Latin-1 becomes UTF-8
        {"\xE2\x82", "\xC3\xA2\xEF\xBF\xBD"}, // a cut sequence is not passed on
        {std::string("bell\x07", 5), "bell\xEF\xBF\xBD"},
        {"tab\tline\n", "tab&#9;line&#10;"},
    };
    for (const auto &c : cases) {
        // Starts empty for each case because the function appends. The cut sequence E2 82 is taken
        // byte by byte: E2 as Latin-1 becomes C3 A2, while 82 is a control character there and
        // becomes the replacement character EF BF BD, as the bell does.
        std::string out;
        appendEscaped(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(SvgWriter, ClosesWhatItOpenedAndWritesPlainNumbers) {
    SvgWriter svg;
    svg.open("svg", {{"a", "1"}});
    svg.open("g");
    svg.textElement("title", "x<y");
    const std::string text = svg.finish();
    // Only title was closed by its own call; finish adds the ends of g and svg, innermost first.
    // Searching for the tail leaves open what the writer puts before it.
    EXPECT_NE(text.find("<title>x&lt;y</title>\n</g>\n</svg>\n"), std::string::npos);
    EXPECT_TRUE(parse(text));

    const struct {
        double value;
        int decimals;
        std::string text;
    } numbersCases[] = {{12.5, 3, "12.5"}, {1200, 3, "1200"},     {-3.25, 3, "-3.25"},
                        {-0.0001, 3, "0"}, {2.0 / 3, 3, "0.667"}, {100000, 3, "100000"}};
    // Values are rounded to the given decimals and trailing zeros after the point are dropped, so
    // 12.5 stays 12.5 but 100000 keeps its zeros and gets no exponent. -0.0001 rounds to zero and
    // must lose its sign as well.
    for (const auto &c : numbersCases)
        EXPECT_EQ(svgNumber(c.value, c.decimals), c.text) << c.value;
}

} // namespace
} // namespace vesk
