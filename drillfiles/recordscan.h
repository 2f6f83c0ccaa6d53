#pragma once

#include "base/result.h"
#include "drillfiles/sortedlist.h"
#include "files/bytebuffer.h"
#include "files/itemreader.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace vesk {

// How a scan of the records ended, with line numbers counted from the start
// of what the scan read (where its reader counts lines).
struct ScanOutcome {
    enum class End { AtEndRecord, AtFileEnd, InsideRecord, NotANumber, TooManyPoints, Abandoned };
    End end = End::AtFileEnd;
    std::size_t count = 0;
    std::size_t errorLine = 0;  // where the scan stopped, for the errors
    std::size_t recordLine = 0; // where the record it stopped in begins
    const char *record = "";
    const char *coordinate = ""; // for NotANumber: "x" or "y", and what stood there
    std::string found;
    bool ctrlZ = false;
    bool inQuote = false; // the scan ended inside a quoted text that never closed
};

// What stood where a record wanted a coordinate, for a message: at most 40
// characters of it, control bytes as \xNN.
std::string describe(const ItemView &item);

// Reads the board's first item, which must be the text "PCB FILE 4".
Status checkHeader(ItemReader &board);

// Scans records from where board stands: writes one point line per drilled
// pad and via to points and adds its sorted entry to list. A scan given
// abandon ends, Abandoned, once abandon is set, and sets it itself on meeting
// a quoted text over line ends: a board read in slices is then read again in
// one piece, since a slice may have begun inside such a text.
ScanOutcome scanRecords(ItemReader &board, BufferedOutput &points, SortedList &list,
                        std::atomic<bool> *abandon = nullptr);

// What a scan that did not end at "ENDPCB" tells the user about path.
Error scanError(const ScanOutcome &outcome, const std::string &path);

} // namespace vesk
