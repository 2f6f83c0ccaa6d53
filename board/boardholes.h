#pragma once

#include "base/result.h"
#include "board/drillholes.h"

#include <string>

namespace vesk {

// Reads the board once more, under the same item rules as the conversion,
// for what the added outputs need: the drilled holes (exactly the points of
// the point file, in board order) with their sizes and pad names, the pads
// that carry a hole size but are not drilled, and the board's extent. It
// writes nothing, so it can never change the three drill files. A board the
// conversion refuses is refused here too, with the same reason.
Result<BoardDrill> readBoardDrill(const std::string &boardPath);

} // namespace vesk
