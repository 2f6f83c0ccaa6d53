#pragma once

#include "board/boardmodel.h"
#include "conversion/drillholes.h"

namespace vesk {

// What the added outputs are made from, derived from the model: the drilled
// holes in board order (exactly the points of the point file) with their
// sizes and pad names, the pads that carry a hole size but are not drilled,
// and the board's extent; field for field what ReadBoardDrill reads.
BoardDrill deriveBoardDrill(const BoardModel &model);

} // namespace vesk
