#pragma once

#include "base/result.h"
#include "fab/mil.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class BoardModel;

struct GerberOptions {
    Mil maskExpansion = Mil::whole(4); // each side of a mask opening beyond its pad
    bool openVias = false;             // vias tented (no mask opening) unless set
};

// The layer files of a Gerber set by extension, in the order they are
// written: copper top, inner 1 to 4, bottom; solder mask, paste and legend,
// top then bottom; the outline.
inline constexpr std::array<std::string_view, 13> GerberExtensions = {
    "gtl", "g1", "g2", "g3", "g4", "gbl", "gts", "gbs", "gtp", "gbp", "gto", "gbo", "gko"};

struct GerberLayerFile {
    std::string extension; // one of GerberExtensions
    std::string text;
};

// Where the layers of a set go as they are written.
class GerberLayerSink {
public:
    // Called for each layer to be written, in the set's order, one call at
    // a time, before any of its text: where its text goes, piece by piece
    // in order, one piece at a time, from whichever thread wrote the piece.
    // A failure ends the set with it.
    virtual Result<std::function<void(std::string_view)>> open(std::string_view extension) = 0;

protected:
    ~GerberLayerSink() = default;
};

struct GerberSet {
    std::vector<GerberLayerFile> files; // the layers with content, in the order above
    std::vector<std::string> unwritten; // the extensions of the layers without
    std::string outline;                // where the outline came from, for a person
    // What a user should hear of, each a line that begins with the board's
    // path (and, for a record, ":LINE"); records of one kind are told once,
    // with a count.
    std::vector<std::string> warnings;
};

// The Gerber layers of the board (RS-274X with X2 attributes, exact from the
// board's digits, the same bytes each run):
//  - copper on layers 1 to 6, each with every drilled (multi-layer) pad and
//    via, written when something else is drawn on it (a board with nothing
//    else gets the bottom alone);
//  - a solder mask for each side with copper: an opening for each pad of
//    that side grown by the mask expansion, and for each via when they are
//    open;
//  - paste for the surface pads of each side;
//  - the legend from layers 7 and 8, with each component's designator;
//  - the outline (see boardoutline.h).
// Planes (9, 10) are left out, with a warning. Refused, naming the board
// line: what the Gerber writer refuses (a coordinate finer than a thousandth
// of a mil, a size beyond 100 inches).
//
// Given a sink, each layer's text goes to it as it is written rather than
// into the set's files, whose texts are then empty.
Result<GerberSet> makeGerberSet(const BoardModel &model, const GerberOptions &options,
                                GerberLayerSink *sink = nullptr);

} // namespace vesk
