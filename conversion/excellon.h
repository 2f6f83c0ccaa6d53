#pragma once

#include "conversion/drillholes.h"

#include <string>
#include <string_view>

namespace vesk {

// The first two lines of every Excellon file this tool writes; wash takes
// only files that begin so.
inline constexpr std::string_view ExcellonFirstLine = "M48";
inline constexpr std::string_view ExcellonCommentStart = "; DRILL file {";

// BOARD.drl: Excellon in its strict decimal form (XNC), CR LF lines. The
// header names the tool and the board; one tool per diameter in inches;
// then each tool's hits in the plan's order, x and y in inches written from
// the board's own digits. Holes without a usable size are left out.
std::string ExcellonText(const BoardDrill &board, const DrillPlan &plan);

} // namespace vesk
