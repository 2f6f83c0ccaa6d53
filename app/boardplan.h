#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vesk {

// One board of a run, as it will be converted.
struct PlannedBoard {
    std::string board;     // as given
    std::string directory; // its folder, "." for none
    std::string name;      // its file name
    // Boards of one turn are converted one after another, never at once:
    // their outputs share a lock. Empty for a board that cannot be named.
    std::string turn;
    // Why it is not converted.
    std::optional<std::string> refusal;
};

// The boards given, in their order, each file once (a board named twice is
// converted once). A board whose outputs would land on those of an earlier,
// different board of the run (two boards of one name into one
// outputDirectory, or names that differ only in case) is refused, naming
// both, so that no output of the run silently replaces another.
// outputDirectory: empty for beside each board.
std::vector<PlannedBoard> planBoards(const std::vector<std::string> &boards,
                                     const std::string &outputDirectory);

} // namespace vesk
