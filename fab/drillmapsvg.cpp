/*
 * Turns a board and its drill plan into one SVG document, as a string, through a sink or as a
 * file. All of these run writeDrillMap, which takes its geometry from layOutDrillMap and writes to
 * a single SvgWriter. Later SVG elements paint over earlier ones, so the order of calls is the
 * order of layers: background, extent, paths, holes, crosses, warnings, legend. The map lies in a
 * nested svg whose group mirrors y, while the legend stays outside it so that its text reads
 * upright.
 */
#include "fab/drillmapsvg.h"

#include "fab/drillmaplayout.h"
#include "fab/svgwriter.h"
#include "fab/toolpieces.h"
#include "files/itemwriter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

namespace {

// The legend's width in writeDrillMap assumes about 0.62 of the font size a character, so a wider
// font needs that factor raised too.
constexpr std::string_view Font = "DejaVu Sans, Verdana, sans-serif";

std::string milText(double mil) {
    std::string text = svgNumber(mil, 3);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

// 28 mil is 0.7112 mm and gives "0.711"; trailing zeros stay, so 50 gives "1.270". A value whose
// text outgrows the buffer gives "0.000".
std::string mmText(double mil) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, mil * 0.0254, std::chars_format::fixed, 3);
    return error == std::errc() ? std::string(buffer, end) : std::string("0.000");
}

// Built by appending: g++ 12 warns falsely (-Wrestrict) on chains of +.
std::string pathOf(std::initializer_list<std::pair<char, std::pair<double, double>>> steps) {
    std::string d;
    for (const auto &[command, point] : steps) {
        // Z takes no coordinates, so the point given with it is ignored.
        if (command != 'Z') {
            d += command;
            d += svgNumber(point.first);
            d += ' ';
            d += svgNumber(point.second);
        } else {
            d += 'Z';
        }
    }
    return d;
}

// Two strokes, each with an M of its own so that no line joins them. The arm is measured along
// each axis: 50 around 0, 0 runs from -50, -50 to 50, 50 and from -50, 50 to 50, -50.
std::string crossPath(double x, double y, double arm) {
    return pathOf({{'M', {x - arm, y - arm}},
                   {'L', {x + arm, y + arm}},
                   {'M', {x - arm, y + arm}},
                   {'L', {x + arm, y - arm}}});
}

std::string diamondPath(double x, double y, double half) {
    return pathOf({{'M', {x, y + half}},
                   {'L', {x + half, y}},
                   {'L', {x, y - half}},
                   {'L', {x - half, y}},
                   {'Z', {0, 0}}});
}

// Pads to two digits: 1 gives "T01", 12 "T12", 100 "T100". The text is also the id of the tool's
// group, so ids are unique only while tool numbers are.
std::string toolName(int number) {
    std::string name = std::to_string(number);
    if (name.size() < 2)
        name.insert(name.begin(), '0');
    name.insert(name.begin(), 'T');
    return name;
}

// Whether text is a whole number of up to 15 digits that says exactly value:
// most coordinates of a board, told without parsing them as a double.
std::optional<bool> wholeSays(std::string_view text, double value) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    // Fifteen digits stay below 2 to the 53rd, so the sum below cannot overflow and converts to
    // double exactly. No value means undecided, and appendCoordinate then parses the text; false
    // is a decision.
    if (digits.empty() || digits.size() > 15)
        return std::nullopt;
    std::int64_t whole = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        whole = whole * 10 + (c - '0');
    }
    return static_cast<double>(negative ? -whole : whole) == value;
}

// A coordinate exactly as the board wrote it where that text is a plain SVG
// number saying the same as the value the window draws, else from the value
// (a coordinate too large for a number is drawn where the value puts it).
// Either way only digits, a sign and a point: it needs no escaping.
void appendCoordinate(std::string &out, std::string_view text, double value) {
    if (const std::optional<bool> says = wholeSays(text, value)) {
        // The temporary from svgNumber lives until the end of this statement, long enough for its
        // view to be appended; a view kept in a variable would dangle.
        out += *says ? std::string_view(text) : std::string_view(svgNumber(value));
        return;
    }
    // Stricter than from_chars, which also takes "1e3", "inf", "5." and ".5".
    const bool plain = !text.empty() && text.back() != '.' && text.front() != '.' &&
                       text.find_first_of("0123456789") != std::string_view::npos &&
                       text.find_first_not_of("-0123456789.") == std::string_view::npos;
    double parsed = 0;
    // The parse must use up the whole text, which turns away "1-2" and "1.2.3", and must hit value
    // exactly: "12.50" for 12.5 is kept as written, while "12.5" for 12.0 gives way to the value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    const bool same =
        plain && error == std::errc() && end == text.data() + text.size() && parsed == value;
    if (same)
        out += text;
    else
        out += svgNumber(value);
}

// Here make only reads shared data and fills the text of its own run, so runs can be made side by
// side; use alone touches svg. It relies on a tool's pieces arriving in order and one after
// another, since the first opens the tool's group and the last closes it.
void writeHoles(SvgWriter &svg, const BoardDrill &board, const DrillPlan &plan,
                const DrillMapLayout &layout) {
    // What element() writes for each hole, made in runs at once, each run
    // in a text of its own, then put one after another.
    const std::vector<ToolPiece> pieces = toolPieces(plan.tools);
    std::vector<std::string> radii;
    for (const DrillTool &tool : plan.tools)
        radii.push_back(svgNumber(tool.diameterMil / 2, 4));
    const auto make = [&](std::size_t p, std::string &circle) {
        const ToolPiece &piece = pieces[p];
        const DrillTool &tool = plan.tools[piece.tool];
        const std::string &radius = radii[piece.tool];
        // The fixed markup takes 40 characters, which leaves 16 of the 56 for both coordinates;
        // longer ones only make the string grow.
        circle.reserve((piece.end - piece.begin) * (56 + radius.size()));
        for (std::size_t k = piece.begin; k < piece.end; ++k) {
            prefetchHole(board.holes, tool.holes, k);
            const std::size_t index = tool.holes[k];
            if (index >= board.holes.size())
                continue;
            const DrillHole &hole = board.holes[index];
            circle += "<circle class=\"hole\" cx=\"";
            appendCoordinate(circle, hole.x, hole.xMil);
            circle += "\" cy=\"";
            appendCoordinate(circle, hole.y, hole.yMil);
            circle += "\" r=\"";
            circle += radius;
            circle += "\"/>\n";
        }
    };
    const auto use = [&](std::size_t p, std::string &text) {
        const std::size_t t = pieces[p].tool;
        // Of three pieces the first opens the group and the third closes it; a lone piece does
        // both. The colour goes by the tool's place in the plan, not its number, as it does in
        // writePaths and writeLegend.
        if (pieces[p].begin == 0)
            svg.open("g", {{"class", "tool"},
                           {"id", toolName(plan.tools[t].number)},
                           {"fill", std::string(toolColour(t).hex)},
                           {"stroke", std::string(HoleOutline.hex)},
                           {"stroke-width", svgNumber(layout.lineMil / 2)}});
        svg.piece(std::move(text));
        if (pieces[p].end == plan.tools[t].holes.size())
            svg.close();
        return true;
    };
    inBatches(pieces.size(), make, use);
}

void writePaths(SvgWriter &svg, const BoardDrill &board, const DrillPlan &plan,
                const DrillMapLayout &layout) {
    svg.open("g", {{"class", "paths"},
                   {"fill", "none"},
                   {"stroke-width", svgNumber(layout.lineMil)},
                   {"stroke-linejoin", "round"}});
    for (std::size_t t = 0; t < plan.tools.size(); ++t) {
        std::string points;
        for (const std::size_t index : plan.tools[t].holes) {
            if (index >= board.holes.size())
                continue;
            const DrillHole &hole = board.holes[index];
            if (!points.empty())
                points += ' ';
            points += svgNumber(hole.xMil) + "," + svgNumber(hole.yMil);
        }
        // A space stands only between two points, so text without one holds at most a single
        // point.
        if (points.find(' ') == std::string::npos)
            continue; // one hole has no path
        svg.element("polyline", {{"class", "path"},
                                 {"stroke", std::string(toolColour(t).hex)},
                                 {"points", std::move(points)}});
    }
    svg.close();
}

// Serves both as the legend's last line and, in writeDrillMap, as the text measured for the
// legend's width, so the two must stay the same.
std::string travelText(const DrillPlan &plan) {
    std::string text = "travel ";
    text += svgNumber(plan.shortestTravelInch, 2);
    text += " in (sorted ";
    text += svgNumber(plan.sortedTravelInch, 2);
    text += " in)";
    return text;
}

// Here y is the baseline of the current line, moved down before each further line, so a block left
// out leaves no gap. A new kind of line must also be counted in writeDrillMap's rows.
void writeLegend(SvgWriter &svg, const BoardDrill &board, const DrillPlan &plan,
                 const DrillMapOptions &options, double left, double top, double size) {
    const double line = size * 1.5;
    const double swatch = size * 0.35;
    // The tool column starts at its x, while the other three end at theirs, so numbers line up on
    // the right. At size 50 these lie 60, 325, 525 and 725 from left.
    const double columnTool = left + size * 1.2;
    const double columnMil = left + size * 6.5;
    const double columnMm = left + size * 10.5;
    const double columnCount = left + size * 14.5;
    double y = top + line;
    svg.open("g", {{"class", "legend"},
                   {"font-family", std::string(Font)},
                   {"font-size", svgNumber(size)},
                   {"fill", "#000000"}});
    svg.textElement("text", board.boardName,
                    {{"x", svgNumber(left)}, {"y", svgNumber(y)}, {"font-weight", "bold"}});
    y += line;
    const auto row = [&](std::string_view tool, std::string mil, std::string mm,
                         std::string count) {
        svg.textElement("text", tool, {{"x", svgNumber(columnTool)}, {"y", svgNumber(y)}});
        svg.textElement("text", mil,
                        {{"x", svgNumber(columnMil)}, {"y", svgNumber(y)}, {"text-anchor", "end"}});
        svg.textElement("text", mm,
                        {{"x", svgNumber(columnMm)}, {"y", svgNumber(y)}, {"text-anchor", "end"}});
        svg.textElement(
            "text", count,
            {{"x", svgNumber(columnCount)}, {"y", svgNumber(y)}, {"text-anchor", "end"}});
    };
    row("tool", "mil", "mm", "holes");
    const double centre = left + swatch;
    for (std::size_t t = 0; t < plan.tools.size(); ++t) {
        y += line;
        const DrillTool &tool = plan.tools[t];
        // The centre is raised by the swatch's own radius, 0.35 of size, so the circle stands on
        // the text's baseline.
        svg.element("circle", {{"class", "swatch"},
                               {"cx", svgNumber(centre)},
                               {"cy", svgNumber(y - size * 0.35)},
                               {"r", svgNumber(swatch)},
                               {"fill", std::string(toolColour(t).hex)},
                               {"stroke", std::string(HoleOutline.hex)},
                               {"stroke-width", svgNumber(size / 20)}});
        row(toolName(tool.number), milText(tool.diameterMil), mmText(tool.diameterMil),
            std::to_string(tool.holes.size()));
    }
    if (!plan.unsized.empty()) {
        y += line;
        svg.element("path", {{"d", crossPath(centre, y - size * 0.35, swatch)},
                             {"stroke", std::string(UnsizedColour.hex)},
                             {"stroke-width", svgNumber(size / 10)}});
        row("unsized", "", "", std::to_string(plan.unsized.size()));
    }
    if (!plan.findings.empty()) {
        y += line;
        svg.element("path", {{"d", diamondPath(centre, y - size * 0.35, swatch)},
                             {"fill", "none"},
                             {"stroke", std::string(WarningColour.hex)},
                             {"stroke-width", svgNumber(size / 10)}});
        svg.textElement("text", "warnings", {{"x", svgNumber(columnTool)}, {"y", svgNumber(y)}});
        svg.textElement(
            "text", std::to_string(plan.findings.size()),
            {{"x", svgNumber(columnCount)}, {"y", svgNumber(y)}, {"text-anchor", "end"}});
    }
    if (options.drillingPath) {
        y += line;
        svg.textElement("text", travelText(plan),
                        {{"x", svgNumber(columnTool)}, {"y", svgNumber(y)}});
    }
    svg.close();
}

} // namespace

namespace {

void writeDrillMap(const BoardDrill &board, const DrillPlan &plan, const DrillMapOptions &options,
                   SvgWriter &svg) {
    const DrillMapLayout layout = layOutDrillMap(board);
    const MapRect &view = layout.view;
    // The five are the board's name, the headings, unsized, warnings and travel, with room kept
    // even for those not written: 3 tools at size 50 take 8 * 75 + 50 = 650 mil.
    const std::size_t rows = plan.tools.size() + 5;
    const double fontSize = std::max(std::max(view.width(), view.height()) / 55, 50.0);
    // Wide enough for the table and for the longest line of text, at about
    // 0.62 of the font size a character.
    std::size_t longest = board.boardName.size();
    if (options.drillingPath)
        longest = std::max(longest, travelText(plan).size() + 2);
    // The count column ends 0.5 + 14.5 = 15 sizes past the map, within the least width of 16. A
    // name of 40 bytes asks for 1 + 24.8 = 25.8 sizes. The 2 added to the travel text make up for
    // its indent.
    const double legendWidth = fontSize * std::max(16.0, 1.0 + 0.62 * double(longest));
    const double width = view.width() + legendWidth;
    const double height = std::max(view.height(), double(rows) * fontSize * 1.5 + fontSize);
    const std::string viewBox = svgNumber(view.minX) + " " + svgNumber(view.minY) + " " +
                                svgNumber(view.width()) + " " + svgNumber(view.height());

    // One user unit is a mil, so the file prints at the board's own size.
    svg.open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                     {"version", "1.1"},
                     {"width", svgNumber(width / 1000, 4) + "in"},
                     {"height", svgNumber(height / 1000, 4) + "in"},
                     {"viewBox", svgNumber(view.minX) + " " + svgNumber(view.minY) + " " +
                                     svgNumber(width) + " " + svgNumber(height)}});
    svg.textElement("title", "Drill map of " + board.boardName);
    svg.element("rect", {{"class", "background"},
                         {"x", svgNumber(view.minX)},
                         {"y", svgNumber(view.minY)},
                         {"width", svgNumber(width)},
                         {"height", svgNumber(height)},
                         {"fill", std::string(MapBackground.hex)}});
    // The box and the viewBox agree, so the scale stays 1. A nested svg clips to its box by
    // default, which keeps the map out of the legend.
    svg.open("svg", {{"class", "map"},
                     {"x", svgNumber(view.minX)},
                     {"y", svgNumber(view.minY)},
                     {"width", svgNumber(view.width())},
                     {"height", svgNumber(view.height())},
                     {"viewBox", viewBox}});
    // Board y points up: mirror about the middle of the view.
    svg.open("g", {{"class", "board"},
                   {"transform", "matrix(1 0 0 -1 0 " + svgNumber(view.minY + view.maxY) + ")"}});
    // Under the mirror y becomes minY + maxY - y: in a view from -100 to 2100, -100 lands on 2100,
    // the bottom edge.
    svg.element("rect", {{"class", "extent"},
                         {"x", svgNumber(layout.board.minX)},
                         {"y", svgNumber(layout.board.minY)},
                         {"width", svgNumber(layout.board.width())},
                         {"height", svgNumber(layout.board.height())},
                         {"fill", "none"},
                         {"stroke", std::string(BoardOutlineColour.hex)},
                         {"stroke-width", svgNumber(layout.lineMil)}});
    // Paths come before the holes so that the circles cover the lines running through their
    // centres.
    if (options.drillingPath)
        writePaths(svg, board, plan, layout);
    writeHoles(svg, board, plan, layout);
    svg.open("g", {{"class", "unsized-holes"},
                   {"fill", "none"},
                   {"stroke", std::string(UnsizedColour.hex)},
                   {"stroke-width", svgNumber(std::max(layout.lineMil, layout.crossMil / 5))}});
    for (const std::size_t index : plan.unsized) {
        if (index >= board.holes.size())
            continue;
        const DrillHole &hole = board.holes[index];
        // Opened rather than written with element() because the title must be the path's child,
        // where viewers can show it as a tooltip. Titles are not painted, so the mirror does not
        // turn their words.
        svg.open("path",
                 {{"class", "unsized"}, {"d", crossPath(hole.xMil, hole.yMil, layout.crossMil)}});
        svg.textElement("title", "unsized hole at " + svgNumber(hole.xMil) + ", " +
                                     svgNumber(hole.yMil) + " (board line " +
                                     std::to_string(hole.line) + ")");
        svg.close();
    }
    svg.close();
    svg.open("g", {{"class", "warnings"},
                   {"fill", "none"},
                   {"stroke", std::string(WarningColour.hex)},
                   {"stroke-width", svgNumber(layout.lineMil)}});
    for (const DrillFinding &finding : plan.findings) {
        svg.open("path", {{"class", "warning"},
                          {"d", diamondPath(finding.xMil, finding.yMil, layout.markerMil)}});
        svg.textElement("title", finding.text);
        svg.close();
    }
    svg.close();
    svg.close(); // board
    svg.close(); // map
    // The map's groups are closed by now but the root svg is still open, so the legend is placed
    // beside the map, from the view's upper edge down.
    writeLegend(svg, board, plan, options, view.maxX + fontSize * 0.5, view.minY, fontSize);
}

// Room for all but the holes' elements, which come in pieces of their own
// (see writeHoles).
std::size_t drillMapRoom(const BoardDrill &board, const DrillPlan &plan,
                         const DrillMapOptions &options) {
    // With 10 tools, 2 findings, a name of 20 bytes and no path this is 8192 + 3840 + 80 = 12112.
    return 8192 + (options.drillingPath ? 32 * board.holes.size() : 0) +
           320 * (plan.tools.size() + plan.findings.size() + plan.unsized.size()) +
           4 * board.boardName.size();
}

} // namespace

std::string drillMapSvg(const BoardDrill &board, const DrillPlan &plan,
                        const DrillMapOptions &options) {
    SvgWriter svg(drillMapRoom(board, plan, options));
    writeDrillMap(board, plan, options, svg);
    return svg.finish();
}

// Shares writeDrillMap with drillMapSvg, so a change to the map reaches both. The call to finish()
// has to come last, as writeDrillMap returns with the root svg open.
void writeDrillMapSvgTo(const BoardDrill &board, const DrillPlan &plan,
                        const DrillMapOptions &options, const TextSink &sink) {
    SvgWriter svg(drillMapRoom(board, plan, options), sink);
    writeDrillMap(board, plan, options, svg);
    svg.finish();
}

// A failed open returns its error before any byte is written; after that the outcome is whatever
// commit() reports, so its status must not be dropped.
Status WriteWholeFile(const std::string &path, std::string_view bytes) {
    Result<std::unique_ptr<ItemWriter>> opened = ItemWriter::open(path);
    if (!opened)
        return opened.error();
    ItemWriter &writer = *opened.value();
    writer.writeRaw(bytes);
    return writer.commit();
}

// The whole map is made in memory before the file is opened, so this needs room for the full text,
// unlike writeDrillMapSvgTo.
Status WriteDrillMapSvg(const std::string &path, const BoardDrill &board, const DrillPlan &plan,
                        const DrillMapOptions &options) {
    return WriteWholeFile(path, drillMapSvg(board, plan, options));
}

} // namespace vesk
