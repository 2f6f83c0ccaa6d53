#pragma once

#include "base/result.h"
#include "board/drillholes.h"
#include "fab/toolpieces.h"

#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct DrillMapOptions {
    // Draw each tool's drilling order as a thin line. Made from the plan's
    // order, so callers ask for it with the shortest plan.
    bool drillingPath = false;
};

// The drill map as a standalone SVG 1.1 document: user units are mil, the
// view is the board's extent with a margin, y points up through the one
// transform on the map's group. One circle per sized hole in its tool's
// colour, a cross per unsized hole, a marker with a title per finding, and a
// legend beside the map.
std::string drillMapSvg(const BoardDrill &board, const DrillPlan &plan,
                        const DrillMapOptions &options = {});
// The same handed to sink piece by piece, so that a large map is written as
// it is made.
void writeDrillMapSvgTo(const BoardDrill &board, const DrillPlan &plan,
                        const DrillMapOptions &options, const TextSink &sink);

// Writes the map to path through a temporary file beside it; an existing
// file stays as it was unless the whole map is written.
Status WriteDrillMapSvg(const std::string &path, const BoardDrill &board, const DrillPlan &plan,
                        const DrillMapOptions &options = {});

// Writes bytes as the whole of path, the same way (the window's PNG export).
Status WriteWholeFile(const std::string &path, std::string_view bytes);

} // namespace vesk
