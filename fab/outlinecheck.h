#pragma once

#include "board/boardmodel.h"
#include "board/drillholes.h"
#include "fab/outlineloops.h"

#include <string>
#include <vector>

namespace vesk {

// What a fab's engineer asks of the outline: where it came from, and the
// warnings that stop an order: an open outline (its loose ends named), none
// (the board's extent stands in), two or more separate loops, a full circle
// around a hole (a cut-out or a mark?), copper outside the outline.
struct OutlineCheck {
    std::string source;                // one line: where the outline came from
    std::vector<std::string> warnings; // one line each
};

OutlineCheck checkOutline(const OutlineLoops &loops, const BoardModel &model,
                          const BoardDrill &drill);

} // namespace vesk
