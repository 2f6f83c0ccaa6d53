/*
 * Fits the drill map's view and symbol sizes to the board: the longer side, taken as at least 1000
 * mil, sets the sizes, and the margin builds on them.
 */
#include "fab/drillmaplayout.h"

#include <algorithm>

namespace vesk {

DrillMapLayout layOutDrillMap(const BoardDrill &board) {
    DrillMapLayout layout;
    if (board.extent.empty) {
        // Nothing on the board carries a place: a small view around the origin.
        layout.board = {0, 0, 0, 0};
    } else {
        layout.board = {board.extent.minX, board.extent.minY, board.extent.maxX, board.extent.maxY};
    }
    double largestRadius = 0;
    for (const DrillHole &hole : board.holes)
        largestRadius = std::max(largestRadius, hole.diameterMil / 2);
    // A side of 6000 gives crosses of 50, markers of 75 and lines of 3; with no hole radius above
    // 75 the margin is 180 + 75 = 255.
    const double side = std::max({layout.board.width(), layout.board.height(), 1000.0});
    layout.crossMil = std::clamp(side / 120, 8.0, 100.0);
    layout.markerMil = layout.crossMil * 1.5;
    layout.lineMil = std::clamp(side / 2000, 0.5, 10.0);
    const double margin = std::max(side * 0.03, 50.0) + std::max(largestRadius, layout.markerMil);
    layout.view = {layout.board.minX - margin, layout.board.minY - margin,
                   layout.board.maxX + margin, layout.board.maxY + margin};
    return layout;
}

} // namespace vesk
