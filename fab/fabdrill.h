#pragma once

#include "base/result.h"
#include "board/drillholes.h"
#include "fab/plating.h"

#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The drill files a fab takes: plated and non-plated holes apart
// (BOARD-PTH.drl always, BOARD-NPTH.drl only when it has holes: a drill file
// without any is refused by gerbv as a file of no known kind), or all in one
// file (BOARD.drl). Each is the Excellon file of its holes, with the file's
// function in the Gerber standard's comment form as its third line.
enum class FabDrillSplit { PlatedApart, Merged };

struct FabDrillFile {
    std::string name; // BOARD-PTH.drl, BOARD-NPTH.drl or BOARD.drl
    std::string text;
    std::size_t holes = 0;
};

// stem is the board's name without its extension; copperLayers the layer
// span of the holes (1 to it). Refused as the Excellon file is.
Result<std::vector<FabDrillFile>> fabDrillFiles(const BoardDrill &board,
                                                const HolePlatings &plating, DrillOrder order,
                                                FabDrillSplit split, std::string_view stem,
                                                int copperLayers, std::string_view boardPath);

} // namespace vesk
