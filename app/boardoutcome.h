#pragma once

#include "app/console.h"
#include "base/result.h"
#include "conversion/addedoutputs.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

// What one board's conversion came to, for the lines that tell it.
struct BoardOutcome {
    std::string board;                // as given
    std::optional<std::string> error; // the reason, when it failed
    std::string finPath;
    std::vector<std::string> files; // every file written: the three, then the added
    std::size_t addedFrom = 3;      // where the added outputs begin in files
    std::size_t holes = 0;          // drilled pads and vias
    // In the order the text lines give them: the fab package's first.
    std::vector<std::string> warnings;
    std::size_t fabWarnings = 0;
    std::optional<FabOutputs> fab; // its files left out
    // With --gerber: where the outline came from, and the stale layers of an
    // earlier run removed.
    std::optional<std::string> gerberOutline;
    std::vector<std::string> removedLayers;
};

BoardOutcome outcomeOf(const std::string &board, const Result<ConversionWithOutputs> &converted,
                       const AddedOutputs &added);
BoardOutcome failedOutcome(const std::string &board, std::string reason);

// The success line and its warnings, or the error.
ConsoleLines textLines(const BoardOutcome &outcome);
// One JSON object: board, ok or error, files, holes, warnings (a count) and
// their texts, and the fab package's counts when it was asked for.
std::string jsonLineOf(const BoardOutcome &outcome);

} // namespace vesk
