#pragma once

#include "board/boardnumber.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// How the model stores its records: compact arrays, one number four bytes,
// texts in one byte arena. A large board is read in parts at once, one
// thread a part; each part keeps its own arrays (nothing is copied to join
// them), its lines counted from its own start. Readers of the model use the
// views of boardmodel.h, not these.

// A text in the part's arena; a text longer than the model keeps is cut.
struct TextRef {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    bool cut = false;
};

// A text of the board, kept up to a bound.
struct BoardText {
    std::string_view text;
    bool cut = false; // the board's text is longer; text is its beginning
};

// A record's line within its part, with its form: the C form (written inside
// a component) or the F form.
struct RecordLine {
    static constexpr std::uint32_t FForm = std::uint32_t(1) << 31;
    static constexpr std::uint32_t Largest = FForm - 1; // a line beyond it is kept as this
    std::uint32_t value = 0;
    std::uint32_t line() const { return value & Largest; }
    bool fForm() const { return (value & FForm) != 0; }
};

struct PadRecord {
    std::array<NumberCode, 8> fields; // x y xsize ysize shape hole plane layer
    TextRef name;
    RecordLine line;
    // 1 when "ENDCOMP", 2 when "NETDEF" stands where the name would.
    std::uint8_t keywordAfter = 0;
};
struct ViaRecord {
    std::array<NumberCode, 4> fields; // x y diameter hole; the last two may be absent
    RecordLine line;
    std::uint32_t padsBefore = 0; // pads before it in board order (board-wide once joined)
};
struct TrackRecord {
    std::array<NumberCode, 7> fields; // x1 y1 x2 y2 width layer, and a seventh or absent
    RecordLine line;
};
struct ArcRecord {
    std::array<NumberCode, 6> fields; // xc yc radius quadrants width layer
    RecordLine line;
};
struct StringRecord {
    std::array<NumberCode, 6> fields; // x y height rotation width layer
    TextRef text;
    RecordLine line;
};
// Indices into the model's lists (board-wide, set when the parts are joined):
// the records from COMP up to ENDCOMP.
struct RecordRange {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};
enum class ComponentPart : std::size_t { Pads, Vias, Tracks, Arcs, Strings, Count };
struct ComponentRecord {
    std::array<TextRef, 3> texts; // designator, pattern, comment
    // The designator's placement (x y height rotation width layer), the
    // comment's, then x y and three flags.
    std::array<NumberCode, 17> fields;
    RecordLine line;
    std::size_t endLine = 0; // board line of its ENDCOMP; 0 for none
    std::array<RecordRange, static_cast<std::size_t>(ComponentPart::Count)> ranges;
};
struct NetRecord {
    TextRef name;
    NumberCode number = AbsentNumber; // the line holding 1
    RecordLine line;
    std::uint32_t memberBegin = 0; // into the part's net members
    std::uint32_t memberCount = 0;
    std::uint32_t pointBegin = 0; // into the part's net points, three numbers a point
    std::uint32_t pointCount = 0;
};

struct BoardPart {
    std::size_t lineBase = 0; // the board line before the part's first
    std::vector<PadRecord> pads;
    std::vector<ViaRecord> vias;
    std::vector<TrackRecord> tracks;
    std::vector<ArcRecord> arcs;
    std::vector<StringRecord> strings;
    std::vector<ComponentRecord> components;
    std::vector<NetRecord> nets;
    std::vector<TextRef> netMembers;
    std::vector<NumberCode> netPoints;
    std::vector<WideNumber> wideNumbers;
    std::string arena; // texts and wide numbers

    BoardText textOf(const TextRef &ref) const {
        return {{arena.data() + ref.offset, ref.size}, ref.cut};
    }
    BoardNumber number(NumberCode code) const {
        if (code == AbsentNumber)
            return {};
        if ((code & 1) == 0)
            return BoardNumber::ofWhole(static_cast<std::int32_t>(code) >> 1);
        const WideNumber &wide = wideNumbers[code >> 1];
        return BoardNumber::ofPlainText({arena.data() + wide.offset, wide.size}, wide.cut);
    }
    std::size_t boardLine(RecordLine line) const { return lineBase + line.line(); }
};

} // namespace vesk
