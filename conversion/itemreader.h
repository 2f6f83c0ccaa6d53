#pragma once

#include "base/result.h"
#include "conversion/bytebuffer.h"
#include "conversion/itemvalue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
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
};

ItemValue toItemValue(const ItemView &item);

// Reads one text file item by item or line by line, through one large buffer,
// so a board of millions of items costs neither a system call nor an
// allocation per item. CR LF, CR and LF each end a line; a tab is a blank; a
// byte 26 (Ctrl-Z) ends the file.
//
// No item runs past its line, so the buffer is scanned only up to its last
// complete line (the window); the rest waits for the next read from the file.
// The byte after a window is always a line end, a real one or a sentinel,
// which lets the inner loops run without bounds checks.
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

    // The next item into item; false at the end of the file.
    inline bool nextItem(ItemView &item);

    // Bytes that skipLinesWithout looks for: those of first, and line ends.
    using ByteSet = std::array<bool, 256>;
    static ByteSet lineSkipSet(std::string_view first) {
        ByteSet set{};
        for (const char c : first)
            set[static_cast<unsigned char>(c)] = true;
        set['\r'] = set['\n'] = true;
        return set;
    }
    // Passes over count items; false when the file ends first.
    inline bool skipItems(int count);

    // Passes over the rest of the current line, and the lines after it, as
    // long as none of them holds a byte of the set; stops at the start of the
    // first line that does, or stays put. Items begin where lines do, so a
    // caller that only looks for texts beginning with those bytes may pass
    // over the items in between this way, unread.
    inline void skipLinesWithout(const ByteSet &set);

    const std::string &path() const { return m_path; }
    // True once a byte 26 has ended the file.
    bool endedByCtrlZ() const { return m_ctrlZ; }
    // The line the next character belongs to.
    std::size_t line() const { return m_line; }

    struct Opened {}; // lets open() use make_unique with the private state below
    ItemReader(Opened, std::string path, std::ifstream stream, std::uint64_t remaining);

private:
    bool refill();
    inline const char *consumeLineEnd(const char *p);
    inline const char *finishItem(const char *p);
    bool scanUnusualItem(const char *p, ItemView &item);
    Error atEndError() const;

    enum CharClass : unsigned char { Ordinary, Blank, Comma, LineEnd, Quote };
    static unsigned char classOf(char c);
    static bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
    static bool isUpper(char c) { return static_cast<unsigned char>(c - 'A') < 26; }

    std::string m_path;
    std::ifstream m_stream;
    ByteBuffer m_buffer;
    std::size_t m_pos = 0;   // next byte to read
    std::size_t m_limit = 0; // end of the window
    std::size_t m_end = 0;   // end of the bytes read from the file
    std::size_t m_line = 1;
    std::uint64_t m_remaining; // bytes the reader may still take from the file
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
    // Inside the window a CR is never the last byte before a pending LF.
    if (*p == '\r' && p + 1 < m_buffer.data() + m_limit && p[1] == '\n')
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

inline bool ItemReader::nextItem(ItemView &item) {
    if (m_pos == m_limit && !refill())
        return false;
    const char *const base = m_buffer.data();
    const char *p = base + m_pos;
    while (classOf(*p) == Blank)
        ++p;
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
    return scanUnusualItem(start, item);
}

inline bool ItemReader::skipItems(int count) {
    // Whole numbers go by without a look at what they hold; anything else is
    // read as an item.
    ItemView item;
    for (; count > 0; --count) {
        if (m_pos == m_limit)
            return nextItem(item) && skipItems(count - 1);
        const char *const base = m_buffer.data();
        const char *p = base + m_pos;
        while (classOf(*p) == Blank)
            ++p;
        const char *const start = p;
        while (isDigit(*p))
            ++p;
        const unsigned char cls = classOf(*p);
        if (p == start || cls == Ordinary || cls == Quote) {
            if (!nextItem(item))
                return false;
            continue;
        }
        m_pos = static_cast<std::size_t>(finishItem(p) - base);
    }
    return true;
}

inline void ItemReader::skipLinesWithout(const ByteSet &set) {
    for (;;) {
        if (m_pos == m_limit && !refill())
            return;
        const char *p = m_buffer.data() + m_pos;
        while (!set[static_cast<unsigned char>(*p)])
            ++p;
        if (classOf(*p) != LineEnd)
            return; // this line may hold what the caller looks for
        if (p == m_buffer.data() + m_limit) {
            m_pos = m_limit; // the sentinel after the last line
            return;
        }
        m_pos = static_cast<std::size_t>(consumeLineEnd(p) - m_buffer.data());
    }
}

} // namespace vesk
