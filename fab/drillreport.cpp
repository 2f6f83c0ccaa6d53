/*
 * Turns a finished drill plan into text: the findings' lines alone, or a whole report with a tool
 * table, travel lengths and those same findings as warnings. The report gathers its table as rows
 * of strings first, header and totals included, because column widths can be known only once each
 * cell exists. Then it writes line by line into one string, each line ended by CR LF. Nothing is
 * computed anew but the pad and via sums; the plan must be complete beforehand.
 */
#include "fab/drillreport.h"

#include "base/printabletext.h"
#include "fab/decimaltext.h"
#include "fab/programname.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace vesk {

namespace {

constexpr std::size_t Columns = 6;
using Row = std::array<std::string, Columns>;

// Three decimals, with a point whatever the locale. A value whose text would not fit the 64
// characters comes out as 0.000 in.
std::string inches(double value) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    return (error == std::errc() ? std::string(text, end) : std::string("0.000")) + " in";
}

std::string travelLine(std::string_view order, double inch) {
    return "Travel, " + std::string(order) + " order: " + inches(inch);
}

} // namespace

std::vector<std::string> drillWarnings(const DrillPlan &plan) {
    std::vector<std::string> lines;
    lines.reserve(plan.findings.size());
    for (const DrillFinding &finding : plan.findings)
        lines.push_back(finding.text);
    return lines;
}

std::string drillReportText(const BoardDrill &board, const DrillPlan &plan) {
    std::vector<Row> rows;
    rows.push_back({"tool", "mil", "mm", "pads", "vias", "holes"});
    std::size_t pads = 0;
    std::size_t vias = 0;
    for (const DrillTool &tool : plan.tools) {
        std::string name = std::to_string(tool.number);
        // Tool 7 becomes T07 and 12 becomes T12; 100 keeps its three digits as T100.
        if (name.size() < 2)
            name.insert(name.begin(), '0');
        rows.push_back({"T" + name, withDecimalPoint(tool.diameter),
                        millimetreTextFromMil(tool.diameter, 3), std::to_string(tool.pads),
                        std::to_string(tool.vias), std::to_string(tool.pads + tool.vias)});
        // Holes without a usable size belong to no tool, so these sums leave them out; they appear
        // among the warnings.
        pads += tool.pads;
        vias += tool.vias;
    }
    rows.push_back(
        {"total", "", "", std::to_string(pads), std::to_string(vias), std::to_string(pads + vias)});
    std::array<std::size_t, Columns> width{};
    for (const Row &row : rows) {
        for (std::size_t c = 0; c < Columns; ++c)
            width[c] = std::max(width[c], row[c].size());
    }

    std::string out;
    const auto line = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    // The name may hold any byte a file name can: shown escaped, it stays on its line.
    line(std::string(DrillReportTitleStart) + programName() + "} " +
         printableText(board.boardName));
    line("");
    for (const Row &row : rows) {
        // The tool's name to the left, the numbers to the right of their column.
        std::string text = row[0] + std::string(width[0] - row[0].size(), ' ');
        // Each width is the largest of these same rows, so the subtraction can't wrap below zero.
        // Under "pads", 4 wide, a count of 12 gets two spaces of padding after the two that part
        // the columns.
        for (std::size_t c = 1; c < Columns; ++c)
            text += "  " + std::string(width[c] - row[c].size(), ' ') + row[c];
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        line(text);
    }
    line("");
    // With no holes the travel is 0, so the order asked for is tested as well as the length: the
    // shortest line then still reads 0.000 in.
    line(travelLine("sorted", plan.sortedTravelInch));
    // The shortest order is computed only when the holes are drilled in it.
    if (plan.order == DrillOrder::Shortest || plan.shortestTravelInch > 0)
        line(travelLine("shortest", plan.shortestTravelInch));
    else
        line("Travel, shortest order: not computed (convert with --order=shortest, or tick "
             "Drill > Shortest drilling path)");
    line("");
    const std::vector<std::string> warnings = drillWarnings(plan);
    line("Warnings");
    if (warnings.empty())
        line("none");
    for (const std::string &warning : warnings)
        line(warning);
    return out;
}

} // namespace vesk
