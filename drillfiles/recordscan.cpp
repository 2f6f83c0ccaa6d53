#include "drillfiles/recordscan.h"

#include "drillfiles/writtenform.h"

#include <array>
#include <cstring>
#include <string_view>

namespace vesk {

namespace {

constexpr std::string_view Header = "PCB FILE 4";

// A board's text for a message: at most so many characters of it.
constexpr std::size_t Shown = 40;
// Of an item that is only compared, no more is held than this.
constexpr std::size_t Compared = 64;

// A board's text for a message, control bytes shown as \xNN so that a NUL or
// an escape sequence never reaches a terminal; cut when the text goes on.
std::string quoted(std::string_view text, bool cut) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text.substr(0, Shown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        } else {
            out += c;
        }
    }
    if (text.size() > Shown || cut)
        out += "...";
    out += '"';
    return out;
}

// A number's plain form; most numbers in a board already stand in it.
std::string_view plainNumber(const ItemView &item, std::string &scratch) {
    const std::string_view number = item.text;
    if (item.plain)
        return number;
    scratch.resize(number.size() + 1);
    scratch.resize(normalizeNumber(number, scratch.data()));
    return scratch;
}

bool matches(const ItemView &item, std::string_view text, std::string &scratch) {
    if (item.cut)
        return false; // longer than anything it is compared with
    switch (item.kind) {
    case ItemKind::Text:
        return item.text == text;
    case ItemKind::Number:
        return plainNumber(item, scratch) == text;
    case ItemKind::Empty:
        break;
    }
    return text.empty();
}

// One coordinate field of a record, kept in its plain form while the rest of
// the record is read.
class Coordinate {
public:
    bool isNumber = false;
    std::size_t line = 0;
    std::string found; // what stood there instead of a number

    void take(const ItemView &item, std::string &scratch) {
        line = item.line;
        isNumber = item.kind == ItemKind::Number;
        if (!isNumber) {
            found = describe(item);
            return;
        }
        const std::string_view number = item.plain ? item.text : plainNumber(item, scratch);
        m_size = number.size();
        if (m_size <= sizeof m_short) {
            copyBytes(m_short, number);
        } else {
            m_long.assign(number);
        }
    }
    std::string_view plain() const {
        return m_size <= sizeof m_short ? std::string_view(m_short, m_size) : m_long;
    }

private:
    char m_short[32];
    std::size_t m_size = 0;
    std::string m_long;
};

// Equality with a keyword, compared in place rather than through a call.
template <std::size_t N> bool isText(std::string_view text, const char (&keyword)[N]) {
    return text.size() == N - 1 && std::memcmp(text.data(), keyword, N - 1) == 0;
}

// A drilled point's line to points and its entry to list; false when the
// list is full. Inlined where it is called: it runs once a point.
[[gnu::always_inline]] inline bool emitPoint(BufferedOutput &points, SortedList &list,
                                             std::string_view x, std::string_view y) {
    char *const start = points.room(pointLineRoom(x, y));
    char *const end = writePointNumbers(start, x, y);
    if (!list.add(entryOfPointNumbers(start, end)))
        return false;
    points.wrote(writeLineEnd(end));
    return true;
}

std::string at(const std::string &path, std::size_t line) {
    return path + ":" + std::to_string(line) + ": ";
}

} // namespace

std::string describe(const ItemView &item) {
    switch (item.kind) {
    case ItemKind::Empty:
        return "an empty item";
    case ItemKind::Text:
        return "the text " + quoted(item.text, item.cut);
    case ItemKind::Number:
        break;
    }
    return "the number " + std::string(item.text.substr(0, Shown)) +
           (item.cut || item.text.size() > Shown ? "..." : "");
}

Status checkHeader(ItemReader &board) {
    // Only as much of the first item is read as tells it from the header,
    // and shows it in the message.
    ItemView header;
    if (!board.nextItemUpTo(header, Shown + 1))
        return Error{ErrorKind::BadBoard,
                     board.path() + ": the file is empty; it is not a \"PCB FILE 4\" board"};
    std::string scratch;
    if (!matches(header, Header, scratch))
        return Error{ErrorKind::BadBoard, at(board.path(), header.line) +
                                              "not a \"PCB FILE 4\" board: it begins with " +
                                              describe(header)};
    return {};
}

ScanOutcome scanRecords(ItemReader &board, BufferedOutput &points, SortedList &list,
                        std::atomic<bool> *abandon) {
    ScanOutcome outcome;
    std::string scratch;
    Coordinate x;
    Coordinate y;
    const auto emit = [&](std::string_view xPlain, std::string_view yPlain) {
        if (!emitPoint(points, list, xPlain, yPlain))
            return false;
        ++outcome.count;
        return true;
    };
    const auto finish = [&](ScanOutcome::End end) {
        outcome.end = end;
        outcome.ctrlZ = board.endedByCtrlZ();
        outcome.inQuote = board.unclosedQuoteLine() != 0;
        // A board that ends too soon names the line where it ends: where an
        // unclosed quote began, else its last line.
        if (outcome.errorLine == 0)
            outcome.errorLine = outcome.inQuote ? board.unclosedQuoteLine() : board.lastLine();
        return outcome;
    };

    // Outside a record only keywords count: lines on which none can end are
    // passed over unread, unless a quoted text, which may run over lines,
    // begins there.
    static const ItemReader::ByteSet keywordLines =
        ItemReader::keywordLineSet({"ENDPCB", "CP", "FP", "CV", "FV"});
    ItemView item;
    ItemView value;
    std::array<std::string_view, 8> fields;
    for (;;) {
        board.skipLinesWithout(keywordLines);
        std::size_t keywordLine = board.line();
        std::string_view keyword = board.nextTwoLetterLine();
        if (keyword.empty()) {
            if (!board.nextItem(item, Compared, Compared))
                return finish(ScanOutcome::End::AtFileEnd);
            if (item.kind != ItemKind::Text || item.text.size() > 6)
                continue;
            if (isText(item.text, "ENDPCB"))
                return finish(ScanOutcome::End::AtEndRecord);
            keyword = item.text;
            keywordLine = item.line;
        }
        if (keyword.size() != 2 || (keyword[0] != 'C' && keyword[0] != 'F'))
            continue;
        const bool pad = keyword[1] == 'P';
        const bool via = keyword[1] == 'V';
        if (!pad && !via)
            continue;
        // Looked at once a record, before it can cost memory.
        if (abandon != nullptr) {
            if (board.quoteOverLines())
                abandon->store(true, std::memory_order_relaxed);
            if (abandon->load(std::memory_order_relaxed))
                return finish(ScanOutcome::End::Abandoned);
        }
        outcome.record =
            pad ? (keyword[0] == 'C' ? "CP" : "FP") : (keyword[0] == 'C' ? "CV" : "FV");
        outcome.recordLine = keywordLine;
        // Most records are plain whole numbers on one line, read at once.
        // Of a pad only x, y and the layer count.
        constexpr std::uint32_t padFields = 0b1000'0011;
        if (pad ? board.nextPlainNumbers<8, padFields>(fields.data())
                : board.nextPlainNumbers<2, 0b11>(fields.data())) {
            if ((via || fields[7] == std::string_view("13")) && !emit(fields[0], fields[1]))
                return finish(ScanOutcome::End::TooManyPoints);
            continue;
        }
        // x and y, then (for a pad) five fields passed over and the layer.
        if (!board.nextItem(value, Compared))
            return finish(ScanOutcome::End::InsideRecord);
        x.take(value, scratch);
        if (!board.nextItem(value, Compared))
            return finish(ScanOutcome::End::InsideRecord);
        y.take(value, scratch);
        bool drilled = via;
        if (pad) {
            if (!board.skipItems(5) || !board.nextItem(value, Compared, Compared))
                return finish(ScanOutcome::End::InsideRecord);
            drilled =
                value.plain ? value.text == std::string_view("13") : matches(value, "13", scratch);
        }
        if (!drilled)
            continue;
        if (!x.isNumber || !y.isNumber) {
            const Coordinate &bad = x.isNumber ? y : x;
            outcome.errorLine = bad.line;
            outcome.coordinate = x.isNumber ? "y" : "x";
            outcome.found = bad.found;
            return finish(ScanOutcome::End::NotANumber);
        }
        if (!emit(x.plain(), y.plain()))
            return finish(ScanOutcome::End::TooManyPoints);
    }
}

Error scanError(const ScanOutcome &outcome, const std::string &path) {
    const auto line = [](std::size_t number) {
        return std::to_string(number);
    };
    std::string message;
    switch (outcome.end) {
    case ScanOutcome::End::AtEndRecord: // not a failure; callers do not ask
    case ScanOutcome::End::Abandoned:
    case ScanOutcome::End::AtFileEnd:
        message = at(path, outcome.errorLine) + "the board ends without \"ENDPCB\"";
        break;
    case ScanOutcome::End::InsideRecord:
        message = at(path, outcome.errorLine) + "the board ends inside the " + outcome.record +
                  " record that begins on line " + line(outcome.recordLine);
        break;
    case ScanOutcome::End::NotANumber:
        message = at(path, outcome.errorLine) + "the " + outcome.coordinate +
                  " coordinate of the " + outcome.record + " record of line " +
                  line(outcome.recordLine) + " is " + outcome.found + ", not a number";
        break;
    case ScanOutcome::End::TooManyPoints:
        message = path + ": more drill points than one conversion can hold";
        break;
    }
    return Error{ErrorKind::BadBoard, std::move(message)};
}

} // namespace vesk
