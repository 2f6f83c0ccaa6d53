#pragma once

#include "board/drillholes.h"

#include <string>
#include <string_view>

namespace vesk {

// The report's title line begins so; wash takes only files that do.
inline constexpr std::string_view DrillReportTitleStart = "Drill report {";

// BOARD.drr, CR LF lines: the title naming the tool and the board (its
// control bytes and broken UTF-8 escaped, as printableText shows them), a table
// of one row per tool (tool, diameter in mil and in mm, pads, vias, holes)
// in aligned columns with a total row, the travel of the sorted and (when
// it was computed) the shortest order in inches, and the Warnings, one line each.
std::string drillReportText(const BoardDrill &board, const DrillPlan &plan);

// The lines of the Warnings section, as the report gives them.
std::vector<std::string> drillWarnings(const DrillPlan &plan);

} // namespace vesk
