#pragma once

#include "board/boardmodel.h"
#include "fab/copperconnect.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vesk {

// The board's nets: those of its NETDEF blocks where it has any, else those
// the copper makes. A derived net is named after its first pin in natural
// order ("R7-1" before "R10-1"), one of a single pad and nothing else is
// "N/C", and copper with vias but no pin is named after its first via
// ("VIA-X-Y"): never a number that depends on the run.
// Where the board has NETDEF blocks the copper is checked against them: an
// open is a net whose pins the copper does not join, a short copper that
// joins pins of two nets.
struct Pin {
    std::string designator; // the component's; empty for a pad outside any
    std::string pad;        // the pad's name
    std::string name() const { return designator.empty() ? pad : designator + "-" + pad; }
};

struct NetOpen {
    std::string net;
    // One pin of each part the copper leaves apart, with its place.
    std::vector<std::string> pins;
    std::vector<fabgeometry::Point> places;
};

struct NetShort {
    std::string first, second; // the nets, in natural order
    fabgeometry::Point at;     // where the copper joins them
};

struct Netlist {
    bool fromNetdef = false;
    std::vector<Pin> pins;           // one per model pad
    std::vector<std::string> padNet; // one per model pad; empty for none (not copper)
    std::vector<std::string> viaNet; // one per model via
    std::size_t netCount = 0;        // nets of two pins or more
    std::size_t pinCount = 0;        // pins in those
    std::vector<NetOpen> opens;
    std::vector<NetShort> shorts;
    std::vector<std::string> warnings; // members of NETDEF blocks that name no pad
};

Netlist buildNetlist(const BoardModel &model, const CopperConnection &copper);

// a before b in natural order: runs of digits compare as numbers.
bool naturalLess(std::string_view a, std::string_view b);

} // namespace vesk
