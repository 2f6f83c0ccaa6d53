/*
 * Turns a board scene into one SVG document held in a string. A single pass collects the layers
 * that are both shown and non-empty, in drawing order, and that list sets the legend's size, the
 * layer groups and the legend rows, so the three agree. The board is written in its own
 * coordinates inside a group whose transform flips it, while the legend is written outside that
 * group so that its text reads normally.
 */
#include "ui/boardsvg.h"

#include "fab/svgwriter.h"
#include "ui/boardtext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

namespace {

// HexRgb drops the alpha, so writeLayer carries transparency in a separate opacity attribute.
std::string hex(const QColor &colour) {
    return colour.name(QColor::HexRgb).toStdString();
}

std::string n(double value) {
    return svgNumber(value, 3);
}

// Sets colour and line ends once on the group for the shapes to inherit; a shape overrides only
// what differs, as pads do with no stroke. Coordinates go out unchanged, so this must be called
// inside the flipped board group.
void writeLayer(SvgWriter &svg, const BoardScene &scene, const BoardScene::Layer &layer) {
    const QColor colour = boardLayerColour(layer.id);
    // Holes are filled with the background colour and so look cut through whatever was written
    // before them.
    const bool hole =
        layer.id == BoardLayerId::PlatedHoles || layer.id == BoardLayerId::NonPlatedHoles;
    svg.open("g", {{"id", boardLayerName(layer.id).toStdString()},
                   {"fill", hole ? hex(BoardBackground) : hex(colour)},
                   {"stroke", hex(colour)},
                   {"opacity", colour.alpha() < 255 ? n(colour.alphaF()) : "1"},
                   {"stroke-linecap", "round"}});
    for (const BoardScene::Segment &s : layer.segments)
        svg.element("line", {{"x1", n(s.x1)},
                             {"y1", n(s.y1)},
                             {"x2", n(s.x2)},
                             {"y2", n(s.y2)},
                             {"stroke-width", n(s.width)}});
    for (const BoardScene::Arc &arc : layer.arcs) {
        for (int quarter = 0; quarter < 4; ++quarter) {
            // Bit n covers the quarter from n * 90 degrees, counter-clockwise from +x: a value of
            // 5 draws 0 to 90 and 180 to 270. A full circle becomes four paths, since an SVG arc
            // that ends where it starts draws nothing.
            if ((arc.quadrants >> quarter & 1) == 0)
                continue;
            const double a0 = quarter * std::numbers::pi / 2, a1 = a0 + std::numbers::pi / 2;
            // y points up here as on the board (the group is flipped), so a
            // counter-clockwise quarter is sweep 1.
            svg.element("path", {{"d", "M" + n(arc.x + arc.radius * std::cos(a0)) + "," +
                                           n(arc.y + arc.radius * std::sin(a0)) + "A" +
                                           n(arc.radius) + "," + n(arc.radius) + " 0 0 1 " +
                                           n(arc.x + arc.radius * std::cos(a1)) + "," +
                                           n(arc.y + arc.radius * std::sin(a1))},
                                 {"fill", "none"},
                                 {"stroke-width", n(arc.width)}});
        }
    }
    for (const BoardScene::Pad &pad : layer.pads) {
        const double x = pad.x - pad.xSize / 2, y = pad.y - pad.ySize / 2;
        const double smaller = std::min(pad.xSize, pad.ySize);
        // Half the smaller side rounds the ends fully: 60 by 60 becomes a circle of radius 30, and
        // 100 by 60 an oblong with corners of 30. A rounded rectangle of 100 by 60 gets 15. SVG
        // takes ry from rx when only rx is given.
        const double corner = pad.shape == BoardScene::Shape::Round              ? smaller / 2
                              : pad.shape == BoardScene::Shape::RoundedRectangle ? smaller / 4
                                                                                 : 0;
        svg.element("rect", {{"x", n(x)},
                             {"y", n(y)},
                             {"width", n(pad.xSize)},
                             {"height", n(pad.ySize)},
                             {"rx", n(corner)},
                             {"stroke", "none"}});
    }
    std::vector<QLineF> strokes;
    for (const BoardScene::Text &text : layer.texts) {
        if (!scene.font)
            break;
        // The strokes are appended, so those of the previous text must go first.
        strokes.clear();
        appendBoardTextStrokes(strokes, *scene.font,
                               std::string_view(scene.texts).substr(text.textBegin, text.textSize),
                               {text.x, text.y, text.height, text.rotation});
        // One path holds the whole text. A dot arrives as a line of zero length and still shows,
        // because the group asks for round line caps.
        std::string d;
        for (const QLineF &line : strokes)
            d += "M" + n(line.x1()) + "," + n(line.y1()) + "L" + n(line.x2()) + "," + n(line.y2());
        svg.element("path", {{"d", d}, {"fill", "none"}, {"stroke-width", n(text.width)}});
    }
    // Only non-plated holes get an outline, a quarter of the radius but at least 2 mil: radius 20
    // gives 5, radius 4 gives 2.
    for (const BoardScene::Hole &h : layer.holes)
        svg.element("circle", {{"cx", n(h.x)},
                               {"cy", n(h.y)},
                               {"r", n(h.radius)},
                               {"stroke-width", layer.id == BoardLayerId::NonPlatedHoles
                                                    ? n(std::max(2.0, double(h.radius) / 4))
                                                    : "0"}});
    svg.close();
}

} // namespace

std::string boardSvg(const BoardScene &scene, const BoardShown &shown, const std::string &title) {
    const MapRect &view = scene.view;
    // The legend at the right, as wide as its longest line needs.
    const double row = std::max(view.height() / 30, 40.0);
    // No font is measured here; widths are estimated from lengths. This one counts bytes, so a
    // title with non-ASCII letters in UTF-8 gets more room than its letters need.
    std::size_t longest = title.size();
    std::vector<BoardLayerId> listed;
    for (const BoardLayerId id : boardDrawOrder(shown.bottom))
        if (shown.shown(id) && !scene.layer(id).empty())
            listed.push_back(id);
    // Three characters more make room for the swatch before the name.
    for (const BoardLayerId id : listed)
        longest = std::max(longest, std::size_t(boardLayerName(id).size()) + 3);
    // With a row of 40 and a longest line of 20 this gives 496 + 80 = 576 mil.
    const double legendWidth = row * 0.62 * double(longest) + 2 * row;
    const double width = view.width() + legendWidth;
    // Title, side and bottom margin take the three extra rows: with 10 layers the last baseline
    // lies at 12.2 rows of 13.
    const double height = std::max(view.height(), row * double(listed.size() + 3));

    SvgWriter svg;
    // The viewBox is in mil and the size in inches, so the drawing has its true size: 2500 mil
    // becomes 2.5in.
    svg.open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                     {"width", n(width / 1000) + "in"},
                     {"height", n(height / 1000) + "in"},
                     {"viewBox", "0 0 " + n(width) + " " + n(height)}});
    svg.element("rect",
                {{"width", n(width)}, {"height", n(height)}, {"fill", hex(BoardBackground)}});
    // Board y up, seen from above or, mirrored, from below.
    const std::string transform =
        shown.bottom ? "translate(" + n(view.maxX) + "," + n(view.maxY) + ") scale(-1,-1)"
                     : "translate(" + n(-view.minX) + "," + n(view.maxY) + ") scale(1,-1)";
    // From above, x becomes x - minX and y becomes maxY - y: with minX -50 and maxY 1050, (0, 0)
    // lands at (50, 1050). From below, x becomes maxX - x.
    svg.open("g", {{"transform", transform}});
    svg.element("rect", {{"x", n(scene.board.minX)},
                         {"y", n(scene.board.minY)},
                         {"width", n(scene.board.width())},
                         {"height", n(scene.board.height())},
                         {"fill", "none"},
                         {"stroke", "#384048"},
                         {"stroke-width", n(std::max(view.width(), view.height()) / 1000)}});
    // Later SVG elements cover earlier ones, so the drawing order must be kept.
    for (const BoardLayerId id : listed)
        writeLayer(svg, scene, scene.layer(id));
    svg.close();

    const double left = view.width() + row;
    svg.textElement("text", title,
                    {{"x", n(left)},
                     {"y", n(row * 1.2)},
                     {"font-family", "sans-serif"},
                     {"font-size", n(row * 0.8)},
                     {"fill", "#FFFFFF"}});
    svg.textElement("text", shown.bottom ? "Seen from below (mirrored)" : "Seen from above",
                    {{"x", n(left)},
                     {"y", n(row * 2.2)},
                     {"font-family", "sans-serif"},
                     {"font-size", n(row * 0.6)},
                     {"fill", "#C0C0C0"}});
    // This is the baseline of the row's text; the swatch starts its own height above it.
    double y = row * 3.2;
    for (const BoardLayerId id : listed) {
        svg.element("rect", {{"x", n(left)},
                             {"y", n(y - row * 0.6)},
                             {"width", n(row * 0.6)},
                             {"height", n(row * 0.6)},
                             {"fill", hex(boardLayerColour(id))},
                             {"stroke", "#808080"}});
        svg.textElement("text", boardLayerName(id).toStdString(),
                        {{"x", n(left + row)},
                         {"y", n(y)},
                         {"font-family", "sans-serif"},
                         {"font-size", n(row * 0.6)},
                         {"fill", "#FFFFFF"}});
        y += row;
    }
    return svg.finish();
}

} // namespace vesk
