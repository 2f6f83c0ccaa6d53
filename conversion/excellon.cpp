/*
 * Writes the drill plan as one string: the header defines the tools, then each tool is selected by
 * the same name and followed by its hits. Tools and hits keep the plan's order; nothing is sorted
 * here. The plan holds indices into board.holes, so it must belong to the same board.
 */
#include "conversion/excellon.h"

#include "conversion/decimaltext.h"
#include "conversion/toolname.h"

namespace vesk {

namespace {

// Pads to two digits: 7 gives T07, 12 gives T12, 100 gives T100.
std::string toolName(int number) {
    std::string name = std::to_string(number);
    if (name.size() < 2)
        name.insert(name.begin(), '0');
    return "T" + name;
}

} // namespace

std::string ExcellonText(const BoardDrill &board, const DrillPlan &plan) {
    std::string out;
    std::size_t hits = 0;
    for (const DrillTool &tool : plan.tools)
        hits += tool.holes.size();
    // An estimate only: a longer text still fits, since the string grows.
    out.reserve(256 + plan.tools.size() * 16 + hits * 24);
    const auto line = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    line(ExcellonFirstLine);
    line(std::string(ExcellonCommentStart) + DrillToolName() + "} " + board.boardName);
    line("; FORMAT={-:-/ absolute / inch / decimal}");
    line("FMAT,2");
    line("INCH");
    for (const DrillTool &tool : plan.tools)
        line(toolName(tool.number) + "C" + inchTextFromMil(tool.diameter, 4));
    line("%");
    line("G90");
    line("G05");
    for (const DrillTool &tool : plan.tools) {
        line(toolName(tool.number));
        for (const std::size_t index : tool.holes) {
            const DrillHole &hole = board.holes[index];
            out += 'X';
            out += inchTextFromMil(hole.x);
            out += 'Y';
            out += inchTextFromMil(hole.y);
            out += "\r\n";
        }
    }
    line("M30");
    return out;
}

} // namespace vesk
