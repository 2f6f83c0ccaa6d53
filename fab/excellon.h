#pragma once

#include "base/result.h"
#include "board/drillholes.h"
#include "fab/toolpieces.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The first two lines of every Excellon file this tool writes; wash takes
// only files that begin so.
inline constexpr std::string_view ExcellonFirstLine = "M48";
inline constexpr std::string_view ExcellonCommentStart = "; DRILL file {";

// What a drill file's reader takes, found by trying gerbv: tool numbers
// below 9999, numbers (sign and point included) of at most 31 characters,
// and hole sizes below 4 inches. A higher tool is dropped, a longer number
// read as two, and a larger size taken for mils.
inline constexpr std::size_t ExcellonMostTools = 9998;
inline constexpr std::size_t ExcellonLongestNumber = 31;
inline constexpr std::string_view ExcellonHoleSizeBelowMil = "4000";

// BOARD.drl: Excellon in its strict decimal form (XNC), CR LF lines. The
// header names the tool; one tool per diameter in inches; then, after the
// board's name as a comment, each tool's hits in the plan's order, x and y
// in inches written from the board's own digits. Holes without a usable size
// are left out; a program without tools unloads the tool (T00), since
// readers take a drill file without any tool command for another kind of
// file. The board's name stands below the tool table and in printable
// ASCII: readers take an X or Y and a digit above the table, or any byte
// past 127, for the sign of a file that is not a drill file.
std::string excellonText(const BoardDrill &board, const DrillPlan &plan);

// The same, or an error naming boardPath when the file cannot say the plan:
// more tools than ExcellonMostTools, or a coordinate or diameter that takes
// more than ExcellonLongestNumber characters in inches (with the board line
// of the hole).
Result<std::string> excellonFile(const BoardDrill &board, const DrillPlan &plan,
                                 std::string_view boardPath);
// The same handed to sink piece by piece, so that a large file is written as
// it is made; on a refusal what was handed on is not a whole file.
Status writeExcellonFile(const BoardDrill &board, const DrillPlan &plan, std::string_view boardPath,
                         const TextSink &sink);

} // namespace vesk
