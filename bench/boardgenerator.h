#pragma once

#include <cstdint>
#include <ostream>

namespace vesk::bench {

// Writes a "PCB FILE 4" board with exactly drilledPoints drilled points, as
// costly a point as real boards are: through-hole components with pads on
// layer 13 and a pad on layer 1 at their origin, SMD parts with pads on other
// layers, their outlines, free tracks, arcs, vias and strings; CR LF
// throughout. The same seed gives the same bytes.
void generateBoard(std::ostream &out, std::uint64_t drilledPoints, std::uint64_t seed);

} // namespace vesk::bench
