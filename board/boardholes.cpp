#include "board/boardholes.h"

#include "base/nativepath.h"
#include "drillfiles/recordscan.h"
#include "files/itemreader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>

namespace vesk {

namespace {

constexpr std::string_view DrilledLayer = "13";

// Of a text no more is held than this, however long its line: a pad's name
// is kept cut, with a mark, and other texts are only compared and shown.
constexpr std::size_t KeptText = 256;
constexpr std::string_view CutMark = "...";

// A pad's name as kept: a cut one loses the part of a UTF-8 letter the cut
// went through, and ends in the mark.
std::string keptName(const ItemView &item) {
    std::string_view text = item.text.substr(0, KeptText);
    if (!item.cut && text.size() == item.text.size())
        return std::string(text);
    // A letter the cut went through is dropped whole: back over its
    // continuation bytes (three at most) to its lead byte.
    std::size_t lead = text.size();
    for (int back = 0;
         back < 3 && lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xc0) == 0x80;
         ++back)
        --lead;
    if (lead > 0) {
        const auto byte = static_cast<unsigned char>(text[lead - 1]);
        const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
        if (byte >= 0xc0 && text.size() - (lead - 1) < length)
            text = text.substr(0, lead - 1);
    }
    return std::string(text) + std::string(CutMark);
}

// A number's plain form, in scratch where it must be made.
std::string_view plainInto(const ItemView &item, std::string &scratch) {
    scratch.resize(item.text.size() + 1);
    scratch.resize(normalizeNumber(item.text, scratch.data()));
    return scratch;
}

double milOf(std::string_view plain) {
    // Most numbers of a board are whole and short: read those digit by digit.
    const bool negative = !plain.empty() && plain.front() == '-';
    const std::string_view digits = negative ? plain.substr(1) : plain;
    if (!digits.empty() && digits.size() <= 15) {
        std::int64_t whole = 0;
        std::size_t i = 0;
        while (i < digits.size() && static_cast<unsigned char>(digits[i] - '0') < 10)
            whole = whole * 10 + (digits[i++] - '0');
        if (i == digits.size())
            return static_cast<double>(negative ? -whole : whole);
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return 0;
    return value;
}

// The keywords the conversion acts on; nothing read here for the extent may
// swallow one of them, or the drilled holes would differ from the point file.
bool isScanKeyword(const ItemView &item) {
    if (item.kind != ItemKind::Text)
        return false;
    const std::string_view t = item.text;
    return t == "ENDPCB" || t == "CP" || t == "FP" || t == "CV" || t == "FV";
}

// A field of a record, kept past the next read; its strings are reused from
// record to record, so a board of millions of records allocates little.
struct Field {
    ItemKind kind = ItemKind::Empty;
    std::string plain; // for a number
    std::string text;  // for a text, its first KeptText bytes
    bool cut = false;  // the text goes on past them
    std::size_t line = 0;

    void take(const ItemView &item) {
        kind = item.kind;
        line = item.line;
        cut = item.cut || item.text.size() > KeptText;
        if (item.kind == ItemKind::Number) {
            if (item.plain)
                plain.assign(item.text);
            else
                plainInto(item, plain);
        } else if (item.kind == ItemKind::Text) {
            text.assign(item.text.substr(0, KeptText));
        }
    }
    bool isNumber() const { return kind == ItemKind::Number; }
    double mil() const { return isNumber() ? milOf(plain) : 0; }
    // What stood there, for a message.
    std::string found() const {
        ItemView view;
        view.kind = kind;
        view.text = kind == ItemKind::Number ? std::string_view(plain) : std::string_view(text);
        view.cut = cut;
        return describe(view);
    }
};

// Records that carry places on the board without being drilled, and which of
// their leading numbers are x and y pairs.
struct PlacedRecord {
    std::string_view keyword;
    int leadingItems;         // name, package and value of a component
    int numbers;              // numbers the record holds after them
    std::array<int, 3> pairs; // index of each x among the numbers, -1 for none
};

constexpr std::array<PlacedRecord, 7> PlacedRecords{{
    {"CT", 0, 7, {0, 2, -1}}, // track: both ends
    {"FT", 0, 7, {0, 2, -1}},
    {"CA", 0, 6, {0, -1, -1}}, // arc: its centre
    {"FA", 0, 6, {0, -1, -1}},
    {"CS", 0, 6, {0, -1, -1}}, // string: where it stands
    {"FS", 0, 6, {0, -1, -1}},
    {"COMP", 3, 15, {0, 6, 12}}, // component: its two labels and its origin
}};

const PlacedRecord *placedRecord(const ItemView &item) {
    if (item.kind != ItemKind::Text)
        return nullptr;
    for (const PlacedRecord &record : PlacedRecords) {
        if (record.keyword == item.text)
            return &record;
    }
    return nullptr;
}

class Extent {
public:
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
    void add(const Field &x, const Field &y) {
        if (x.isNumber() && y.isNumber())
            add(x.mil(), y.mil());
    }
    BoardExtent value() const { return m_extent; }

private:
    BoardExtent m_extent;
};

} // namespace

Result<BoardDrill> readBoardDrill(const std::string &boardPath) {
    auto opened = ItemReader::open(boardPath);
    if (!opened)
        return opened.error();
    ItemReader &board = *opened.value();
    // The header and every refusal are told in the conversion's own words,
    // at the same line, so both readings of a bad board say the same.
    if (Status header = checkHeader(board); !header)
        return header.error();
    ScanOutcome refusal;
    const auto refused = [&](ScanOutcome::End end) {
        refusal.end = end;
        if (refusal.errorLine == 0)
            refusal.errorLine =
                board.unclosedQuoteLine() != 0 ? board.unclosedQuoteLine() : board.lastLine();
        return scanError(refusal, boardPath);
    };

    ItemView item;

    BoardDrill drill;
    drill.boardName = fromFsPath(toFsPath(boardPath).filename());
    Extent extent;
    // An item read ahead (a pad's possible name, a via's possible sizes, the
    // end of a record of places) that turned out to belong to what follows.
    bool pending = false;
    // Outside a record only keywords count, and each begins with one of
    // these letters: lines without any are passed over unread, unless a
    // quote on them opens a text that may run on over the lines after.
    static const ItemReader::ByteSet keywordStarts = ItemReader::lineSkipSet("CEF\"");
    const auto next = [&]() {
        if (pending) {
            pending = false;
            return true;
        }
        board.skipLinesWithout(keywordStarts);
        return board.nextItem(item, KeptText);
    };

    std::array<Field, 8> fields;    // of a pad or via
    std::array<double, 15> numbers; // of a record of places
    std::string scratch;
    for (;;) {
        if (!next())
            return refused(ScanOutcome::End::AtFileEnd);
        if (item.kind != ItemKind::Text)
            continue;
        const std::string_view keyword = item.text;
        const std::size_t recordLine = item.line;
        if (keyword == "ENDPCB")
            break;
        const bool pad = keyword == "CP" || keyword == "FP";
        const bool via = keyword == "CV" || keyword == "FV";
        if (pad || via) {
            refusal.record =
                pad ? (keyword[0] == 'C' ? "CP" : "FP") : (keyword[0] == 'C' ? "CV" : "FV");
            refusal.recordLine = recordLine;
            // A pad: x, y, x size, y size, shape, hole, plane, layer. A via:
            // x and y, and where its line goes on, copper and hole.
            const int count = pad ? 8 : 2;
            for (int i = 0; i < count; ++i) {
                if (!board.nextItem(item, KeptText))
                    return refused(ScanOutcome::End::InsideRecord);
                fields[static_cast<std::size_t>(i)].take(item);
            }
            const Field &x = fields[0];
            const Field &y = fields[1];
            extent.add(x, y);
            DrillHole hole;
            hole.kind = pad ? HoleKind::Pad : HoleKind::Via;
            hole.line = recordLine;
            const Field *size = nullptr;
            bool drilled = true;
            if (pad) {
                const Field &layer = fields[7];
                drilled = layer.isNumber()
                              ? layer.plain == DrilledLayer
                              : layer.kind == ItemKind::Text && layer.text == DrilledLayer;
                hole.copperXMil = std::max(0.0, fields[2].mil());
                hole.copperYMil = std::max(0.0, fields[3].mil());
                size = &fields[5];
                // The pad's name stands on the line after it.
                // A name that is a number is kept as written ("01" is not 1).
                if (board.nextItem(item, KeptText, KeptText)) {
                    pending = true;
                    if (item.line > layer.line && item.kind != ItemKind::Empty &&
                        !isScanKeyword(item) && placedRecord(item) == nullptr) {
                        hole.name = keptName(item);
                        pending = false;
                    }
                }
            } else {
                fields[2].kind = fields[3].kind = ItemKind::Empty;
                for (std::size_t i = 2; i < 4; ++i) {
                    if (!board.nextItem(item, KeptText))
                        break;
                    if (item.kind != ItemKind::Number || item.line != y.line) {
                        pending = true;
                        break;
                    }
                    fields[i].take(item);
                }
                hole.copperXMil = hole.copperYMil = std::max(0.0, fields[2].mil());
                size = &fields[3];
            }
            hole.copperMil = std::min(hole.copperXMil, hole.copperYMil);
            if (size->isNumber() && size->mil() > 0) {
                hole.diameter = size->plain;
                hole.diameterMil = size->mil();
            }
            const auto place = [&] {
                hole.x = x.plain;
                hole.y = y.plain;
                hole.xMil = x.mil();
                hole.yMil = y.mil();
            };
            if (!drilled) {
                if (hole.sized() && x.isNumber() && y.isNumber()) {
                    place();
                    drill.undrilledPadsWithHole.push_back(std::move(hole));
                }
                continue;
            }
            if (!x.isNumber() || !y.isNumber()) {
                const Field &bad = x.isNumber() ? y : x;
                refusal.errorLine = bad.line;
                refusal.coordinate = x.isNumber() ? "y" : "x";
                refusal.found = bad.found();
                return refused(ScanOutcome::End::NotANumber);
            }
            place();
            drill.holes.push_back(std::move(hole));
            continue;
        }
        const PlacedRecord *placed = placedRecord(item);
        if (placed == nullptr)
            continue;
        // Only what the conversion passes over is read here: a keyword of its
        // own ends the record and is taken as the conversion takes it.
        bool ended = false;
        for (int i = 0; i < placed->leadingItems && !ended; ++i) {
            if (!board.nextItem(item, KeptText))
                ended = true;
            else if (isScanKeyword(item))
                ended = pending = true;
        }
        int taken = 0;
        while (!ended && taken < placed->numbers) {
            if (!board.nextItem(item, KeptText))
                break;
            if (item.kind != ItemKind::Number) {
                pending = true;
                break;
            }
            numbers[static_cast<std::size_t>(taken++)] =
                milOf(item.plain ? item.text : plainInto(item, scratch));
        }
        for (const int pair : placed->pairs) {
            if (pair >= 0 && pair + 1 < taken)
                extent.add(numbers[static_cast<std::size_t>(pair)],
                           numbers[static_cast<std::size_t>(pair) + 1]);
        }
    }
    drill.extent = extent.value();
    return drill;
}

} // namespace vesk
