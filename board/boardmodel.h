#pragma once

#include "base/result.h"
#include "board/boardfinding.h"
#include "board/boardlayers.h"
#include "board/boardnumber.h"
#include "board/boardpart.h"
#include "board/drillholes.h"
#include "files/itemreader.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vesk {

// The board model: every record of a "PCB FILE 4" board, read once under the
// item rules of the conversion, each with its board line. Geometry is in mil;
// each number also gives its exact plain decimal text, so an output written
// from the board's digits is written as the point file would write them.
//
// Records are read where the conversion would read them: a "CP", "FP", "CV",
// "FV" or "ENDPCB" item begins its record wherever it stands outside a pad's
// or via's fields, and ends whatever record was being read. The C form of a
// record (written inside a component) and the F form are both accepted
// anywhere; each record tells which it was. Texts are kept up to
// KeptTextBytes bytes, numbers up to KeptNumberBytes characters, each with a
// mark when cut, so the model's memory does not grow with a line's length.
//
// Each list gives views by value; a view holds a copy of its record, and its
// texts and wide numbers point into the model, so it is valid as long as the
// model lives. Going through a list in order costs a record's decoding a
// step; an index costs up to RecordStream::MarkEvery of them.

class PadView {
public:
    PadView(const BoardPart &part, const PadRecord &record, std::size_t /*index*/)
        : m_part(&part), m_record(record) {}
    BoardNumber x() const { return field(0); }
    BoardNumber y() const { return field(1); }
    BoardNumber xSize() const { return field(2); }
    BoardNumber ySize() const { return field(3); }
    BoardNumber shapeField() const { return field(4); }
    BoardNumber hole() const { return field(5); } // the hole's diameter; 0 for none
    BoardNumber plane() const { return field(6); }
    BoardNumber layerField() const { return field(7); }
    int layer() const { return field(7).toInt(); } // -1 when it is no whole number
    PadShape shape() const { return padShape(field(4).toInt()); }
    // Drilled as the conversion drills: on the multi-layer layer, 13.
    bool drilled() const { return layer() == boardlayer::MultiLayer; }
    // The name on the line after the pad, as written ("01" stays "01"); empty
    // when the pad has none.
    BoardText name() const { return m_record.name; }
    // "ENDCOMP" or "NETDEF" when that keyword stands where the name would, on
    // the line after a pad without a name (the drill reading of old takes it
    // for the name); else empty.
    std::string_view keywordAfter() const {
        return m_record.keywordAfter == 1 ? "ENDCOMP" : m_record.keywordAfter == 2 ? "NETDEF" : "";
    }
    std::size_t line() const { return m_part->boardLine(m_record.line); }
    bool fForm() const { return m_record.line.fForm(); }
    BoardNumber field(std::size_t i) const { return m_part->number(m_record.fields[i]); }

private:
    const BoardPart *m_part;
    PadRecord m_record;
};

class ViaView {
public:
    ViaView(const BoardPart &part, const ViaRecord &record, std::size_t /*index*/)
        : m_part(&part), m_record(record) {}
    BoardNumber x() const { return field(0); }
    BoardNumber y() const { return field(1); }
    // Absent in the two-field form, which gives no size.
    BoardNumber diameter() const { return field(2); }
    BoardNumber hole() const { return field(3); }
    bool hasSize() const { return diameter().present(); }
    // How many pads come before it in board order: where it stands among them.
    std::size_t padsBefore() const { return m_part->starts[0] + m_record.padsBefore; }
    std::size_t line() const { return m_part->boardLine(m_record.line); }
    bool fForm() const { return m_record.line.fForm(); }
    BoardNumber field(std::size_t i) const { return m_part->number(m_record.fields[i]); }

private:
    const BoardPart *m_part;
    ViaRecord m_record;
};

class TrackView {
public:
    TrackView(const BoardPart &part, const TrackRecord &record, std::size_t /*index*/)
        : m_part(&part), m_record(record) {}
    BoardNumber x1() const { return field(0); }
    BoardNumber y1() const { return field(1); }
    BoardNumber x2() const { return field(2); }
    BoardNumber y2() const { return field(3); }
    BoardNumber width() const { return field(4); }
    BoardNumber layerField() const { return field(5); }
    int layer() const { return field(5).toInt(); }
    // The seventh field, whose meaning is open; absent on a six-field line.
    BoardNumber seventh() const { return field(6); }
    std::size_t line() const { return m_part->boardLine(m_record.line); }
    bool fForm() const { return m_record.line.fForm(); }
    BoardNumber field(std::size_t i) const { return m_part->number(m_record.fields[i]); }

private:
    const BoardPart *m_part;
    TrackRecord m_record;
};

class ArcView {
public:
    ArcView(const BoardPart &part, const ArcRecord &record, std::size_t /*index*/)
        : m_part(&part), m_record(record) {}
    BoardNumber xCentre() const { return field(0); }
    BoardNumber yCentre() const { return field(1); }
    BoardNumber radius() const { return field(2); }
    BoardNumber quadrantField() const { return field(3); }
    // See arcquadrant: bit 0 the quarter from 0 to 90 degrees, and on.
    int quadrants() const { return field(3).toInt(0); }
    BoardNumber width() const { return field(4); }
    BoardNumber layerField() const { return field(5); }
    int layer() const { return field(5).toInt(); }
    std::size_t line() const { return m_part->boardLine(m_record.line); }
    bool fForm() const { return m_record.line.fForm(); }
    BoardNumber field(std::size_t i) const { return m_part->number(m_record.fields[i]); }

private:
    const BoardPart *m_part;
    ArcRecord m_record;
};

class StringView {
public:
    StringView(const BoardPart &part, const StringRecord &record, std::size_t /*index*/)
        : m_part(&part), m_record(record) {}
    BoardNumber x() const { return field(0); }
    BoardNumber y() const { return field(1); }
    BoardNumber height() const { return field(2); }
    BoardNumber rotationField() const { return field(3); }
    int rotation() const { return field(3).toInt(0); }
    int quarterTurns() const { return stringQuarterTurns(rotation()); }
    bool mirrored() const { return stringMirrored(rotation()); }
    BoardNumber width() const { return field(4); }
    BoardNumber layerField() const { return field(5); }
    int layer() const { return field(5).toInt(); }
    BoardText text() const { return m_part->textOf(m_record.text); }
    std::size_t line() const { return m_part->boardLine(m_record.line); }
    bool fForm() const { return m_record.line.fForm(); }
    BoardNumber field(std::size_t i) const { return m_part->number(m_record.fields[i]); }

private:
    const BoardPart *m_part;
    StringRecord m_record;
};

// Where a component's designator or comment stands.
struct TextPlacement {
    BoardNumber x, y, height, rotation, width, layer;
};

// Indices into one of the model's lists.
struct IndexRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
    bool empty() const { return begin == end; }
};

class ComponentView {
public:
    ComponentView(const BoardPart &part, const ComponentRecord &record, std::size_t index)
        : m_part(&part), m_record(record), m_index(index) {}
    BoardText designator() const { return m_record.texts[0]; }
    BoardText pattern() const { return m_record.texts[1]; }
    BoardText comment() const { return m_record.texts[2]; } // may be empty
    TextPlacement designatorPlacement() const { return placement(0); }
    TextPlacement commentPlacement() const { return placement(6); }
    BoardNumber x() const { return field(12); }
    BoardNumber y() const { return field(13); }
    // The three numbers after x and y on that line, whose meaning is open.
    BoardNumber flag(std::size_t i) const { return field(14 + i); }
    // The records from COMP up to ENDCOMP, as indices into the model's lists.
    IndexRange pads() const { return range(ComponentPart::Pads); }
    IndexRange vias() const { return range(ComponentPart::Vias); }
    IndexRange tracks() const { return range(ComponentPart::Tracks); }
    IndexRange arcs() const { return range(ComponentPart::Arcs); }
    IndexRange strings() const { return range(ComponentPart::Strings); }
    std::size_t line() const { return m_part->boardLine(m_record.line); }
    // The line of its ENDCOMP; 0 when the next COMP or the end came first.
    std::size_t endLine() const {
        if (tail())
            return m_part->tailEndLine;
        return m_record.endLine == 0 ? 0 : m_part->lineBase + m_record.endLine;
    }
    BoardNumber field(std::size_t i) const { return m_part->number(m_record.fields[i]); }

private:
    TextPlacement placement(std::size_t first) const {
        return {field(first),     field(first + 1), field(first + 2),
                field(first + 3), field(first + 4), field(first + 5)};
    }
    // The last component of its part, still open where the part ends.
    bool tail() const { return m_part->tailOpen && m_index + 1 == m_part->components.size(); }
    IndexRange range(ComponentPart part) const {
        const auto i = static_cast<std::size_t>(part);
        return {std::size_t(m_part->starts[i]) + m_record.begin[i],
                tail() ? m_part->tailEnd[i] : std::size_t(m_part->starts[i]) + m_record.end[i]};
    }
    const BoardPart *m_part;
    ComponentRecord m_record;
    std::size_t m_index; // within its part
};

// One "DESIGNATOR-PAD" line of a net.
struct NetMember {
    BoardText text;
    // The text split at its last '-'; the designator is the whole text when
    // it holds none.
    std::string_view designator() const;
    std::string_view pad() const;
};

class NetView {
public:
    NetView(const BoardPart &part, const NetRecord &record, std::size_t /*index*/)
        : m_part(&part), m_record(record) {}
    BoardText name() const { return m_part->textOf(m_record.name); }
    BoardNumber number() const { return m_part->number(m_record.number); } // the line of 1
    std::size_t memberCount() const { return m_record.memberCount; }
    NetMember member(std::size_t i) const {
        return {m_part->textOf(m_part->netMembers[m_record.memberBegin + i])};
    }
    // The lines of three numbers between "{" and "}", whose meaning is open.
    std::size_t pointCount() const { return m_record.pointCount; }
    BoardNumber pointField(std::size_t point, std::size_t i) const {
        return m_part->number(m_part->netPoints[m_record.pointBegin + point * 3 + i]);
    }
    std::size_t line() const { return m_part->boardLine(m_record.line); }

private:
    const BoardPart *m_part;
    NetRecord m_record;
};

// One list of records across the parts of the model, in board order, from
// arrays or from streams (see boardpart.h): Storage is the member of
// BoardPart that holds them.
template <typename Record, typename View, typename Storage> class RecordList {
public:
    using Member = const Storage BoardPart::*;
    static constexpr bool Streamed = std::is_same_v<Storage, RecordStream>;
    RecordList(const std::vector<BoardPart> &parts, const std::vector<std::size_t> &starts,
               Member member)
        : m_parts(&parts), m_starts(&starts), m_member(member) {}

    std::size_t size() const { return m_starts->back(); }
    bool empty() const { return size() == 0; }
    View operator[](std::size_t i) const {
        // A handful of parts at most: the last whose start is not past i.
        std::size_t part = 0;
        while ((*m_starts)[part + 1] <= i)
            ++part;
        const BoardPart &p = (*m_parts)[part];
        const std::size_t at = i - (*m_starts)[part];
        if constexpr (Streamed) {
            StreamReader reader(p.*m_member, at);
            Record record;
            while (reader.record() <= at)
                decode(reader, record);
            return View(p, record, at);
        } else {
            return View(p, (p.*m_member)[at], at);
        }
    }

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = View;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = View;
        iterator() = default;
        iterator(const RecordList *list, std::size_t part) : m_list(list), m_part(part) {
            settle();
        }
        // At record at of part, which holds it.
        iterator(const RecordList *list, std::size_t part, std::size_t at)
            : m_list(list), m_part(part), m_at(at) {
            if constexpr (Streamed) {
                m_reader.emplace((*list->m_parts)[part].*(list->m_member), at);
                while (m_reader->record() < at)
                    decode(*m_reader, m_record);
            }
            settle();
        }
        View operator*() const {
            const BoardPart &p = (*m_list->m_parts)[m_part];
            if constexpr (Streamed)
                return View(p, m_record, m_at);
            else
                return View(p, (p.*(m_list->m_member))[m_at], m_at);
        }
        iterator &operator++() {
            ++m_at;
            settle();
            return *this;
        }
        bool operator==(const iterator &other) const {
            return m_part == other.m_part && m_at == other.m_at;
        }

    private:
        // Onto the next record there is, decoded where it is streamed.
        void settle() {
            const std::vector<BoardPart> &parts = *m_list->m_parts;
            while (m_part < parts.size() && m_at == (parts[m_part].*(m_list->m_member)).size()) {
                ++m_part;
                m_at = 0;
                if constexpr (Streamed)
                    m_reader.reset();
            }
            if constexpr (Streamed) {
                if (m_part == parts.size())
                    return;
                if (!m_reader)
                    m_reader.emplace(parts[m_part].*(m_list->m_member), 0);
                decode(*m_reader, m_record);
            }
        }
        const RecordList *m_list = nullptr;
        std::size_t m_part = 0;
        std::size_t m_at = 0;
        std::optional<StreamReader> m_reader;
        Record m_record{};
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, m_parts->size()); }
    // At record i, as begin() after i steps, with no more than
    // RecordStream::MarkEvery records decoded on the way.
    iterator at(std::size_t i) const {
        if (i >= size())
            return end();
        std::size_t part = 0;
        while ((*m_starts)[part + 1] <= i)
            ++part;
        return iterator(this, part, i - (*m_starts)[part]);
    }

private:
    static void decode(StreamReader &reader, Record &record) {
        if constexpr (std::is_same_v<Record, PadRecord>)
            readPad(reader, record);
        else if constexpr (std::is_same_v<Record, TrackRecord>)
            readTrack(reader, record);
        else
            readComponent(reader, record);
    }
    const std::vector<BoardPart> *m_parts;
    const std::vector<std::size_t> *m_starts;
    Member m_member;
};

class BoardModel {
public:
    using Pads = RecordList<PadRecord, PadView, RecordStream>;
    using Vias = RecordList<ViaRecord, ViaView, std::vector<ViaRecord>>;
    using Tracks = RecordList<TrackRecord, TrackView, RecordStream>;
    using Arcs = RecordList<ArcRecord, ArcView, std::vector<ArcRecord>>;
    using Strings = RecordList<StringRecord, StringView, std::vector<StringRecord>>;
    using Components = RecordList<ComponentRecord, ComponentView, RecordStream>;
    using Nets = RecordList<NetRecord, NetView, std::vector<NetRecord>>;

    Pads pads() const { return {m_parts, m_starts[0], &BoardPart::pads}; }
    Vias vias() const { return {m_parts, m_starts[1], &BoardPart::vias}; }
    Tracks tracks() const { return {m_parts, m_starts[2], &BoardPart::tracks}; }
    Arcs arcs() const { return {m_parts, m_starts[3], &BoardPart::arcs}; }
    Strings strings() const { return {m_parts, m_starts[4], &BoardPart::strings}; }
    Components components() const { return {m_parts, m_starts[5], &BoardPart::components}; }
    Nets nets() const { return {m_parts, m_starts[6], &BoardPart::nets}; }
    // In board order.
    class Findings {
    public:
        Findings(const std::vector<BoardPart> &parts, const std::vector<std::size_t> &starts)
            : m_parts(&parts), m_starts(&starts) {}
        std::size_t size() const { return m_starts->back(); }
        bool empty() const { return size() == 0; }
        const BoardFinding &operator[](std::size_t i) const {
            std::size_t part = 0;
            while ((*m_starts)[part + 1] <= i)
                ++part;
            return (*m_parts)[part].findings[i - (*m_starts)[part]];
        }
        class iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = BoardFinding;
            using difference_type = std::ptrdiff_t;
            using pointer = const BoardFinding *;
            using reference = const BoardFinding &;
            iterator() = default;
            iterator(const std::vector<BoardPart> *parts, std::size_t part)
                : m_parts(parts), m_part(part) {
                settle();
            }
            const BoardFinding &operator*() const { return (*m_parts)[m_part].findings[m_at]; }
            iterator &operator++() {
                ++m_at;
                settle();
                return *this;
            }
            bool operator==(const iterator &other) const {
                return m_part == other.m_part && m_at == other.m_at;
            }

        private:
            void settle() {
                while (m_part < m_parts->size() && m_at == (*m_parts)[m_part].findings.size()) {
                    ++m_part;
                    m_at = 0;
                }
            }
            const std::vector<BoardPart> *m_parts = nullptr;
            std::size_t m_part = 0;
            std::size_t m_at = 0;
        };
        iterator begin() const { return iterator(m_parts, 0); }
        iterator end() const { return iterator(m_parts, m_parts->size()); }

    private:
        const std::vector<BoardPart> *m_parts;
        const std::vector<std::size_t> *m_starts;
    };
    Findings findings() const { return {m_parts, m_starts[7]}; }
    // Every x and y of every record that carries them, as the added outputs
    // have always taken it (records cut short included).
    const BoardExtent &extent() const { return m_extent; }
    const std::string &boardPath() const { return m_boardPath; }
    std::size_t endLine() const { return m_endLine; } // the line of "ENDPCB"
    // How many parts the board was read in at once (1 for one piece).
    std::size_t partCount() const { return m_parts.size(); }

    BoardModel(); // of no records
    // Building, for the reader.
    BoardModel(std::vector<BoardPart> parts, BoardExtent extent, std::string boardPath,
               std::size_t endLine);
    // A list points at the model it came from: one made before the model is
    // moved is not used after. Views stay valid, since the parts do not move.
    // Copying is not offered.
    BoardModel(BoardModel &&) = default;
    BoardModel &operator=(BoardModel &&) = default;
    BoardModel(const BoardModel &) = delete;
    BoardModel &operator=(const BoardModel &) = delete;

private:
    std::vector<BoardPart> m_parts;
    // For each list, where each part's records begin, and the total last.
    std::array<std::vector<std::size_t>, 8> m_starts;
    BoardExtent m_extent;
    std::string m_boardPath;
    std::size_t m_endLine = 0;
};

// Reads the model of the board that reader stands at the start of, nothing of
// it read yet (the header is read here). A board the conversion refuses is
// refused with the conversion's own message, at the same line: a header
// other than "PCB FILE 4", an end before "ENDPCB", an end inside a pad or via
// record, a drilled pad or via whose x or y is no number. A record the model
// cannot take is a finding and never stops the reading. boardPath names the
// board in the messages. A large board is read in parts at once, each part
// from the same file opened again by reader's path, as the conversion's scan
// reads it; the result is that of one reading, and where the parts cannot
// stand for it (a quoted text over line ends, a refusal) the board is read
// in one piece from reader. OnePiece always reads so, as a check of the parts.
// Holes keeps of the records only what the drilled holes are made from:
// pads, vias, nets and findings, with the extent of every record; tracks,
// arcs, strings and components are read as ever (the same refusals, the same
// extent) but not kept, for a caller that needs no more, in less memory.
enum class PartReading { AtOnce, OnePiece };
enum class ModelContent { Everything, Holes };
Result<BoardModel> readBoardModel(ItemReader &reader, std::string_view boardPath,
                                  PartReading reading = PartReading::AtOnce,
                                  ModelContent content = ModelContent::Everything);
// The same, opening boardPath.
Result<BoardModel> readBoardModel(const std::string &boardPath,
                                  ModelContent content = ModelContent::Everything);

} // namespace vesk
