#pragma once

#include "board/drillholes.h"

namespace vesk {

// The tools, the order of their hits, the holes left without a size, the
// findings of the report and the travel, from the holes of a board:
// - one tool per distinct positive diameter, ascending, numbered from 1;
// - within a tool the holes come in the final file's order (Sorted), or in
//   the tool's own shortest order (Shortest), each tool starting where the
//   previous one ended and the first at 0,0;
// - travel in inches, of the sorted order always and of the shortest order
//   when it was asked for; the shortest is never longer than the sorted.
DrillPlan planDrilling(const BoardDrill &board, DrillOrder order);

// The order in which the final file lists the holes: by the text of their
// point lines, as the sorted file has it; holes with equal text in board order.
std::vector<std::size_t> FinalFileOrder(const BoardDrill &board);

} // namespace vesk
