#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace vesk {

// The board file and the three files made beside it under its name.
struct DrillPaths {
    std::string PcbPath; // directory, separator, file name
    std::string TxtPath; // point file
    std::string SrtPath; // sorted file
    std::string FinPath; // final drill file
};

// Joins directory and file name with the platform's separator, never testing
// whether the directory already ends in one, and swaps the last three
// characters for "txt", "srt" and "fin".
DrillPaths deriveDrillPaths(std::string_view directory, std::string_view fileName);

// The same with the three files in outputDirectory instead, joined to the
// board's name by the same rule; the board stays where it is.
DrillPaths deriveDrillPaths(std::string_view directory, std::string_view fileName,
                            std::string_view outputDirectory);

// Refuses names from which the derived files cannot be made safely: none, a
// name without a three-letter extension, or one whose extension is itself
// txt, srt or fin (its point file would be the board itself).
Status checkBoardFileName(std::string_view directory, std::string_view fileName);

} // namespace vesk
