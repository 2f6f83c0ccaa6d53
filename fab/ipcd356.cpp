#include "fab/ipcd356.h"

#include "base/printabletext.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace vesk {

namespace {

// Cuts or fills with blanks to exactly width characters, so the fields after it keep their
// columns.
std::string padded(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// Tenths of a mil (1/10000 inch), the unit of CUST 0.
long long tenths(double mil) {
    // Rounds to the nearest unit, halves away from zero: 1234.56 mil gives 12346.
    return std::llround(mil * 10);
}

// The sign is written apart from the digits so that it always takes one column: -1250 gives
// "-001250". Six digits is a minimum width, so the caller has to keep values within 999999.
std::string signedField(long long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%c%06lld", value < 0 ? '-' : '+',
                  value < 0 ? -value : value);
    return buffer;
}

std::string unsignedField(long long value, int digits) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", digits, value);
    return buffer;
}

// One test record before formatting, sizes and places still in mils. A sizeYMil of zero marks a
// round land whose diameter is sizeXMil; line is the board line a refusal names.
struct Feature {
    bool drilled = false;
    bool via = false;
    std::string net, designator, pin;
    double holeMil = 0;
    bool plated = true;
    int access = 0;
    double xMil = 0, yMil = 0;
    double sizeXMil = 0, sizeYMil = 0;
    std::size_t line = 0;
};

} // namespace

Result<std::string> ipcD356Text(const IpcInput &input) {
    const BoardModel &model = *input.model;
    const Netlist &netlist = *input.netlist;
    const std::string &path = model.boardPath();
    std::vector<Feature> features;
    std::size_t drilled = 0;
    // p is the pad's index in the model, shared by padNet and pins.
    const auto addPad = [&](const PadView &pad, std::size_t p) {
        const int layer = pad.layer();
        if (netlist.padNet[p].empty())
            return; // no copper to test
        Feature f;
        f.line = pad.line();
        f.net = netlist.padNet[p];
        f.designator = netlist.pins[p].designator;
        f.pin = netlist.pins[p].pad;
        f.xMil = pad.x().mil();
        f.yMil = pad.y().mil();
        f.sizeXMil = std::max(0.0, pad.xSize().mil());
        f.sizeYMil = std::max(0.0, pad.ySize().mil());
        if (pad.shape() == PadShape::Round && f.sizeXMil == f.sizeYMil)
            f.sizeYMil = 0;
        if (pad.drilled()) {
            // Takes the next hole; the same index serves the drill and the plating list.
            const std::size_t at = drilled++;
            f.drilled = true;
            f.holeMil = input.drill->holes[at].diameterMil;
            f.plated = input.plating->holes[at].plated;
            f.access = 0;
        } else {
            // Access is the copper layer a probe reaches: 1 for the top, the layer count for the
            // bottom (4 on a four-layer board), otherwise the layer number held to that count.
            // Drilled features use 0, for both sides.
            f.access = layer == boardlayer::TopCopper      ? 1
                       : layer == boardlayer::BottomCopper ? input.copperLayers
                                                           : std::min(layer, input.copperLayers);
        }
        features.push_back(std::move(f));
    };
    const auto addVia = [&](const ViaView &via, std::size_t v) {
        const std::size_t at = drilled++;
        Feature f;
        f.line = via.line();
        f.drilled = true;
        f.via = true;
        f.net = netlist.viaNet[v];
        f.designator = "VIA";
        f.holeMil = input.drill->holes[at].diameterMil;
        f.plated = input.plating->holes[at].plated;
        f.xMil = via.x().mil();
        f.yMil = via.y().mil();
        f.sizeXMil = std::max(0.0, via.diameter().mil());
        features.push_back(std::move(f));
    };
    {
        const BoardModel::Pads pads = model.pads();
        auto pad = pads.begin();
        std::size_t p = 0;
        std::size_t v = 0;
        // Pads and vias are stored apart, so padsBefore merges them again: a via with padsBefore 3
        // comes after pads 0, 1 and 2. Taking all pads first would hand holes to the wrong
        // features.
        for (const ViaView via : model.vias()) {
            for (; p < via.padsBefore(); ++p, ++pad)
                addPad(*pad, p);
            addVia(via, v++);
        }
        for (; pad != pads.end(); ++pad, ++p)
            addPad(*pad, p);
    }
    if (drilled != input.drill->holes.size())
        return Error{ErrorKind::BadBoard,
                     path + ": the board's drilled holes and its model disagree"};

    // Long net names are numbered in order of their first use.
    std::map<std::string, std::string> shortNames;
    std::vector<std::string> nnames;
    for (const Feature &f : features) {
        // The net field holds 14 characters. The first longer name becomes NNAME1, and a repeated
        // one keeps the number it has.
        if (f.net.size() > 14 && !shortNames.contains(f.net)) {
            const std::string number = "NNAME" + std::to_string(shortNames.size() + 1);
            shortNames.emplace(f.net, number);
            nnames.push_back("P  " + padded(number, 11) + printableAscii(f.net));
        }
    }

    std::string out;
    // Records are at most 80 columns; a longer job or net name loses its end here.
    const auto line = [&out](std::string_view text) {
        out += text.substr(0, 80);
        out += "\r\n";
    };
    line("C  IPC-D-356A netlist of " + printableAscii(input.jobName));
    line(std::string("C  nets from ") +
         (netlist.fromNetdef ? "the board's NETDEF blocks" : "the board's copper"));
    line("P  JOB   " + printableAscii(input.jobName));
    line("P  CODE  00");
    line("P  UNITS CUST 0");
    line("P  VER   IPC-D-356A");
    line("P  IMAGE PRIMARY");
    for (const std::string &n : nnames)
        line(n);
    for (const Feature &f : features) {
        const auto refuse = [&](std::string what) {
            return Error{ErrorKind::BadBoard, path + ":" + std::to_string(f.line) + ": " + what +
                                                  " does not fit the netlist's columns"};
        };
        if (f.designator.size() > 6)
            return refuse("the designator \"" + printableAscii(f.designator) + "\"");
        if (f.pin.size() > 4)
            return refuse("the pad name \"" + printableAscii(f.pin) + "\"");
        const long long x = tenths(f.xMil);
        const long long y = tenths(f.yMil);
        const long long hole = tenths(f.holeMil);
        long long sx = tenths(f.sizeXMil);
        long long sy = tenths(f.sizeYMil);
        // Seven digits would widen the field and shift every column after it, so places stop at
        // 99999.9 mil either way from the origin.
        if (std::llabs(x) > 999999 || std::llabs(y) > 999999)
            return refuse("the place");
        if (hole > 9999)
            return refuse("the hole size");
        sx = std::min(sx, 9999LL); // a test probe needs no more of a pad than this
        sy = std::min(sy, 9999LL);
        const auto found = shortNames.find(f.net);
        const std::string net = found == shortNames.end() ? f.net : found->second;
        std::string record = f.drilled ? "317" : "327";
        record += padded(printableAscii(net), 14);
        record += "   ";
        record += padded(printableAscii(f.designator), 6);
        // The dash joins designator and pin, so a via, which has no pin, gets a blank.
        record += f.pin.empty() || f.designator.empty() ? ' ' : '-';
        record += padded(printableAscii(f.pin), 4);
        record += f.via ? 'M' : ' ';
        // A plated 35 mil hole gives "D0350P"; undrilled pads get six blanks to hold the same
        // columns.
        if (f.drilled)
            record += "D" + unsignedField(hole, 4) + (f.plated ? "P" : "U");
        else
            record += "      ";
        record += "A" + unsignedField(f.access, 2);
        record += "X" + signedField(x) + "Y" + signedField(y);
        record += "X" + unsignedField(sx, 4) + "Y" + unsignedField(sy, 4) + "R000";
        record += " S0";
        line(record);
    }
    line("999");
    return out;
}

} // namespace vesk
