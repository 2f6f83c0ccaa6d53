#pragma once

#include <cstdint>
#include <ostream>

namespace vesk::bench {

// Writes a "PCB FILE 4" board with exactly drilledPoints drilled points, in a
// realistic mix: through-hole components with pads on layer 13, SMD parts with
// pads on other layers, vias, tracks, arcs and strings; CR LF throughout. The
// same seed gives the same bytes.
void generateBoard(std::ostream &out, std::uint64_t drilledPoints, std::uint64_t seed);

} // namespace vesk::bench
