#pragma once

#include "ui/boardscene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

class BoardModel;
struct CopperConnection;
struct Netlist;

// The net of each copper object of a board, named as the netlist names it
// (the board's NETDEF blocks where it has any, else the nets the copper
// makes, after their first pin): a pad its own, a via the net of its
// copper, and a track or an arc the net of the pins its copper joins, the
// first in the NETDEF blocks' order where it joins two. Copper that joins
// no pin is "N/C"; what is not copper has no net.
struct BoardNets {
    static constexpr std::uint32_t None = 0xFFFFFFFF;
    std::vector<std::string> names;
    // For each of the model's pads, vias, tracks and arcs: an index into
    // names, or None.
    std::vector<std::uint32_t> pads, vias, tracks, arcs;

    // The net of source, or nullptr.
    const std::string *netOf(SourceRef source) const;
};

BoardNets boardNets(const BoardModel &model, const CopperConnection &copper,
                    const Netlist &netlist);

} // namespace vesk
