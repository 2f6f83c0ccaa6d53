#pragma once

#include "base/result.h"
#include "board/boardmodel.h"
#include "board/drillholes.h"
#include "fab/fabdrill.h"
#include "fab/netlist.h"
#include "fab/outlinecheck.h"
#include "fab/plating.h"
#include "fab/zipwriter.h"

#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// What the fab options add to a conversion, made from the board model and
// the drilling plan of the same reading.
struct FabOptions {
    bool package = false; // the drill files apart and BOARD-fab.zip
    bool netlist = false; // BOARD.ipc
    FabDrillSplit split = FabDrillSplit::PlatedApart;
    DrillOrder order = DrillOrder::Sorted;
    // The Gerber layers (file name and bytes), for the package, in order.
    std::vector<ZipEntry> gerberLayers;
    // BOARD.plating's text and path; an empty text for none.
    std::string platingText;
    std::string platingPath;
    std::string boardBytes; // for the readme's SHA-256
};

struct FabOutputs {
    std::vector<ZipEntry> files; // beside the board: name and bytes
    // The report's own sections (CR LF lines): plating, outline, nets,
    // opens and shorts; what the drill report gains.
    std::string reportSections;
    std::vector<std::string> warnings; // for the user: one line each
    std::size_t plated = 0;
    std::size_t nonPlated = 0;
    std::size_t nets = 0;
    std::size_t pins = 0;
    std::size_t opens = 0;
    std::size_t shorts = 0;
    bool netsFromNetdef = false;
    std::string outlineSource;
};

// The copper layers the board uses: top and bottom, and each inner one that
// holds a record.
int copperLayerCount(const BoardModel &model);

// stem: the board's name without its extension. drillReport and drillMap
// are the board's .drr and .svg texts for the package (the report without
// the sections above; they are added to it here).
Result<FabOutputs> makeFabOutputs(const BoardModel &model, const BoardDrill &drill,
                                  const FabOptions &options, std::string_view stem,
                                  const std::string &drillReport, const std::string &drillMap);

} // namespace vesk
