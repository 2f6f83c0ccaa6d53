#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

// Texts are kept up to so many bytes, numbers up to so many characters.
inline constexpr std::size_t KeptTextBytes = 256;
inline constexpr std::size_t KeptNumberBytes = 256;

enum class RecordKind { Pad, Via, Track, Arc, String, Component, ComponentEnd, Net, Other };

// The keyword a record of that kind is written with, in the form given.
std::string_view recordKeyword(RecordKind kind, bool fForm);

// What the model kept of a record it could not take whole, or did not know.
enum class BoardFindingKind {
    UnknownRecord,       // a text where a record would begin; text holds it
    StrayItems,          // numbers that belong to no record, from line on
    FieldNotNumber,      // field (from 1) is no number; the record is kept without it
    RecordCut,           // the record ends after count of its fields; it is not kept
    ExtraFields,         // count numbers past the record's last field, on its line
    TextMissing,         // a string without its text line
    TextCut,             // a text of the record is longer than the model keeps
    NumberCut,           // a number of the record is longer than the model keeps
    ComponentNotClosed,  // a COMP without ENDCOMP before the next COMP or ENDPCB
    EndWithoutComponent, // an ENDCOMP with no COMP open
    NetUnreadable,       // a NETDEF block out of its shape from line on; kept up to there
};

struct BoardFinding {
    BoardFindingKind kind = BoardFindingKind::UnknownRecord;
    RecordKind record = RecordKind::Other;
    bool fForm = false;
    std::size_t line = 0; // board line of the record (or of the items)
    std::size_t field = 0;
    std::size_t count = 0;
    std::string text; // at most 40 characters of what stood there, for a person

    // "path:line: " and one sentence for a person.
    std::string message(std::string_view boardPath) const;
};

} // namespace vesk
