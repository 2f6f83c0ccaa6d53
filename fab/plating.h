#pragma once

#include "base/result.h"
#include "board/drillholes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Whether each drilled hole is plated, by rules in this order: a line of the
// override file beside the board (BOARD.plating: "npth X Y" or "pth X Y" in
// board units, "#" starts a comment); a pad whose copper is not larger than
// its hole (x size and y size at most the hole) is not plated; a via, and
// every other drilled pad, is.
enum class PlatingReason { Via, MultiLayerPad, OverridePlated, OverrideNonPlated, CopperNotLarger };

struct HolePlating {
    bool plated = true;
    PlatingReason reason = PlatingReason::MultiLayerPad;
    std::size_t overrideLine = 0; // the override file's line, where it decided
};

struct PlatingOverride {
    bool plated = false;
    double xMil = 0;
    double yMil = 0;
    std::string x, y; // as written
    std::size_t line = 0;
};

// The override file's lines; a line that is neither form is refused with
// path:line.
Result<std::vector<PlatingOverride>> parsePlatingOverrides(std::string_view text,
                                                           std::string_view path);

// The override file beside boardPath (its name with ".plating" for its
// extension), or an empty text when there is none.
std::string platingPathFor(std::string_view boardPath);
Result<std::string> readPlatingFile(const std::string &platingPath);

struct HolePlatings {
    std::vector<HolePlating> holes; // one per BoardDrill::holes
    std::size_t plated = 0;
    std::size_t nonPlated = 0;
    // An override line that matches no hole, as "path:line: ..." each.
    std::vector<std::string> warnings;
};

HolePlatings classifyHoles(const BoardDrill &board, const std::vector<PlatingOverride> &overrides,
                           std::string_view platingPath);

// "line N: hole at (x, y), D mil: not plated: why" for a person.
std::string nonPlatedLine(const DrillHole &hole, const HolePlating &plating,
                          std::string_view platingName);

} // namespace vesk
