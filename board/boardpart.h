#pragma once

#include "board/boardfinding.h"
#include "board/boardnumber.h"
#include "conversion/bytebuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// How the model stores its records. A large board is read in parts at once,
// one thread a part; each part keeps its own records (nothing is copied to
// join them), its lines counted from its own start. The many records (pads,
// tracks, components) are packed into byte streams: each number a varint
// of one to three bytes on boards as they are written, each line the
// distance from the record before, each text inline; a mark every
// MarkEvery records lets a reader start there. The few (vias, arcs,
// strings, nets) are plain arrays. Readers of the model use the views of
// boardmodel.h, not these.

// A text of the board, kept up to a bound.
struct BoardText {
    std::string_view text;
    bool cut = false; // the board's text is longer; text is its beginning
};

// A text in the part's arena.
struct TextRef {
    std::uint32_t offset = 0;
    std::uint16_t size = 0;
    bool cut = false;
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

// The lists a component holds ranges of.
enum class ComponentPart : std::size_t { Pads, Vias, Tracks, Arcs, Strings, Count };
inline constexpr std::size_t ComponentParts = static_cast<std::size_t>(ComponentPart::Count);
using RecordCounts = std::array<std::uint32_t, ComponentParts>;

// The records as a reader of a stream gets them back, and as the plain
// arrays hold them.
struct PadRecord {
    std::array<NumberCode, 8> fields{}; // x y xsize ysize shape hole plane layer
    BoardText name;
    RecordLine line;
    // 1 when "ENDCOMP", 2 when "NETDEF" stands where the name would.
    std::uint8_t keywordAfter = 0;
};
struct ViaRecord {
    std::array<NumberCode, 4> fields{}; // x y diameter hole; the last two may be absent
    RecordLine line;
    std::uint32_t padsBefore = 0; // pads of the part before it
};
struct TrackRecord {
    std::array<NumberCode, 7> fields{}; // x1 y1 x2 y2 width layer, and a seventh or absent
    RecordLine line;
};
struct ArcRecord {
    std::array<NumberCode, 6> fields{}; // xc yc radius quadrants width layer
    RecordLine line;
};
struct StringRecord {
    std::array<NumberCode, 6> fields{}; // x y height rotation width layer
    TextRef text;
    RecordLine line;
};
struct ComponentRecord {
    std::array<BoardText, 3> texts; // designator, pattern, comment
    // The designator's placement (x y height rotation width layer), the
    // comment's, then x y and three flags.
    std::array<NumberCode, 17> fields{};
    RecordLine line;
    std::uint32_t endLine = 0; // of its ENDCOMP within the part; 0 for none
    RecordCounts begin{};      // the part's records before it, of each list
    RecordCounts end{};        // and up to its end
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

// Records packed one after another, with a mark every MarkEvery of them.
class RecordStream {
public:
    static constexpr std::uint32_t MarkEvery = 32;
    struct Mark {
        std::uint64_t offset = 0;
        std::uint32_t line = 0; // of the record before the marked one
    };

    std::size_t size() const { return m_count; }
    const std::uint8_t *bytes() const {
        return reinterpret_cast<const std::uint8_t *>(m_bytes.data());
    }
    const Mark &markBefore(std::size_t record) const { return m_marks[record / MarkEvery]; }
    // Room for so many bytes, not touched until written.
    void reserve(std::size_t bytes) { m_bytes.grow(bytes, m_used); }

    // Writing: begin(), then the record's tokens.
    void begin(std::uint32_t line, unsigned flags);
    void put(std::uint64_t value) {
        char *p = m_bytes.data() + m_used;
        while (value >= 0x80) {
            *p++ = static_cast<char>(value | 0x80);
            value >>= 7;
        }
        *p++ = static_cast<char>(value);
        m_used = static_cast<std::size_t>(p - m_bytes.data());
    }
    // A whole number from 0 up, as putNumber writes it.
    void putUnsigned(std::uint32_t value) {
        const std::uint64_t token = std::uint64_t(value) * 2 + 2;
        char *p = m_bytes.data() + m_used;
        if (token < 0x80) {
            *p = static_cast<char>(token);
            ++m_used;
        } else if (token < 0x4000) {
            p[0] = static_cast<char>(token | 0x80);
            p[1] = static_cast<char>(token >> 7);
            m_used += 2;
        } else {
            put(token);
        }
    }
    // A number's token: 0 absent, 1 wide (its index follows), else the whole
    // number zigzagged, plus 2.
    void putNumber(NumberCode code) {
        if ((code & 1) == 0) [[likely]] {
            const std::int32_t value = static_cast<std::int32_t>(code) >> 1;
            put(((static_cast<std::uint32_t>(value) << 1) ^
                 static_cast<std::uint32_t>(value >> 31)) +
                std::uint64_t(2));
        } else if (code == AbsentNumber) {
            put(0);
        } else {
            put(1);
            put(code >> 1);
        }
    }
    void putText(std::string_view text, bool cut);

private:
    // More than a record's numbers and tokens take; its texts ask for their own.
    static constexpr std::size_t RecordRoom = 512;
    ByteBuffer m_bytes;
    std::size_t m_used = 0;
    std::vector<Mark> m_marks;
    std::size_t m_count = 0;
    std::uint32_t m_lastLine = 0;
};

// Reads a stream's records from a mark on.
class StreamReader {
public:
    StreamReader(const RecordStream &stream, std::size_t record);
    // The next record's line and flags.
    std::uint32_t beginRecord(unsigned &flags);
    std::uint64_t take() {
        std::uint64_t value = 0;
        for (unsigned shift = 0;; shift += 7) {
            const std::uint8_t byte = *m_at++;
            value |= std::uint64_t(byte & 0x7F) << shift;
            if (byte < 0x80)
                return value;
        }
    }
    NumberCode takeNumber();
    BoardText takeText();
    std::size_t record() const { return m_record; }

private:
    const std::uint8_t *m_at;
    std::uint32_t m_line;
    std::size_t m_record;
};

void writePad(RecordStream &stream, const PadRecord &pad);
void readPad(StreamReader &reader, PadRecord &pad);
void writeTrack(RecordStream &stream, const TrackRecord &track);
void readTrack(StreamReader &reader, TrackRecord &track);
void writeComponent(RecordStream &stream, const ComponentRecord &component);
void readComponent(StreamReader &reader, ComponentRecord &component);

struct BoardPart {
    std::size_t lineBase = 0; // the board line before the part's first
    RecordCounts starts{};    // the records of the parts before it, of each list
    RecordStream pads;
    std::vector<ViaRecord> vias;
    RecordStream tracks;
    std::vector<ArcRecord> arcs;
    std::vector<StringRecord> strings;
    RecordStream components;
    std::vector<NetRecord> nets;
    std::vector<TextRef> netMembers;
    std::vector<NumberCode> netPoints;
    std::vector<WideNumber> wideNumbers;
    std::string arena;                  // texts of the plain arrays, and wide numbers
    std::vector<BoardFinding> findings; // in board order
    // The last component, when it is still open at the part's end: where it
    // ends in the parts after (board-wide counts and line), once joined.
    bool tailOpen = false;
    RecordCounts tailEnd{};
    std::size_t tailEndLine = 0;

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
