#pragma once

#include "board/drillholes.h"
#include "board/inpieces.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

// A run of one tool's hits, in the plan's order: the writers make the text
// of each run at once, and put the runs one after another.
struct ToolPiece {
    std::size_t tool = 0;
    std::size_t begin = 0; // into the tool's holes
    std::size_t end = 0;
};

// Every tool's hits in runs of about least hits or fewer; a tool without
// hits has one empty run, so that each tool has at least one.
inline std::vector<ToolPiece> toolPieces(const std::vector<DrillTool> &tools,
                                         std::size_t least = 16 * 1024) {
    std::vector<ToolPiece> pieces;
    for (std::size_t t = 0; t < tools.size(); ++t) {
        const std::size_t hits = tools[t].holes.size();
        const std::size_t count = std::max<std::size_t>(1, (hits + least - 1) / least);
        for (std::size_t k = 0; k < count; ++k)
            pieces.push_back({t, pieceStart(hits, count, k), pieceStart(hits, count, k + 1)});
    }
    return pieces;
}

} // namespace vesk
