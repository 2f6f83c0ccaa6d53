/*
 * Turns the items of an ItemReader into the records, findings and extent of one BoardPart.
 * PartReader::run takes a keyword at a time and hands over to that record's reader, which takes
 * its numbers in place where they are plain and item by item otherwise. The readers share one
 * current item, m_item, and a single step of push-back, so whatever a record doesn't want is seen
 * again by run or by the next reader. A component stays open over the records that follow it and
 * is written once it ends. readPart wraps the run, fills in the outcome and puts the findings in
 * line order.
 */
#include "board/partreader.h"

#include "files/itemvalue.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vesk {

namespace {

enum class Keyword { None, EndPcb, Pad, Via, Track, Arc, String, Comp, EndComp, NetDef };

// fForm is set from the first letter before the second is known, so it means something only when
// the result isn't None: "FX" gives None with fForm true, "FP" gives Pad with fForm true.
Keyword keywordOf(std::string_view t, bool &fForm) {
    if (t.size() == 2 && (t[0] == 'C' || t[0] == 'F')) {
        fForm = t[0] == 'F';
        switch (t[1]) {
        case 'P':
            return Keyword::Pad;
        case 'V':
            return Keyword::Via;
        case 'T':
            return Keyword::Track;
        case 'A':
            return Keyword::Arc;
        case 'S':
            return Keyword::String;
        default:
            return Keyword::None;
        }
    }
    fForm = false;
    if (t == "COMP")
        return Keyword::Comp;
    if (t == "ENDCOMP")
        return Keyword::EndComp;
    if (t == "NETDEF")
        return Keyword::NetDef;
    if (t == "ENDPCB")
        return Keyword::EndPcb;
    return Keyword::None;
}

Keyword keywordOf(const ItemView &item, bool &fForm) {
    // Seven is the length of ENDCOMP, the longest keyword, so a longer text can't match. A cut
    // text is refused because its kept beginning might spell a keyword by chance.
    if (item.kind != ItemKind::Text || item.cut || item.text.size() > 7) {
        fForm = false;
        return Keyword::None;
    }
    return keywordOf(item.text, fForm);
}

// The conversion's own keywords: wherever they stand outside a pad's or
// via's fields they begin a record, so no other record may take them.
bool isScanKeyword(Keyword k) {
    return k == Keyword::EndPcb || k == Keyword::Pad || k == Keyword::Via;
}

// True when nothing but blanks stands between the end of a field read in
// place from the reader's window and its line end. The window ends with a
// line end, or a sentinel line end follows it, so the look stays inside.
bool lineEndsAfter(std::string_view field) {
    const char *p = field.data() + field.size();
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '\r' || *p == '\n';
}

// Widens the caller's extent in place. The first point replaces the whole extent, so the
// coordinates it held while empty are not compared: a first point of (100, 200) gives 100 for both
// x limits and 200 for both y limits.
class ExtentBuilder {
public:
    explicit ExtentBuilder(BoardExtent &extent) : m_extent(extent) {}
    void add(double x, double y) {
        if (m_extent.empty) {
            m_extent = {x, y, x, y, false};
            return;
        }
        m_extent.minX = std::min(m_extent.minX, x);
        m_extent.minY = std::min(m_extent.minY, y);
        m_extent.maxX = std::max(m_extent.maxX, x);
        m_extent.maxY = std::max(m_extent.maxY, y);
    }

private:
    BoardExtent &m_extent;
};

// Numbers of a record read one after another: how many, and whether the
// line of the last one goes on.
struct NumberRun {
    std::size_t taken = 0;
    // Only the in-place route sets this. When numbers are read item by item it stays false even if
    // the line is over, and the line of the next item has to be compared with lastLine instead.
    bool lineEnded = false;   // nothing but the line end after the last
    std::size_t lastLine = 0; // of the last, when its line goes on
};

class PartReader {
public:
    PartReader(ItemReader &reader, BoardPart &part, PartOutcome &outcome, bool startsAtCut,
               std::atomic<bool> *abandon, ModelContent content)
        : m_r(reader), m_part(part), m_out(outcome), m_extent(outcome.extent), m_abandon(abandon),
          m_open(startsAtCut ? Open::Inherited : Open::None),
          m_keepAll(content == ModelContent::Everything) {}

    void run();

private:
    // Inherited means that a component begun before this part may still be open, Here that its
    // COMP was read in this part. The state leaves Inherited at the first COMP or ENDCOMP and
    // doesn't come back to it, so the outcome's first event is set once at most.
    enum class Open { None, Inherited, Here };

    // Gives the pushed-back item again if there is one, otherwise reads on. The limits are one
    // byte above what the model keeps, so that boundedText, textOfItem and codeOfItem can tell an
    // overlong item from one that just fits.
    bool next() {
        if (m_pending) {
            m_pending = false;
            return true;
        }
        return m_r.nextItem(m_item, KeptTextBytes + 1, KeptNumberBytes + 1);
    }
    // There is room for one item only, the one still in m_item. While it waits, the reader already
    // stands behind it, so code that reads from m_r directly must test m_pending first or it would
    // skip the item.
    void pushBack() { m_pending = true; }
    // A code with its lowest bit clear carries the whole number itself in the bits above: code 50
    // gives 25. An odd code refers to a number stored as text and is looked up in the part. Absent
    // numbers must be sorted out by the caller.
    double mil(NumberCode code) const {
        return (code & 1) == 0 ? static_cast<std::int32_t>(code) >> 1 : m_part.number(code).mil();
    }
    void addPlace(NumberCode x, NumberCode y) { m_extent.add(mil(x), mil(y)); }

    // The line is limited to Largest before the form flag is joined to it in the same word, so a
    // very high line number can't disturb the flag.
    RecordLine recordLine(std::size_t line, bool fForm) const {
        const auto value =
            static_cast<std::uint32_t>(std::min<std::size_t>(line, RecordLine::Largest));
        return {value | (fForm ? RecordLine::FForm : 0)};
    }
    // The sizes of the record lists at this moment. A component keeps one such set from its start
    // and one from its end, and its records lie between them: with 10 pads at the start and 14 at
    // the end it owns pads 10 to 13.
    RecordCounts counts() const {
        return {static_cast<std::uint32_t>(m_part.pads.size()),
                static_cast<std::uint32_t>(m_part.vias.size()),
                static_cast<std::uint32_t>(m_part.tracks.size()),
                static_cast<std::uint32_t>(m_part.arcs.size()),
                static_cast<std::uint32_t>(m_part.strings.size())};
    }

    // The record's texts or numbers that were longer than the model keeps.
    void noteCuts(RecordKind kind, bool fForm, std::size_t line, bool textCut) {
        // Gives one finding for texts and one for numbers, however many of the record's fields
        // were cut. Clearing m_numberCut here keeps the next record from being blamed for this
        // one.
        if (textCut)
            finding(BoardFindingKind::TextCut, kind, fForm, line);
        if (m_numberCut)
            finding(BoardFindingKind::NumberCut, kind, fForm, line);
        m_numberCut = false;
    }
    // The field counts from 1, and 0 stands for the record as a whole. What count means depends on
    // the kind: surplus numbers for ExtraFields, for RecordCut how far the record was read.
    void finding(BoardFindingKind kind, RecordKind record, bool fForm, std::size_t line,
                 std::size_t field = 0, std::size_t count = 0, std::string text = {}) {
        m_part.findings.push_back({kind, record, fForm, static_cast<std::uint32_t>(field), line,
                                   static_cast<std::uint32_t>(count), std::move(text)});
    }

    NumberCode wideCode(std::string_view plain, bool cut) {
        const bool kept = plain.size() <= KeptNumberBytes;
        const std::string_view stored = kept ? plain : plain.substr(0, KeptNumberBytes);
        // The entry takes the arena's present size as the offset of its text, so it has to be made
        // before the text is appended. The code returned is made from the entry's index in
        // wideNumbers.
        m_part.wideNumbers.push_back(
            {m_part.arena.size(), static_cast<std::uint32_t>(stored.size()), cut || !kept});
        m_part.arena.append(stored);
        m_numberCut = m_numberCut || cut || !kept;
        return wideNumberCode(static_cast<std::uint32_t>(m_part.wideNumbers.size() - 1));
    }
    // A number in its plain form.
    NumberCode codeOfPlain(std::string_view plain, bool cut) {
        // Ten characters can't overflow the 64-bit sum, so the range is checked once, after the
        // loop. "-250" becomes a whole number code; "12.5" stops at the point and goes to
        // wideCode, as does a whole number outside NumberCodeMin to NumberCodeMax.
        if (!cut && !plain.empty() && plain.size() <= 10) {
            const bool negative = plain[0] == '-';
            std::int64_t value = 0;
            std::size_t i = negative ? 1 : 0;
            for (; i < plain.size(); ++i) {
                // The cast to an unsigned byte lets one comparison reject characters on both sides
                // of the digits: '.' is 2 below '0' and becomes 254.
                const auto digit = static_cast<unsigned char>(plain[i] - '0');
                if (digit > 9)
                    break;
                value = value * 10 + digit;
            }
            if (i == plain.size()) {
                value = negative ? -value : value;
                if (value >= NumberCodeMin && value <= NumberCodeMax)
                    return wholeNumberCode(static_cast<std::int32_t>(value));
            }
        }
        return wideCode(plain, cut);
    }
    // Digits read in place in their plain form, as nextPlainNumbers gives them.
    // Up to eight digits at once, from the bits of one load: the reader's
    // window has readable bytes after every item.
    static std::uint32_t digitsValue(std::string_view digits) {
        // Needs one to eight digits and a little-endian load, which puts the first digit in the
        // lowest byte. Eight bytes are read however short the field is; what follows the field
        // lands in the high bytes and is shifted out below.
        std::uint64_t x = 0;
        std::memcpy(&x, digits.data(), 8);
        // Turns the characters into digit values. Bytes behind the field may borrow here, but a
        // borrow only moves upwards, into bytes that are dropped too, so the digits below are not
        // touched.
        x -= 0x3030303030303030;
        x <<= 8 * (8 - digits.size()); // leading zeros in the low bytes
        // Each step joins neighbours into lanes twice as wide, the earlier one weighted. For
        // "1234", shifted up behind four zeros, the pairs become 0, 0, 12, 34, the next step gives
        // 0 and 1234, and the last gives 0 * 10000 + 1234.
        x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FF;
        x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFF;
        x = (x * 10000 + (x >> 32)) & 0xFFFFFFFF;
        return static_cast<std::uint32_t>(x);
    }
    NumberCode codeOfDigits(std::string_view digits) {
        // Eight digits come to 99999999 at most and are coded without the range test; longer
        // fields take the checked way through codeOfPlain.
        if (digits.size() <= 8)
            return wholeNumberCode(static_cast<std::int32_t>(digitsValue(digits)));
        return codeOfPlain(digits, false);
    }
    // The number item just read.
    NumberCode codeOfItem() {
        std::string_view plain = m_item.text;
        if (!m_item.plain) {
            // The first resize gives normalizeNumber one byte more than the text has, the second
            // trims the buffer to the length it returns. plain then looks into m_scratch, which is
            // overwritten by the next such number; wideCode copies what it keeps.
            m_scratch.resize(m_item.text.size() + 1);
            m_scratch.resize(normalizeNumber(m_item.text, m_scratch.data()));
            plain = m_scratch;
        }
        return codeOfPlain(plain, m_item.cut || plain.size() > KeptNumberBytes);
    }
    // The item just read as a text of a record (a number as written), as it
    // stands in the reader: valid until the next read.
    BoardText boundedText(bool &cut) const {
        // A text of exactly KeptTextBytes is not cut. The caller's flag is only ever raised here,
        // so one flag can gather the cuts of several texts of a record.
        const bool isCut = m_item.cut || m_item.text.size() > KeptTextBytes;
        cut = cut || isCut;
        return {m_item.text.substr(0, KeptTextBytes), isCut};
    }
    // The same, kept in the part's arena.
    TextRef textOfItem(bool &cut) {
        const std::string_view text = m_item.text;
        // An arena past what its offsets reach keeps no more texts: each
        // further one is empty and cut.
        const bool full = m_part.arena.size() > UINT32_MAX - KeptTextBytes;
        const bool isCut = m_item.cut || text.size() > KeptTextBytes || (full && !text.empty());
        const std::string_view stored = full ? std::string_view() : text.substr(0, KeptTextBytes);
        // The reference takes its offset from the arena's size and must therefore be made before
        // the append below. With a full arena it points at offset 0 with length 0.
        TextRef ref{static_cast<std::uint32_t>(full ? 0 : m_part.arena.size()),
                    static_cast<std::uint16_t>(stored.size()), isCut};
        m_part.arena.append(stored);
        cut = cut || isCut;
        return ref;
    }

    template <std::size_t N> NumberRun readNumbers(NumberCode *codes);
    std::size_t passExtraNumbers(const NumberRun &run);
    bool onLaterLine(const NumberRun &run) const {
        return run.lineEnded || m_item.line > run.lastLine;
    }

    bool readPad(bool fForm, std::size_t line);
    bool readVia(bool fForm, std::size_t line);
    void readTrack(bool fForm, std::size_t line);
    template <typename Record>
    void readPlaced(Record &record, std::vector<Record> &list, RecordKind kind, bool fForm,
                    std::size_t line);
    void readComponent(std::size_t line);
    void endComponent(std::size_t line);
    void closeOpenComponent(std::size_t endLine);
    void readNet(std::size_t line);
    void passOver(ItemView first);
    bool stopAsked();

    ItemReader &m_r;
    BoardPart &m_part;
    PartOutcome &m_out;
    ExtentBuilder m_extent;
    // May be null, in which case reading can't be called off.
    std::atomic<bool> *m_abandon;
    Open m_open;
    bool m_keepAll;              // else only what the holes are made from
    ComponentRecord m_component; // the open one, written once it ends
    // Copies of the open component's texts. The reader's own text lasts only until the next read,
    // while the component is written after the records inside it have been read.
    std::array<std::string, 3> m_componentTexts;
    // The last item read, or the one pushed back while m_pending is set. Its text lies in the
    // reader and goes stale with the next read.
    ItemView m_item;
    bool m_pending = false;
    std::string m_scratch;
    bool m_numberCut = false;                // a number of the record being read was cut
    std::array<std::string_view, 8> m_views; // of the numbers read in place
};

// Reads up to N numbers into codes and tells how many there were. The in-place route delivers the
// full N or is not used; the loop then goes item by item and stops at the first item that isn't a
// number, an empty one included, which is left for the caller. Codes past run.taken are not
// written.
template <std::size_t N> NumberRun PartReader::readNumbers(NumberCode *codes) {
    NumberRun run;
    std::string_view *const fields = m_views.data(); // reused: no clearing per record
    if (!m_pending && m_r.nextPlainNumbers<N>(fields)) {
        for (std::size_t i = 0; i < N; ++i)
            codes[i] = codeOfDigits(fields[i]);
        run.taken = N;
        run.lineEnded = lineEndsAfter(fields[N - 1]);
        run.lastLine = m_r.line();
        return run;
    }
    while (run.taken < N) {
        if (!next())
            return run;
        if (m_item.kind != ItemKind::Number) {
            pushBack();
            return run;
        }
        codes[run.taken++] = codeOfItem();
        run.lastLine = m_item.line;
    }
    return run;
}

// Numbers that go on past a record's last field, on its line.
std::size_t PartReader::passExtraNumbers(const NumberRun &run) {
    // The surplus numbers are dropped and only counted, so that they aren't taken for stray items:
    // an arc with eight numbers on its line gives 2. The first item that is no number or stands on
    // another line is pushed back.
    std::size_t extra = 0;
    if (run.lineEnded)
        return 0;
    while (next()) {
        if (m_item.kind != ItemKind::Number || m_item.line != run.lastLine) {
            pushBack();
            break;
        }
        ++extra;
    }
    return extra;
}

// Besides asking whether to stop, this raises the flag itself once the reader has met a quote
// running over lines, so whoever shares the flag stops as well. Relaxed order is enough because
// only the flag's own value matters here.
bool PartReader::stopAsked() {
    if (m_abandon == nullptr)
        return false;
    if (m_r.quoteOverLines())
        m_abandon->store(true, std::memory_order_relaxed);
    return m_abandon->load(std::memory_order_relaxed);
}

// A pad: x, y, x size, y size, shape, hole, plane, layer, items of any kind
// wherever the lines break, as the conversion reads them; then its name on
// the line after.
bool PartReader::readPad(bool fForm, std::size_t line) {
    // Returns false when the scan must end, with the reason already in m_out.scan. There are two
    // ways through: eight short plain numbers go to the stream as values, anything else is first
    // collected as codes in record.
    PadRecord record{};
    record.line = recordLine(line, fForm);
    std::string_view *const fields = m_views.data();
    bool lineEnded = false;
    std::size_t layerLine = 0;
    bool cut = false;
    const bool fast = !m_pending && m_r.nextPlainNumbers<8>(fields);
    // Eight numbers of eight digits at most go straight into the stream.
    bool direct = fast;
    std::array<std::uint32_t, 8> values;
    if (fast) {
        for (std::size_t i = 0; i < 8; ++i) {
            // Once one field has more than eight digits, direct stays false and the remaining
            // values are set to 0 unused. All eight fields are then coded again from their text,
            // so the two ways aren't mixed within a pad.
            direct = direct && fields[i].size() <= 8;
            values[i] = direct ? digitsValue(fields[i]) : 0;
        }
        if (!direct) {
            for (std::size_t i = 0; i < 8; ++i)
                record.fields[i] = codeOfDigits(fields[i]);
        }
        lineEnded = lineEndsAfter(fields[7]);
    } else {
        // One bit for each field that was no number: bit 0 for x, bit 1 for y. What stood in x and
        // y is held back, since the layer, read last, decides whether it ends the scan or is only
        // a finding.
        std::size_t notNumbers = 0;
        std::array<std::size_t, 8> badLines{};
        std::array<std::string, 2> badItems;
        for (std::size_t i = 0; i < 8; ++i) {
            if (!next()) {
                m_out.scan.end = ScanOutcome::End::InsideRecord;
                m_out.scan.record = fForm ? "FP" : "CP";
                m_out.scan.recordLine = line;
                return false;
            }
            if (m_item.kind == ItemKind::Number) {
                record.fields[i] = codeOfItem();
            } else if (i == 7 && m_item.kind == ItemKind::Text && !m_item.cut &&
                       m_item.text == "13") {
                // A layer given as the text 13 instead of a number is accepted as the multi-layer.
                record.fields[i] = wholeNumberCode(boardlayer::MultiLayer);
            } else {
                record.fields[i] = AbsentNumber;
                notNumbers |= std::size_t(1) << i;
                badLines[i] = m_item.line;
                if (i < 2)
                    badItems[i] = describe(m_item);
                else
                    finding(BoardFindingKind::FieldNotNumber, RecordKind::Pad, fForm, line, i + 1,
                            0, describe(m_item));
            }
            layerLine = m_item.line;
        }
        // A pad on the multi-layer can't do without its place, so the scan ends with an error
        // there, naming x first if both are bad. On another layer the pad is kept with the field
        // absent and a finding is made. If only y is bad, notNumbers & 3 is 2 and bad is 1.
        if ((notNumbers & 3) != 0) {
            const std::size_t bad = (notNumbers & 1) != 0 ? 0 : 1;
            if (record.fields[7] == wholeNumberCode(boardlayer::MultiLayer)) {
                m_out.scan.end = ScanOutcome::End::NotANumber;
                m_out.scan.record = fForm ? "FP" : "CP";
                m_out.scan.recordLine = line;
                m_out.scan.errorLine = badLines[bad];
                m_out.scan.coordinate = bad == 0 ? "x" : "y";
                m_out.scan.found = badItems[bad];
                return false;
            }
            for (std::size_t i = 0; i < 2; ++i) {
                if ((notNumbers >> i & 1) != 0)
                    finding(BoardFindingKind::FieldNotNumber, RecordKind::Pad, fForm, line, i + 1,
                            0, badItems[i]);
            }
        }
    }
    // A pad with either coordinate absent leaves the extent alone.
    if (direct)
        m_extent.add(values[0], values[1]);
    else if (record.fields[0] != AbsentNumber && record.fields[1] != AbsentNumber)
        addPlace(record.fields[0], record.fields[1]);
    // The pad's name stands on the line after it, and is no keyword.
    if (next()) {
        bool nameForm = false;
        // The in-place route has no item for the layer and goes by whether its line ended;
        // otherwise the lines of the two items are compared.
        const bool later = fast ? lineEnded : m_item.line > layerLine;
        const Keyword keyword =
            m_item.kind == ItemKind::Empty ? Keyword::None : keywordOf(m_item, nameForm);
        if (later && m_item.kind != ItemKind::Empty && keyword == Keyword::None) {
            record.name = boundedText(cut);
        } else {
            // The pad has no name because a component end or a net follows at once. The record
            // remembers which, and the push-back lets run read that keyword as a record of its
            // own.
            if (later && keyword == Keyword::EndComp)
                record.keywordAfter = 1;
            else if (later && keyword == Keyword::NetDef)
                record.keywordAfter = 2;
            pushBack();
        }
    }
    noteCuts(RecordKind::Pad, fForm, line, cut);
    // The name still points into the reader, so the pad has to be written before another item is
    // read.
    if (!direct) {
        writePad(m_part.pads, record);
        return true;
    }
    RecordStream &stream = m_part.pads;
    // The order is fixed: begin with the line and flags, then the eight numbers, then the name.
    // keywordAfter shares the flag word with the form flag.
    stream.begin(record.line.line(), (fForm ? RecordStream::FFormFlag : 0) | record.keywordAfter);
    for (const std::uint32_t value : values)
        stream.putUnsigned(value);
    stream.putText(record.name.text, record.name.cut);
    return true;
}

// A via: x and y, then on the same line its diameter and hole, or neither.
bool PartReader::readVia(bool fForm, std::size_t line) {
    ViaRecord record{};
    // Absent is the starting value of all four, so a bad coordinate and a missing diameter or hole
    // show up without further flags.
    record.fields = {AbsentNumber, AbsentNumber, AbsentNumber, AbsentNumber};
    record.line = recordLine(line, fForm);
    // Pads and vias are kept in separate lists; this count preserves where the via stood among the
    // pads.
    record.padsBefore = static_cast<std::uint32_t>(m_part.pads.size());
    std::string_view *const fields = m_views.data();
    bool cut = false;
    std::size_t yLine = 0;
    bool lineGoesOn = true;
    if (!m_pending && m_r.nextPlainNumbers<2>(fields)) {
        record.fields[0] = codeOfDigits(fields[0]);
        record.fields[1] = codeOfDigits(fields[1]);
        lineGoesOn = !lineEndsAfter(fields[1]);
        yLine = m_r.line();
    } else {
        std::array<std::string, 2> badItems;
        std::array<std::size_t, 2> badLines{};
        for (std::size_t i = 0; i < 2; ++i) {
            if (!next()) {
                m_out.scan.end = ScanOutcome::End::InsideRecord;
                m_out.scan.record = fForm ? "FV" : "CV";
                m_out.scan.recordLine = line;
                return false;
            }
            if (m_item.kind == ItemKind::Number) {
                record.fields[i] = codeOfItem();
            } else {
                badItems[i] = describe(m_item);
                badLines[i] = m_item.line;
            }
            yLine = m_item.line;
        }
        // Both coordinates are read before either is judged, so a file that ends after a bad x is
        // reported as ending inside the record. Unlike a pad, a via with a bad coordinate ends the
        // scan whatever else it holds.
        if (record.fields[0] == AbsentNumber || record.fields[1] == AbsentNumber) {
            const std::size_t bad = record.fields[0] == AbsentNumber ? 0 : 1;
            m_out.scan.end = ScanOutcome::End::NotANumber;
            m_out.scan.record = fForm ? "FV" : "CV";
            m_out.scan.recordLine = line;
            m_out.scan.errorLine = badLines[bad];
            m_out.scan.coordinate = bad == 0 ? "x" : "y";
            m_out.scan.found = badItems[bad];
            return false;
        }
    }
    addPlace(record.fields[0], record.fields[1]);
    for (std::size_t i = 2; i < 4 && lineGoesOn; ++i) {
        if (!next())
            break;
        // A number on a later line isn't this via's. With a single number after y the diameter is
        // set and the hole stays absent.
        if (m_item.kind != ItemKind::Number || m_item.line != yLine) {
            pushBack();
            break;
        }
        record.fields[i] = codeOfItem();
    }
    noteCuts(RecordKind::Via, fForm, line, cut);
    m_part.vias.push_back(record);
    return true;
}

// A track: six numbers, and a seventh when its line holds one.
void PartReader::readTrack(bool fForm, std::size_t line) {
    TrackRecord record{};
    record.line = recordLine(line, fForm);
    bool cut = false;
    // Most tracks have seven plain numbers on their line: read at once, and
    // written straight to the stream when each has eight digits at most.
    std::string_view *const seven = m_views.data();
    if (!m_pending && m_r.nextPlainNumbers<7>(seven)) {
        const char *const sixthEnd = seven[5].data() + seven[5].size();
        const bool lineEnded = lineEndsAfter(seven[6]);
        // The seven numbers may have been gathered across line breaks. A line end between the
        // sixth and the seventh shows that the track has six fields and the seventh number is not
        // its own.
        const bool six = std::find_if(sixthEnd, seven[6].data(), [](char c) {
                             return c == '\r' || c == '\n';
                         }) != seven[6].data();
        std::array<std::uint32_t, 7> values;
        bool short8 = true;
        for (std::size_t i = 0; i < 7; ++i) {
            // As with pads, one field of more than eight digits sends the whole track through the
            // codes.
            short8 = short8 && seven[i].size() <= 8;
            values[i] = short8 ? digitsValue(seven[i]) : 0;
        }
        // The extent takes in both ends even when the track itself isn't kept.
        if (short8) {
            m_extent.add(values[0], values[1]);
            m_extent.add(values[2], values[3]);
        }
        if (short8 && m_keepAll) {
            RecordStream &stream = m_part.tracks;
            // The second end as its distance from the first: tracks are short.
            stream.begin(recordLine(line, fForm).line(),
                         (fForm ? RecordStream::FFormFlag : 0) | RecordStream::TrackEndsApart);
            stream.putUnsigned(values[0]);
            stream.putUnsigned(values[1]);
            // Widened before subtracting, since the unsigned values would wrap when the second end
            // is smaller: from 1000 to 900 must give -100.
            stream.putSigned(std::int64_t(values[2]) - values[0]);
            stream.putSigned(std::int64_t(values[3]) - values[1]);
            stream.putUnsigned(values[4]);
            stream.putUnsigned(values[5]);
            if (six)
                stream.putNumber(AbsentNumber);
            else
                stream.putUnsigned(values[6]);
        } else if (!short8) {
            for (std::size_t i = 0; i < 7; ++i)
                record.fields[i] = codeOfDigits(seven[i]);
            if (six)
                record.fields[6] = AbsentNumber;
            addPlace(record.fields[0], record.fields[1]);
            addPlace(record.fields[2], record.fields[3]);
            noteCuts(RecordKind::Track, fForm, line, cut);
            if (m_keepAll)
                writeTrack(m_part.tracks, record);
        }
        if (six) {
            // A six-field track, and a number on a later line: no record's.
            ItemView stray;
            // The seventh number has already been taken from the reader and can't be pushed back,
            // so an item is made up for it and passed over together with what follows it.
            stray.kind = ItemKind::Number;
            stray.text = seven[6];
            // After a field that ends its line the reader's count already stands on the next one,
            // hence the step back.
            stray.line = lineEnded ? m_r.line() - 1 : m_r.line();
            passOver(stray);
            return;
        }
        if (!lineEnded) {
            const NumberRun run{7, false, m_r.line()};
            if (const std::size_t extra = passExtraNumbers(run); extra > 0)
                finding(BoardFindingKind::ExtraFields, RecordKind::Track, fForm, line, 0, extra);
        }
        return;
    }
    NumberRun run = readNumbers<6>(record.fields.data());
    record.fields[6] = AbsentNumber;
    // The ends that could be read widen the extent even if the track turns out to be cut short and
    // is not stored.
    if (run.taken >= 2)
        addPlace(record.fields[0], record.fields[1]);
    if (run.taken >= 4)
        addPlace(record.fields[2], record.fields[3]);
    if (run.taken < 6) {
        finding(BoardFindingKind::RecordCut, RecordKind::Track, fForm, line, 0, run.taken);
        return;
    }
    // After an ended line the next item can't be a seventh field, so it is left unread. Otherwise
    // it counts only if it is a number on the sixth's line.
    if (!run.lineEnded && next()) {
        if (m_item.kind == ItemKind::Number && m_item.line == run.lastLine) {
            record.fields[6] = codeOfItem();
            if (const std::size_t extra = passExtraNumbers(run); extra > 0)
                finding(BoardFindingKind::ExtraFields, RecordKind::Track, fForm, line, 0, extra);
        } else {
            pushBack();
        }
    }
    noteCuts(RecordKind::Track, fForm, line, cut);
    if (m_keepAll)
        writeTrack(m_part.tracks, record);
}

// An arc or a string: six numbers with x and y first; a string's text on the
// line after.
template <typename Record>
void PartReader::readPlaced(Record &record, std::vector<Record> &list, RecordKind kind, bool fForm,
                            std::size_t line) {
    record.line = recordLine(line, fForm);
    bool cut = false;
    const NumberRun run = readNumbers<6>(record.fields.data());
    if (run.taken >= 2)
        addPlace(record.fields[0], record.fields[1]);
    // An incomplete record is reported with the count of numbers it had and is not stored, though
    // its place has already widened the extent.
    if (run.taken < 6) {
        finding(BoardFindingKind::RecordCut, kind, fForm, line, 0, run.taken);
        return;
    }
    // Has to come before the text is looked for: a surplus number would otherwise be the next
    // item, stand on the same line and make the text seem missing.
    if (const std::size_t extra = passExtraNumbers(run); extra > 0)
        finding(BoardFindingKind::ExtraFields, kind, fForm, line, 0, extra);
    if constexpr (std::is_same_v<Record, StringRecord>) {
        bool textForm = false;
        // The text must stand on a later line, be non-empty and be no keyword. If not, the item
        // goes back and the string is still kept, with a finding and an empty text.
        const bool got = next();
        if (got && onLaterLine(run) && m_item.kind != ItemKind::Empty &&
            keywordOf(m_item, textForm) == Keyword::None) {
            record.text = textOfItem(cut);
        } else {
            if (got)
                pushBack();
            finding(BoardFindingKind::TextMissing, kind, fForm, line);
        }
    }
    noteCuts(kind, fForm, line, cut);
    if (m_keepAll)
        list.push_back(record);
}

// Completes the open component with the present counts and writes it. An endLine of 0 says that no
// ENDCOMP was read for it. The texts are attached only here, from the copies kept since COMP.
void PartReader::closeOpenComponent(std::size_t endLine) {
    m_component.end = counts();
    m_component.endLine =
        static_cast<std::uint32_t>(std::min<std::size_t>(endLine, RecordLine::Largest));
    for (std::size_t i = 0; i < 3; ++i)
        m_component.texts[i].text = m_componentTexts[i];
    if (m_keepAll)
        writeComponent(m_part.components, m_component);
    m_open = Open::None;
}

// COMP, the designator, the pattern and the comment (items of any kind but
// the conversion's keywords), the two text placements and the line of five.
void PartReader::readComponent(std::size_t line) {
    // The inherited component has no record here to close. The outcome says that it was followed
    // by a new COMP, on which line, and how many records of this part came before.
    if (m_open == Open::Inherited) {
        m_out.firstEvent = PartOutcome::Event::Begin;
        m_out.firstEventLine = line;
        m_out.firstEventCounts = counts();
    } else if (m_open == Open::Here) {
        finding(BoardFindingKind::ComponentNotClosed, RecordKind::Component, false,
                m_component.line.line());
        // Must come before m_component is reset below, as the old and the new component use the
        // same storage.
        closeOpenComponent(0);
    }
    m_component = ComponentRecord{};
    ComponentRecord &record = m_component;
    record.line = recordLine(line, false);
    record.fields.fill(AbsentNumber);
    bool cut = false;
    std::size_t taken = 0;
    bool ended = false;
    for (std::size_t i = 0; i < 3; ++i) {
        bool form = false;
        if (!next()) {
            ended = true;
            break;
        }
        // Only the scan keywords end the texts. Others are taken as they stand, so a component may
        // have a comment that reads COMP or NETDEF.
        if (isScanKeyword(keywordOf(m_item, form))) {
            pushBack();
            ended = true;
            break;
        }
        // An empty item counts as one of the three texts, which keeps the ones after it in their
        // places.
        if (m_item.kind != ItemKind::Empty) {
            const BoardText text = boundedText(cut);
            m_componentTexts[i].assign(text.text);
            record.texts[i].cut = text.cut;
        } else {
            m_componentTexts[i].clear();
        }
        ++taken;
    }
    NumberRun run;
    if (!ended) {
        // Numbers on the two text placements and on the last line, 17 in all. The first run that
        // comes up short ends the reading.
        static constexpr std::array<std::size_t, 3> Lines{6, 6, 5};
        std::size_t at = 0;
        for (const std::size_t count : Lines) {
            run = count == 6 ? readNumbers<6>(record.fields.data() + at)
                             : readNumbers<5>(record.fields.data() + at);
            at += run.taken;
            if (run.taken < count)
                break;
        }
        // Each of the three lines starts with a place, which counts once both its numbers are
        // there: with 7 numbers read only the first does, as the second needs 8.
        for (const std::size_t x : {0, 6, 12}) {
            if (x + 2 <= at)
                addPlace(record.fields[x], record.fields[x + 1]);
        }
        taken += at;
        if (at == 17) {
            if (const std::size_t extra = passExtraNumbers(run); extra > 0)
                finding(BoardFindingKind::ExtraFields, RecordKind::Component, false, line, 0,
                        extra);
        }
    }
    // Three texts and 17 numbers make 20. A component cut short is opened all the same, so that
    // its records and its ENDCOMP still find it.
    if (taken < 20)
        finding(BoardFindingKind::RecordCut, RecordKind::Component, false, line, 0, taken);
    noteCuts(RecordKind::Component, false, line, cut);
    record.begin = counts();
    m_open = Open::Here;
}

void PartReader::endComponent(std::size_t line) {
    // The inherited component's end is only noted for the joining of the parts. The state then
    // becomes None, so a second ENDCOMP without a COMP is a finding.
    if (m_open == Open::Inherited) {
        m_out.firstEvent = PartOutcome::Event::End;
        m_out.firstEventLine = line;
        m_out.firstEventCounts = counts();
        m_open = Open::None;
    } else if (m_open == Open::None) {
        finding(BoardFindingKind::EndWithoutComponent, RecordKind::ComponentEnd, false, line);
    } else {
        closeOpenComponent(line);
    }
}

// NETDEF, the net's name, a number, "(", a "DESIGNATOR-PAD" a line, ")",
// then "{", numbers three a line, "}". Any keyword ends it: what the drill
// reading takes for a record is one here too.
void PartReader::readNet(std::size_t line) {
    // Walks through the net one step per item, and stores the net however the walk ends. Members
    // and points go to lists shared by the nets of the part; the record holds where its own
    // stretch begins and how long it is.
    NetRecord record{};
    record.line = recordLine(line, false);
    record.memberBegin = static_cast<std::uint32_t>(m_part.netMembers.size());
    record.pointBegin = static_cast<std::uint32_t>(m_part.netPoints.size());
    bool cut = false;
    enum class Step { Name, Number, Open, Members, Points, Done } step = Step::Name;
    bool inPoints = false;
    std::size_t points = 0;
    // Reports the item that doesn't fit and pushes it back, so that run can judge it as the start
    // of something else.
    const auto outOfShape = [&] {
        finding(BoardFindingKind::NetUnreadable, RecordKind::Net, false, line, 0, 0,
                m_item.kind == ItemKind::Empty ? std::string("the line end") : describe(m_item));
        pushBack();
    };
    while (step != Step::Done) {
        if (!next()) {
            // A net may end right after its ")", since the block of points is optional. Elsewhere
            // the end is a cut, and the count is the step reached: 0 for the name, 3 among the
            // members, 4 inside the points.
            if (step != Step::Points || inPoints)
                finding(BoardFindingKind::RecordCut, RecordKind::Net, false, line, 0,
                        static_cast<std::size_t>(step));
            break;
        }
        bool form = false;
        const Keyword keyword = keywordOf(m_item, form);
        // Tested before the step is looked at, so a keyword isn't taken for a name or a member. It
        // goes back for run to read as a record.
        if (keyword != Keyword::None) {
            pushBack();
            if (step != Step::Points || inPoints)
                finding(BoardFindingKind::RecordCut, RecordKind::Net, false, line, 0,
                        static_cast<std::size_t>(step));
            break;
        }
        const bool isText = m_item.kind == ItemKind::Text && !m_item.cut;
        switch (step) {
        case Step::Name:
            // An empty item leaves the net without a name but still uses up the step, so the
            // number is expected next.
            if (m_item.kind != ItemKind::Empty)
                record.name = textOfItem(cut);
            step = Step::Number;
            break;
        case Step::Number:
            if (m_item.kind != ItemKind::Number) {
                outOfShape();
                step = Step::Done;
                break;
            }
            record.number = codeOfItem();
            step = Step::Open;
            break;
        case Step::Open:
            if (!isText || m_item.text != "(") {
                outOfShape();
                step = Step::Done;
                break;
            }
            step = Step::Members;
            break;
        case Step::Members:
            if (isText && m_item.text == ")") {
                step = Step::Points;
            } else if (m_item.kind != ItemKind::Empty) {
                m_part.netMembers.push_back(textOfItem(cut));
                ++record.memberCount;
            }
            break;
        case Step::Points:
            if (!inPoints) {
                if (!isText || m_item.text != "{") {
                    pushBack(); // a net without its block of points
                    step = Step::Done;
                    break;
                }
                inPoints = true;
            } else if (isText && m_item.text == "}") {
                step = Step::Done;
            } else if (m_item.kind == ItemKind::Number) {
                m_part.netPoints.push_back(codeOfItem());
                ++points;
            } else if (m_item.kind != ItemKind::Empty) {
                outOfShape();
                step = Step::Done;
            }
            break;
        case Step::Done:
            break;
        }
    }
    // Whole points only: a last one cut short is dropped.
    m_part.netPoints.resize(record.pointBegin + points / 3 * 3);
    record.pointCount = static_cast<std::uint32_t>(points / 3);
    if (points % 3 != 0)
        finding(BoardFindingKind::NetUnreadable, RecordKind::Net, false, line, 0, 0,
                "a point of fewer than three numbers");
    noteCuts(RecordKind::Net, false, line, cut);
    m_part.nets.push_back(record);
}

// What belongs to no record the model knows: an unknown keyword and what
// follows it, or numbers, up to the next keyword (for numbers, the next text).
void PartReader::passOver(const ItemView first) {
    // Decides where to stop. After an unknown keyword further texts may be its fields, so only a
    // known keyword ends it; after numbers the first text does, as it may be an unknown keyword
    // that deserves its own finding.
    const bool unknown = first.kind == ItemKind::Text;
    if (unknown)
        finding(BoardFindingKind::UnknownRecord, RecordKind::Other, false, first.line, 0, 0,
                describe(first));
    else
        finding(BoardFindingKind::StrayItems, RecordKind::Other, false, first.line);
    while (next()) {
        bool form = false;
        if (m_item.kind == ItemKind::Text &&
            (!unknown || keywordOf(m_item, form) != Keyword::None)) {
            pushBack();
            return;
        }
    }
}

// Reads records until the file ends, ENDPCB is met, a pad or via fails or a stop is asked for, and
// sets m_out.scan.end in each case before returning.
void PartReader::run() {
    for (;;) {
        // Taken before the read below, which moves the reader past the keyword's line.
        std::size_t line = m_r.line();
        std::string_view keywordText;
        // A pushed-back item comes before what the reader would give next, so the short way for
        // two-letter lines is open only when none is waiting.
        if (!m_pending)
            keywordText = m_r.nextTwoLetterLine();
        if (keywordText.empty()) {
            if (!next()) {
                m_out.scan.end = ScanOutcome::End::AtFileEnd;
                // No finding is made for the missing ENDCOMP, since it may stand in the part that
                // follows; the outcome passes on the line of the open COMP instead.
                if (m_open == Open::Here) {
                    closeOpenComponent(0); // its end is settled when the parts are joined
                    m_out.endsInComponent = true;
                    m_out.openComponentLine = m_component.line.line();
                }
                return;
            }
            if (m_item.kind == ItemKind::Empty)
                continue;
            line = m_item.line;
        } else {
            // Makes the item look as if next() had read it, because keywordOf and passOver work
            // from m_item on both ways.
            m_item.kind = ItemKind::Text;
            m_item.text = keywordText;
            m_item.cut = false;
            m_item.line = line;
        }
        bool fForm = false;
        const Keyword keyword = keywordOf(m_item, fForm);
        // Needed although noteCuts clears the flag too: records that are cut short return before
        // calling it.
        m_numberCut = false;
        // Asked only where a record begins, so a record once started is read to its end.
        if (keyword != Keyword::None && stopAsked()) {
            m_out.scan.end = ScanOutcome::End::Abandoned;
            return;
        }
        switch (keyword) {
        case Keyword::EndPcb:
            m_out.scan.end = ScanOutcome::End::AtEndRecord;
            m_out.endLine = line;
            if (m_open == Open::Here) {
                // ENDPCB closes the board, so no later part can bring the ENDCOMP, and the open
                // component is reported as well as written.
                finding(BoardFindingKind::ComponentNotClosed, RecordKind::Component, false,
                        m_component.line.line());
                closeOpenComponent(0);
            }
            return;
        case Keyword::Pad:
            if (!readPad(fForm, line))
                return;
            break;
        case Keyword::Via:
            if (!readVia(fForm, line))
                return;
            break;
        case Keyword::Track:
            readTrack(fForm, line);
            break;
        case Keyword::Arc: {
            ArcRecord record{};
            readPlaced(record, m_part.arcs, RecordKind::Arc, fForm, line);
            break;
        }
        case Keyword::String: {
            StringRecord record{};
            readPlaced(record, m_part.strings, RecordKind::String, fForm, line);
            break;
        }
        case Keyword::Comp:
            readComponent(line);
            break;
        case Keyword::EndComp:
            endComponent(line);
            break;
        case Keyword::NetDef:
            readNet(line);
            break;
        case Keyword::None:
            passOver(m_item);
            break;
        }
    }
}

} // namespace

// Reads one part and describes how it went. startsAtCut says that the part may begin inside a
// component, abandon may be null, and content decides whether more than the records needed for
// holes is kept.
PartOutcome readPart(ItemReader &reader, BoardPart &part, bool startsAtCut,
                     std::atomic<bool> *abandon, ModelContent content) {
    PartOutcome outcome;
    PartReader(reader, part, outcome, startsAtCut, abandon, content).run();
    outcome.scan.ctrlZ = reader.endedByCtrlZ();
    outcome.scan.inQuote = reader.unclosedQuoteLine() != 0;
    // A pad or via with a bad coordinate has already set its own line. Otherwise an unclosed
    // quote's line is the better hint, and failing that the last line read.
    if (outcome.scan.errorLine == 0)
        outcome.scan.errorLine =
            outcome.scan.inQuote ? reader.unclosedQuoteLine() : reader.lastLine();
    outcome.lines = reader.line() - 1;
    // A component's finding comes when it ends, after those of its records.
    const auto byLine = [](const BoardFinding &a, const BoardFinding &b) {
        return a.line < b.line;
    };
    // Findings are mostly in order already, so the sort is skipped when it can be. It is stable to
    // keep findings of the same line in the order they were made.
    if (!std::is_sorted(part.findings.begin(), part.findings.end(), byLine))
        std::stable_sort(part.findings.begin(), part.findings.end(), byLine);
    return outcome;
}

} // namespace vesk
