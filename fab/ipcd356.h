#pragma once

#include "base/result.h"
#include "board/boardmodel.h"
#include "board/drillholes.h"
#include "fab/netlist.h"
#include "fab/plating.h"

#include <string>
#include <string_view>

namespace vesk {

// BOARD.ipc: the netlist for the bare board's electrical test in IPC-D-356A,
// CR LF lines of at most 80 columns. The header gives the job and the units
// (CUST 0: inches, coordinates and sizes in tenths of a mil); then a 317
// record for every drilled hole (pads and vias, in board order, plated "P"
// or not "U", reached from both sides, A00) and a 327 record for every
// surface pad (A01 on top, the layer count's number on the bottom), each
// with its net, designator, pin, place and size (a round pad's size in x
// alone); a net name longer than the record holds is given by an NNAME
// line and its number. Columns:
//   1-3 record, 4-17 net, 21-26 designator, 27 "-", 28-31 pin, 32 "M" for
//   a via, 33-38 "D" hole and P/U, 39-41 access, 42-49 X and sign, 50-57 Y,
//   58-62 X size, 63-67 Y size, 68-71 rotation, 73-74 solder mask.
// A designator, pin or coordinate the columns cannot hold is refused,
// naming the board's line.
struct IpcInput {
    std::string jobName;
    const BoardModel *model = nullptr;
    const BoardDrill *drill = nullptr;
    const HolePlatings *plating = nullptr;
    const Netlist *netlist = nullptr;
    int copperLayers = 2;
};

Result<std::string> ipcD356Text(const IpcInput &input);

} // namespace vesk
