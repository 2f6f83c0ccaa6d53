#pragma once

#include "board/boardmodel.h"
#include "board/drillholes.h"

#include <cstddef>
#include <vector>

namespace vesk {

// What the added outputs are made from, derived from the model: the drilled
// holes in board order (exactly the points of the point file) with their
// sizes and pad names, the pads that carry a hole size but are not drilled,
// and the board's extent; field for field what readBoardDrill reads.
// The board is gone through in runs of pads at once; piecePads, for tests,
// sets a run's length instead of the threads. room, holes made beforehand
// (each as DrillHole() makes it), is used where it holds one for each
// drilled hole: the memory of a million holes costs tens of milliseconds
// when it is first touched, which a caller can spend elsewhere, ahead.
BoardDrill deriveBoardDrill(const BoardModel &model, std::size_t piecePads = 0,
                            std::vector<DrillHole> room = {});

} // namespace vesk
