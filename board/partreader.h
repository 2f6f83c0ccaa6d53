#pragma once

#include "board/boardmodel.h"
#include "board/boardpart.h"
#include "drillfiles/recordscan.h"
#include "files/itemreader.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace vesk {

// How the reading of one part ended, with lines counted from the part's start.
struct PartOutcome {
    // Why it stopped, and for a refusal what the conversion would say (end,
    // record, lines, coordinate, found): AtEndRecord, AtFileEnd,
    // InsideRecord, NotANumber or Abandoned.
    ScanOutcome scan;
    std::size_t endLine = 0; // of "ENDPCB"
    std::size_t lines = 0;   // line ends read: the next part's first line follows
    BoardExtent extent;
    // A part read from a cut does not know whether a component was open
    // there: the first COMP or ENDCOMP it meets before any other is kept
    // here, for the joining to settle.
    enum class Event { None, Begin, End } firstEvent = Event::None;
    std::size_t firstEventLine = 0;
    RecordCounts firstEventCounts{};
    // The part's last component is still open at its end, from this line.
    bool endsInComponent = false;
    std::size_t openComponentLine = 0;
};

// Reads the records from where reader stands (after the header) into part,
// until "ENDPCB", the end, or a refusal. startsAtCut: the part starts
// at a cut, where a component may be open. abandon, where given, stops the
// reading once set, and is set on meeting a quoted text over line ends.
PartOutcome readPart(ItemReader &reader, BoardPart &part, bool startsAtCut,
                     std::atomic<bool> *abandon, ModelContent content = ModelContent::Everything);

} // namespace vesk
