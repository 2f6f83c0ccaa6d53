#pragma once

#include "drillfiles/recordscan.h"
#include "drillfiles/sortedlist.h"
#include "files/itemreader.h"
#include "files/itemwriter.h"

namespace vesk {

// Scans the records of board, whose header has been read: one point line per
// drilled pad and via to points, its entry to list. A large board is cut into
// slices at line starts and the slices are scanned at once, one thread each,
// the first writing its point lines to points as it goes, then stitched
// together; should a record run across a cut (or a slice fail
// to open), or the board not convert, it is scanned again in one piece.
// Either way the result is that of one pass, with line numbers counted from
// the board's start.
ScanOutcome scanBoard(ItemReader &board, ItemWriter &points, SortedList &list);

} // namespace vesk
