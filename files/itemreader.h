#pragma once

#include "base/result.h"
#include "files/bytebuffer.h"
#include "files/bytesearch.h"
#include "files/itemvalue.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

enum class ItemKind { Empty, Number, Text };

// One item as read, without copying it: for a number its characters as they
// stand in the file, for a text its content. Valid until the next read.
struct ItemView {
    ItemKind kind = ItemKind::Empty;
    std::string_view text;
    std::size_t line = 0; // where the item begins, counted from 1
    bool plain = false;   // a number already in its plain form
    bool cut = false;     // text holds only the item's beginning: the item is longer
};

ItemValue toItemValue(const ItemView &item);

// Reads one text file item by item or line by line, through one buffer of a
// fixed size, so a board of millions of items costs neither a system call nor
// an allocation per item, and memory stays the same whatever the lines hold.
// CR LF, CR and LF each end a line; a tab is a blank; a byte 26 (Ctrl-Z) ends
// the file. A quoted text runs to the next double quote, line ends included.
//
// Only a quoted text runs past its line, so the buffer is scanned up to its
// last complete line (the window); the rest waits for the next read from the
// file. The last byte of a window is a line end, or at the end of the file a
// sentinel line end follows it, which lets the inner loops run without bounds
// checks. A line longer than the buffer, and a quoted text that goes on past
// the window, are read on a slower path that streams through the buffer and
// keeps as much of the item as the caller asks for.
class ItemReader {
public:
    static Result<std::unique_ptr<ItemReader>> open(const std::string &path);
    // Reads only the bytes from begin up to end, as if they were the whole
    // file; begin must be the start of a line.
    static Result<std::unique_ptr<ItemReader>> openRange(const std::string &path,
                                                         std::uint64_t begin, std::uint64_t end);

    ItemReader(const ItemReader &) = delete;
    ItemReader &operator=(const ItemReader &) = delete;

    bool AtEnd() { return m_pos == m_limit && !refill(); }
    Result<ItemView> ReadItem();
    Result<std::string_view> ReadLine();

    // Every item's text, however long.
    static constexpr std::size_t Whole = SIZE_MAX;

    // The next item into item; false at the end of the file. Of a text at
    // most keepText bytes are held, of a number's plain form keepNumber: a
    // longer one comes back cut.
    inline bool nextItem(ItemView &item, std::size_t keepText = Whole,
                         std::size_t keepNumber = Whole);
    // Reads the next item only as far as it takes to tell whether its text is
    // at most longest bytes long: a longer one comes back cut, and the reader
    // stands inside it, fit only to be closed.
    bool nextItemUpTo(ItemView &item, std::size_t longest);

    // What skipLinesWithout looks for: bytes, and for a byte of them with
    // the byte before it (the earlier one low), whether the pair makes the
    // line worth reading.
    struct ByteSet {
        bytesearch::ByteChoice bytes;
        std::array<bool, 65536> stops{};
    };
    // A set that stops at every byte of first.
    static ByteSet lineSkipSet(std::string_view first) {
        ByteSet set;
        for (const char c : first)
            set.bytes.add(c);
        for (std::size_t pair = 0; pair < set.stops.size(); ++pair)
            set.stops[pair] = set.bytes.has(static_cast<char>(pair >> 8));
        return set;
    }
    // A set that stops only where one of the keywords can end, at its last
    // two bytes, or at a double quote: a keyword is a whole item, so a line
    // without such two bytes holds none. Every keyword has two bytes or more.
    static ByteSet keywordLineSet(std::initializer_list<std::string_view> keywords) {
        ByteSet set;
        set.bytes.add('"');
        for (std::size_t before = 0; before < 256; ++before)
            set.stops['"' << 8 | before] = true;
        for (const std::string_view keyword : keywords) {
            const auto last = static_cast<unsigned char>(keyword[keyword.size() - 1]);
            const auto before = static_cast<unsigned char>(keyword[keyword.size() - 2]);
            set.bytes.add(static_cast<char>(last));
            set.stops[std::size_t(last) << 8 | before] = true;
        }
        return set;
    }
    // The two capital letters of the next line when they are all it holds,
    // as a keyword alone on its line most often stands; the reader then
    // stands on the line after it. Else empty, and nothing is read.
    inline std::string_view nextTwoLetterLine();
    // Passes over count items; false when the file ends first.
    inline bool skipItems(int count);
    // Reads the next count items at once when all of them are whole numbers
    // in their plain form and stand in the window, as a record's fields most
    // often do: numbers then holds them, valid until the next read. Else it
    // reads nothing and returns false, and the items are read one by one.
    // Of the numbers only those whose bits are set in Wanted (the first
    // lowest) need be held; Count is at most 32. Both are fixed when built,
    // so that a record's fields are picked from the line's bits unrolled.
    template <std::size_t Count, std::uint32_t Wanted = UINT32_MAX>
    bool nextPlainNumbers(std::string_view *numbers);

    // Passes over the rest of the current line, and the lines after it, as
    // long as none of them holds a byte of the set; stops at the start of the
    // first line that does, or stays put. Items begin where lines do, so a
    // caller that only looks for texts beginning with those bytes may pass
    // over the items in between this way, unread; the set must hold the
    // double quote, since a quoted text may hide line starts.
    inline void skipLinesWithout(const ByteSet &set);

    const std::string &path() const { return m_path; }
    // True once a byte 26 has ended the file.
    bool endedByCtrlZ() const { return m_ctrlZ; }
    // The line the next character belongs to.
    std::size_t line() const { return m_line; }
    // At the end of the file: the line its last character belongs to, so a
    // file that ends with a line end ends on the line before line().
    std::size_t lastLine() const { return m_line - (m_endsWithLineEnd ? 1 : 0); }
    // The line where a quoted text began that ran to the end of the file
    // without its closing quote; 0 for none.
    std::size_t unclosedQuoteLine() const { return m_unclosedQuoteLine; }
    // True once a quoted text has run over a line end, or to the end; alarm,
    // where given, is set the moment such a text begins to be read.
    bool quoteOverLines() const { return m_quoteOverLines; }
    void setQuoteAlarm(std::atomic<bool> *alarm) { m_quoteAlarm = alarm; }
    // Lines are counted unless a caller that has no use for line numbers
    // turns it off: skipLinesWithout() then costs about half as much, and
    // line() and the items' lines are not to be relied on.
    void setLineCounting(bool on) { m_countLines = on; }

    struct Opened {}; // lets open() use make_unique with the private state below
    ItemReader(Opened, std::string path, std::ifstream stream, std::uint64_t remaining);

private:
    bool refill();
    void readMore();
    inline const char *consumeLineEnd(const char *p);
    inline const char *finishItem(const char *p);
    template <std::size_t Count, std::uint32_t Wanted>
    bool plainNumbersOnLine(const char *p, std::string_view *numbers);
    bool scanUnusualItem(const char *p, ItemView &item, std::size_t keepText,
                         std::size_t keepNumber);
    Error atEndError() const;

    // The slower path, byte by byte through the buffer, past window ends.
    bool streamItem(ItemView &item, std::size_t keepText, std::size_t keepNumber, bool stopWhenCut);
    std::string_view streamLine();
    int peekByte();
    void streamLineEnd();
    void streamFinishItem();
    void resumeWindow();
    void noteQuoteOverLines() {
        m_quoteOverLines = true;
        if (m_quoteAlarm != nullptr)
            m_quoteAlarm->store(true, std::memory_order_relaxed);
    }

    enum CharClass : unsigned char { Ordinary, Blank, Comma, LineEnd, Quote };
    static unsigned char classOf(char c);
    static bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
    static bool isUpper(char c) { return static_cast<unsigned char>(c - 'A') < 26; }

    std::string m_path;
    std::ifstream m_stream;
    ByteBuffer m_buffer;
    std::string m_long;      // the text of an item or line read on the slower path
    std::string m_plain;     // the plain form of a number read there
    std::size_t m_pos = 0;   // next byte to read
    std::size_t m_limit = 0; // end of the window
    std::size_t m_end = 0;   // end of the bytes read from the file
    std::size_t m_line = 1;
    std::uint64_t m_remaining; // bytes the reader may still take from the file
    // Inside a line longer than the buffer everything is read on the slower
    // path, and the window stays empty so that every read asks refill();
    // up to m_noLineEndBefore the buffer is known to hold no line end.
    bool m_partial = false;
    std::size_t m_noLineEndBefore = 0;
    std::size_t m_unclosedQuoteLine = 0;
    bool m_quoteOverLines = false;
    std::atomic<bool> *m_quoteAlarm = nullptr;
    bool m_countLines = true;
    bool m_endsWithLineEnd = false; // the last byte read from the file is a line end
    bool m_eof = false;
    bool m_ctrlZ = false;
};

namespace itemchars {

// What each byte is to the item rules; see ItemReader::CharClass.
constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> classes{};
    classes[' '] = 1;
    classes['\t'] = 1;
    classes[','] = 2;
    classes['\r'] = 3;
    classes['\n'] = 3;
    classes['"'] = 4;
    return classes;
}
inline constexpr std::array<unsigned char, 256> Classes = makeClasses();

} // namespace itemchars

inline unsigned char ItemReader::classOf(char c) {
    return itemchars::Classes[static_cast<unsigned char>(c)];
}

inline const char *ItemReader::consumeLineEnd(const char *p) {
    ++m_line;
    // Inside the window a CR is never the last byte before a pending LF, and
    // the sentinel after the last line of a file is a CR.
    if (*p == '\r' && p[1] == '\n')
        return p + 2;
    return p + 1;
}

// After an item: blanks, then at most one comma or line end.
inline const char *ItemReader::finishItem(const char *p) {
    while (classOf(*p) == Blank)
        ++p;
    if (p == m_buffer.data() + m_limit)
        return p;
    const unsigned char cls = classOf(*p);
    if (cls == Comma)
        return p + 1;
    if (cls == LineEnd)
        return consumeLineEnd(p);
    return p;
}

inline bool ItemReader::nextItem(ItemView &item, std::size_t keepText, std::size_t keepNumber) {
    if (m_pos == m_limit) {
        if (!refill())
            return false;
        if (m_partial)
            return streamItem(item, keepText, keepNumber, false);
    }
    const char *const base = m_buffer.data();
    const char *p = base + m_pos;
    while (classOf(*p) == Blank)
        ++p;
    item.cut = false;
    // The common case first: a whole number without a sign, such as a coordinate.
    const char *const start = p;
    if (isDigit(*p)) {
        do
            ++p;
        while (isDigit(*p));
        const unsigned char cls = classOf(*p);
        if (cls != Ordinary && cls != Quote) {
            item.kind = ItemKind::Number;
            item.text = std::string_view(start, static_cast<std::size_t>(p - start));
            item.plain = *start != '0' || p - start == 1;
            item.line = m_line;
            m_pos = static_cast<std::size_t>(finishItem(p) - base);
            return true;
        }
    }
    item.line = m_line;
    // Next most common: a keyword alone on its line.
    if (isUpper(*p)) {
        do
            ++p;
        while (isUpper(*p));
        if (classOf(*p) == LineEnd) {
            item.kind = ItemKind::Text;
            item.text = std::string_view(start, static_cast<std::size_t>(p - start));
            item.plain = false;
            m_pos = static_cast<std::size_t>(finishItem(p) - base);
            return true;
        }
    }
    return scanUnusualItem(start, item, keepText, keepNumber);
}

inline std::string_view ItemReader::nextTwoLetterLine() {
    const char *const base = m_buffer.data();
    const char *const p = base + m_pos;
    // The window ends with a line end, and readable bytes follow it.
    if (m_pos == m_limit || !isUpper(p[0]) || !isUpper(p[1]) || classOf(p[2]) != LineEnd)
        return {};
    m_pos =
        p + 2 == base + m_limit ? m_limit : static_cast<std::size_t>(consumeLineEnd(p + 2) - base);
    return {p, 2};
}

inline bool ItemReader::skipItems(int count) {
    // Whole numbers go by without a look at what they hold; anything else is
    // read as an item, and none of it kept.
    ItemView item;
    for (; count > 0; --count) {
        if (m_pos == m_limit) {
            if (!nextItem(item, 0, 0))
                return false;
            continue;
        }
        const char *const base = m_buffer.data();
        const char *p = base + m_pos;
        while (classOf(*p) == Blank)
            ++p;
        const char *const start = p;
        while (isDigit(*p))
            ++p;
        const unsigned char cls = classOf(*p);
        if (p == start || cls == Ordinary || cls == Quote) {
            if (!nextItem(item, 0, 0))
                return false;
            continue;
        }
        m_pos = static_cast<std::size_t>(finishItem(p) - base);
    }
    return true;
}

// The common case of nextPlainNumbers(): the numbers on the rest of a short
// line of digits and spaces, read from the bits of its bytes.
template <std::size_t Count, std::uint32_t Wanted>
[[gnu::always_inline]] inline bool ItemReader::plainNumbersOnLine(const char *p,
                                                                  std::string_view *numbers) {
    static_assert(Count >= 1 && Count <= 32);
    const char *const limit = m_buffer.data() + m_limit;
    // The bytes after the window are readable.
    const bytesearch::ByteKinds kinds = bytesearch::kindsOf32(p);
    const std::uint32_t firstEnd = kinds.lineEnds & (~kinds.lineEnds + 1);
    const std::uint32_t before = firstEnd - 1;
    const std::uint32_t digits = kinds.digits & before;
    std::uint32_t starts = digits & ~(digits << 1);
    if (firstEnd == 0 || ((digits | kinds.blanks) & before) != before ||
        (kinds.zeros & starts & digits >> 1) != 0)
        return false;
    // A number runs from its start up to the first byte that is no digit. A
    // field past the line's last number finds no start bits left but the
    // top one, which no number of a short line has: its view is never used,
    // since the record goes on over the line end.
    constexpr std::uint32_t Top = std::uint32_t(1) << 31;
    for (std::size_t i = 0; i < Count; ++i) {
        if constexpr (Wanted != 0) {
            if ((Wanted >> i & 1) != 0) {
                const int first = std::countr_zero(starts | Top);
                numbers[i] = std::string_view(
                    p + first, static_cast<std::size_t>(std::countr_zero(~(digits >> first))));
            }
        }
        if (i + 1 == Count && starts == 0)
            return false;
        starts &= starts - 1;
    }
    if (starts != 0) {
        m_pos += static_cast<std::size_t>(std::countr_zero(starts));
    } else if (const char *const end = p + std::countr_zero(firstEnd); end == limit) {
        m_pos = m_limit; // the sentinel after the last line
    } else {
        m_pos = static_cast<std::size_t>(consumeLineEnd(end) - m_buffer.data());
    }
    return true;
}

template <std::size_t Count, std::uint32_t Wanted>
[[gnu::always_inline]] inline bool ItemReader::nextPlainNumbers(std::string_view *numbers) {
    if (m_pos == m_limit)
        return false; // refill() first, as a read item by item does
    const char *const limit = m_buffer.data() + m_limit;
    const char *p = m_buffer.data() + m_pos;
    if (plainNumbersOnLine<Count, Wanted>(p, numbers))
        return true;
    std::size_t lines = 0;
    for (std::size_t i = 0;;) {
        while (classOf(*p) == Blank)
            ++p;
        const char *const start = p;
        while (isDigit(*p))
            ++p;
        const char *const end = p;
        // Then what finishItem() passes over.
        while (classOf(*p) == Blank)
            ++p;
        const unsigned char cls = classOf(*p);
        if (end == start || (p == end && (cls == Ordinary || cls == Quote)) ||
            (*start == '0' && end - start > 1))
            return false; // no number, or not in its plain form
        numbers[i] = std::string_view(start, static_cast<std::size_t>(end - start));
        const bool last = ++i == Count;
        if (cls == Comma) {
            ++p;
        } else if (cls == LineEnd) {
            if (p == limit) { // the sentinel after the last line
                if (last)
                    break;
                return false;
            }
            ++lines;
            p += *p == '\r' && p[1] == '\n' ? 2 : 1;
            if (p == limit && !last)
                return false; // the next item is not in the window yet
        }
        if (last)
            break;
    }
    m_line += lines;
    m_pos = static_cast<std::size_t>(p - m_buffer.data());
    return true;
}

inline void ItemReader::skipLinesWithout(const ByteSet &set) {
    for (;;) {
        if (m_pos == m_limit && (!refill() || m_partial))
            return; // at the end, or in a line longer than the buffer, read item by item
        const char *const data = m_buffer.data();
        const char *const limit = data + m_limit;
        const char *const from = data + m_pos;
        // Where the line was entered the byte before is not known to stand
        // in this item.
        const auto mayHold = [&](const char *p) {
            return p == from || set.stops[std::size_t(static_cast<unsigned char>(*p)) << 8 |
                                          static_cast<unsigned char>(p[-1])];
        };
        if (const bytesearch::LineHit found =
                m_countLines ? set.bytes.findAcceptedIn<true>(from, limit, m_line, mayHold)
                             : set.bytes.findAcceptedIn<false>(from, limit, m_line, mayHold);
            found.at != nullptr) {
            m_pos = static_cast<std::size_t>(found.line - data);
            return; // this line may hold what the caller looks for
        }
        // The window's lines hold nothing; at the end of the file the last
        // one, without its line end, is passed over too.
        m_pos = m_limit;
    }
}

} // namespace vesk
