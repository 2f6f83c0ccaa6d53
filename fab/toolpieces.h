#pragma once

#include "board/drillholes.h"
#include "board/inpieces.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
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
                                         std::size_t least = 4 * 1024) {
    std::vector<ToolPiece> pieces;
    for (std::size_t t = 0; t < tools.size(); ++t) {
        const std::size_t hits = tools[t].holes.size();
        const std::size_t count = std::max<std::size_t>(1, (hits + least - 1) / least);
        for (std::size_t k = 0; k < count; ++k)
            pieces.push_back({t, pieceStart(hits, count, k), pieceStart(hits, count, k + 1)});
    }
    return pieces;
}

// Where a writer hands its text, piece by piece, in order.
using TextSink = std::function<void(std::string_view)>;

// make(piece, text) for every piece, a batch of a few a thread at once;
// then use(piece, text) for the batch's pieces in order, each text freed
// after, so that no more than a batch's texts are held. Stops, giving
// false, where use gives false.
template <typename Make, typename Use> bool inBatches(std::size_t pieces, Make make, Use use) {
    const std::size_t batch = std::size_t(conversionThreadCount()) * 2;
    std::vector<std::string> texts;
    for (std::size_t first = 0; first < pieces; first += batch) {
        const std::size_t count = std::min(batch, pieces - first);
        texts.assign(count, std::string());
        runInPieces(count, [&](std::size_t i) { make(first + i, texts[i]); });
        for (std::size_t i = 0; i < count; ++i) {
            if (!use(first + i, texts[i]))
                return false;
            texts[i] = std::string();
        }
    }
    return true;
}

} // namespace vesk
