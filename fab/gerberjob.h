#pragma once

#include "fab/zipwriter.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

class BoardModel;
struct BoardDrill;
struct OutlineLoops;

// The narrowest track or arc of positive width on the outer copper (top
// and bottom) and on the inner layers, as plain decimal texts in mil, as
// the board writes them; empty where there is none.
struct CopperWidths {
    std::string outerMil;
    std::string innerMil;
};

// What the Gerber job file says of the finished board beside its files.
struct GerberJobInput {
    std::string projectName; // the board's name without its extension
    int copperLayers = 2;
    CopperWidths smallestTrack;
    // The outline's extent in mil; absent (both empty) without an outline.
    std::string widthMil;
    std::string heightMil;
};

CopperWidths smallestCopperWidths(const BoardModel &model);

// The smallest sized drilled hole, as the board writes it; empty for none.
// The job format has no key for it, so the package's readme states it.
std::string smallestHole(const BoardDrill &drill);

// Millimetres from plain mil, exact to the board's thousandth of a mil,
// with no trailing zeros, as the job file writes sizes: 10 gives 0.254.
std::string millimetresFromMil(std::string_view plainMil);

// The extent of the loops that are not cut-outs, in mil (width, height);
// both empty without a closed outline.
std::pair<std::string, std::string> outlineExtent(const OutlineLoops &loops);

// The Gerber job file (the X2 job format's JSON): the software that wrote
// it, the board's layer count and size, its narrowest track on the outer and
// on the inner layers (the only design rules the board itself holds: it has
// no clearances), each of files with the file function and
// polarity its own header states (a file
// that states no polarity, a drill file, is a positive image), and the
// stack from the top legend to the bottom one. Sizes in millimetres, as the
// format has them. No date: the same board gives the same bytes.
std::string gerberJobText(const GerberJobInput &input, const std::vector<ZipEntry> &files);

} // namespace vesk
