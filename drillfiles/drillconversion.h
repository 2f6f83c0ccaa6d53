#pragma once

#include "base/result.h"
#include "drillfiles/drilloutput.h"
#include "drillfiles/drillpaths.h"
#include "drillfiles/sortedlist.h"
#include "files/filetable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Reads the board, checks its "PCB FILE 4" header, opens the point file in
// outputs and writes it (one line per drilled pad and via, in board order),
// and gathers the points' sorted entries in list. On any failure outputs is
// abandoned, no derived file is touched and no file of this conversion stays
// open. Returns the number of points.
Result<std::size_t> extractDrillPoints(FileTable &files, const DrillPaths &paths, SortedList &list,
                                       DrillOutputs &outputs);

// Writes the sorted file from list and the final drill file (x and y of every
// point on lines of their own, in sorted order), empties list, and puts the
// whole set of outputs in place: these, the point file, and whatever output
// was added to the set before.
Status sortAndFinish(DrillOutputs &outputs, const DrillPaths &paths, SortedList &list);

struct DrillConversion {
    DrillPaths paths;
    std::size_t pointCount = 0;
    // Hidden files beside the outputs that this program did not make, left
    // alone: one line for a person each.
    std::vector<std::string> warnings;
};

// The whole conversion of directory/fileName, as the window's button and the
// command line run it.
Result<DrillConversion> convertBoard(FileTable &files, std::string_view directory,
                                     std::string_view fileName);

} // namespace vesk
