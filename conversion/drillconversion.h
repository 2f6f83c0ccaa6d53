#pragma once

#include "base/result.h"
#include "conversion/filetable.h"
#include "conversion/sortedlist.h"

#include <cstddef>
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
DrillPaths DeriveDrillPaths(std::string_view directory, std::string_view fileName);

// Refuses names from which the derived files cannot be made safely: none, a
// name without a three-letter extension, or one whose extension is itself
// txt, srt or fin (its point file would be the board itself).
Status checkBoardFileName(std::string_view directory, std::string_view fileName);

// Reads the board, checks its "PCB FILE 4" header, writes the point file (one
// line per drilled pad and via, in board order) and gathers the points'
// sorted entries in list. On any failure no derived file is touched and no
// file stays open. Returns the number of points.
Result<std::size_t> ExtractDrillPoints(FileTable &files, const DrillPaths &paths, SortedList &list);

// Writes the sorted file from list and the final drill file (x and y of every
// point on lines of their own, in sorted order), then empties list.
Status SortAndFinish(FileTable &files, const DrillPaths &paths, SortedList &list);

struct DrillConversion {
    DrillPaths paths;
    std::size_t pointCount = 0;
};

// The whole conversion of directory/fileName, as the window's button and the
// command line run it.
Result<DrillConversion> ConvertBoard(FileTable &files, std::string_view directory,
                                     std::string_view fileName);

} // namespace vesk
