#pragma once

#include "base/result.h"
#include "board/drillholes.h"
#include "drillfiles/drillconversion.h"
#include "fab/fabpackage.h"
#include "fab/gerberlayers.h"
#include "files/filetable.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The outputs a conversion may write besides the three drill files.
struct AddedOutputs {
    bool excellon = false; // BOARD.drl
    bool report = false;   // BOARD.drr
    bool map = false;      // BOARD.svg, with the drilling path in the shortest order
    DrillOrder order = DrillOrder::Sorted;
    // The fab package: BOARD-PTH.drl, BOARD-NPTH.drl when it has holes (or
    // one BOARD.drl with fabDrill Merged), and BOARD-fab.zip.
    bool fab = false;
    FabDrillSplit fabDrill = FabDrillSplit::PlatedApart;
    bool netlist = false; // BOARD.ipc, IPC-D-356A
    // BOARD.gtl, .gbl, ... .gko: the Gerber layers that have content; a
    // layer this tool wrote earlier that has none now is removed.
    bool gerber = false;
    GerberOptions gerberOptions;
    // For tests: called between the two readings of the board, where a board
    // replaced or rewritten must be caught.
    std::function<void()> betweenReadings;

    // Where every output goes, the three files included; empty: beside the
    // board. The set's lock, record and backups are kept there too.
    std::string outputDirectory;

    bool any() const { return excellon || report || map || fab || netlist || gerber; }
};

// The board's name with the given three-letter extension in place of its own.
std::string addedOutputPath(const DrillPaths &paths, std::string_view extension);

struct ConversionWithOutputs {
    DrillConversion conversion;
    std::vector<std::string> addedPaths; // the added outputs written: .drl, .drr, .svg
    std::vector<std::string> warnings;   // the report's Warnings
    std::vector<DrillFinding> findings;  // the same, with their kinds and lines
    std::size_t unsizedHoles = 0;        // drilled holes left out of the .drl
    double sortedTravelInch = 0;
    double shortestTravelInch = 0;
    // What the fab package or the netlist found and counted, when asked for.
    std::optional<FabOutputs> fab; // its files already written, so empty
    // The Gerber layers: where the outline came from, what the user should
    // hear of (records left out, another program's file of a layer's name,
    // planes), and the stale layers of this tool removed.
    std::string gerberOutline;
    std::vector<std::string> gerberWarnings;
    std::vector<std::string> removedPaths;
};

// The conversion, and the added outputs asked for, all replaced as one set:
// either every one of them is in place, or every existing file stays as it
// was. Without added outputs it is exactly convertBoard.
Result<ConversionWithOutputs> convertBoardWithOutputs(FileTable &files, std::string_view directory,
                                                      std::string_view fileName,
                                                      const AddedOutputs &added);

} // namespace vesk
