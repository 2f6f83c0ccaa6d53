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

// What the Gerber job file says of the finished board beside its files.
struct GerberJobInput {
    std::string projectName; // the board's name without its extension
    int copperLayers = 2;
    // Plain decimal texts in mil; empty where the board has none.
    std::string smallestTrackMil;
    std::string smallestHoleMil;
    // The outline's extent in mil; absent (both empty) without an outline.
    std::string widthMil;
    std::string heightMil;
};

// The narrowest track or arc of positive width on copper (layers 1 to 6),
// as the board writes it; empty for none.
std::string smallestCopperWidth(const BoardModel &model);

// The smallest sized drilled hole, as the board writes it; empty for none.
std::string smallestHole(const BoardDrill &drill);

// The extent of the loops that are not cut-outs, in mil (width, height);
// both empty without a closed outline.
std::pair<std::string, std::string> outlineExtent(const OutlineLoops &loops);

// The Gerber job file (the X2 job format's JSON): the software that wrote
// it, the board's layer count and size, its smallest track and hole, each of
// files with the file function and polarity its own header states (a file
// that states no polarity, a drill file, is a positive image), and the
// stack from the top legend to the bottom one. Sizes in millimetres, as the
// format has them. No date: the same board gives the same bytes.
std::string gerberJobText(const GerberJobInput &input, const std::vector<ZipEntry> &files);

} // namespace vesk
