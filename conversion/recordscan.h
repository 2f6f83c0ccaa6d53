#pragma once

#include "base/result.h"
#include "conversion/bytebuffer.h"
#include "conversion/itemreader.h"
#include "conversion/sortedlist.h"

#include <cstddef>
#include <string>

namespace vesk {

// How a scan of the records ended, with line numbers counted from the start
// of what the scan read.
struct ScanOutcome {
    enum class End { AtEndRecord, AtFileEnd, InsideRecord, NotANumber, TooManyPoints };
    End end = End::AtFileEnd;
    std::size_t count = 0;
    std::size_t lines = 0;      // line ends passed
    std::size_t errorLine = 0;  // where the scan stopped, for the errors
    std::size_t recordLine = 0; // where the record it stopped in begins
    const char *record = "";
    const char *coordinate = ""; // for NotANumber: "x" or "y", and what stood there
    std::string found;
    bool ctrlZ = false;

    // Moves the line numbers on by lines, for a scan that began there.
    void shiftLines(std::size_t lines);
};

// Reads the board's first item, which must be the text "PCB FILE 4".
Status checkHeader(ItemReader &board);

// Scans records from where board stands: writes one point line per drilled
// pad and via to points and adds its sorted entry to list.
ScanOutcome scanRecords(ItemReader &board, BufferedOutput &points, SortedList &list);

// What a scan that did not end at "ENDPCB" tells the user about path.
Error scanError(const ScanOutcome &outcome, const std::string &path);

} // namespace vesk
