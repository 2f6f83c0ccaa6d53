#include "files/itemreader.h"

#include "base/nativepath.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vesk {

namespace {

// Read at once, then scanned while it is still in the core's own cache: a
// larger chunk is read no faster, and is scanned from farther away.
constexpr std::size_t ChunkSize = std::size_t(1) << 18;
constexpr char CtrlZ = 26;

} // namespace

ItemValue toItemValue(const ItemView &item) {
    switch (item.kind) {
    case ItemKind::Number: {
        NumberValue number;
        NumberValue::parse(item.text, &number);
        return number;
    }
    case ItemKind::Text:
        return TextValue{std::string(item.text)};
    case ItemKind::Empty:
        break;
    }
    return EmptyValue{};
}

Result<std::unique_ptr<ItemReader>> ItemReader::open(const std::string &path) {
    return openRange(path, 0, UINT64_MAX);
}

Result<std::unique_ptr<ItemReader>> ItemReader::openRange(const std::string &path,
                                                          std::uint64_t begin, std::uint64_t end) {
    std::error_code ec;
    const auto fsPath = toFsPath(path);
    const auto status = std::filesystem::status(fsPath, ec);
    if (!std::filesystem::exists(status)) {
        const auto parent = fsPath.parent_path();
        if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
            return Error{ErrorKind::NotFound, path + ": its directory does not exist"};
        return Error{ErrorKind::NotFound, path + ": no such file"};
    }
    if (std::filesystem::is_directory(status))
        return Error{ErrorKind::CannotOpen, path + ": is a directory, not a file"};
    // A FIFO would block the open until a writer came, and a device may never
    // end: only a regular file is read.
    if (!std::filesystem::is_regular_file(status))
        return Error{ErrorKind::CannotOpen, path + ": is not a regular file"};
    errno = 0;
    std::ifstream stream;
    stream.rdbuf()->pubsetbuf(nullptr, 0); // the reader has a buffer of its own
    stream.open(fsPath, std::ios::binary);
    if (!stream)
        return Error{ErrorKind::CannotOpen, path + ": cannot be read: " + lastSystemReason()};
    if (begin > 0 && !stream.seekg(static_cast<std::streamoff>(begin)))
        return Error{ErrorKind::CannotOpen, path + ": cannot be read: " + lastSystemReason()};
    return std::make_unique<ItemReader>(Opened{}, path, std::move(stream), end - begin);
}

ItemReader::ItemReader(Opened, std::string path, std::ifstream stream, std::uint64_t remaining)
    : m_path(std::move(path)), m_stream(std::move(stream)),
      m_buffer(ChunkSize + bytesearch::ReadAhead), m_remaining(remaining) {
    std::memset(m_buffer.data(), 0, bytesearch::ReadAhead); // see readMore()
    m_buffer.data()[0] = '\n';
}

// Moves the unread rest to the front and reads as much more of the file as
// the buffer has room for.
void ItemReader::readMore() {
    char *const data = m_buffer.data();
    if (m_pos > 0) {
        std::memmove(data, data + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_limit = m_limit > m_pos ? m_limit - m_pos : 0;
        m_noLineEndBefore = m_noLineEndBefore > m_pos ? m_noLineEndBefore - m_pos : 0;
        m_pos = 0;
    }
    if (m_eof)
        return;
    const std::size_t capacity = ChunkSize; // then the sentinel and a byte read with it
    const auto room =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity - m_end, m_remaining));
    if (room == 0) {
        m_eof = m_remaining == 0;
        return;
    }
    m_stream.read(data + m_end, static_cast<std::streamsize>(room));
    auto got = static_cast<std::size_t>(m_stream.gcount());
    m_remaining -= got;
    if (got == 0)
        m_eof = true;
    if (const void *stop = std::memchr(data + m_end, CtrlZ, got)) {
        got = static_cast<std::size_t>(static_cast<const char *>(stop) - (data + m_end));
        m_eof = true;
        m_ctrlZ = true;
    }
    if (got > 0)
        m_endsWithLineEnd = classOf(data[m_end + got - 1]) == LineEnd;
    m_end += got;
    // The searches read past what was read: what they find there is known.
    std::memset(data + m_end, 0, bytesearch::ReadAhead);
}

// Reads more of the file and sets the window to end after the last complete
// line. Returns false when nothing is left to read.
bool ItemReader::refill() {
    if (m_partial && m_pos < m_end)
        return true; // the long line goes on, on the slower path
    m_partial = false;
    for (;;) {
        readMore();
        char *const data = m_buffer.data();
        if (m_eof) {
            // The last line may lack its line end: a sentinel stands in, a CR,
            // so that a CR before it is never taken for half of a CR LF.
            m_limit = m_end;
            data[m_end] = '\r';
            data[m_end + 1] = '\0'; // and no LF after it
            return m_pos < m_limit;
        }
        // The window ends after the last line end, unless that is a CR at the
        // very end whose LF may still be on its way.
        std::size_t last = m_end;
        while (last > m_pos && classOf(data[last - 1]) != LineEnd)
            --last;
        if (last == m_end && last > m_pos && data[last - 1] == '\r') {
            --last;
            while (last > m_pos && classOf(data[last - 1]) != LineEnd)
                --last;
        }
        if (last > m_pos) {
            m_limit = last;
            return true;
        }
        if (m_end == ChunkSize) {
            // A line longer than the buffer: read on the slower path, which
            // never holds more than the buffer of it.
            m_limit = m_pos;
            m_partial = true;
            m_noLineEndBefore = data[m_end - 1] == '\r' ? m_end - 1 : m_end;
            return true;
        }
    }
}

// After the slower path: the window is set again at the next read, unless the
// line still goes on past the buffer, which keeps to the slower path without
// moving the buffer.
void ItemReader::resumeWindow() {
    m_limit = m_pos;
    m_partial = false;
    if (m_eof)
        return;
    const char *const data = m_buffer.data();
    for (std::size_t at = std::max(m_pos, m_noLineEndBefore); at < m_end; ++at) {
        if (classOf(data[at]) == LineEnd)
            return;
    }
    m_noLineEndBefore = m_end;
    m_partial = m_pos < m_end;
}

int ItemReader::peekByte() {
    if (m_pos == m_end) {
        readMore();
        if (m_pos == m_end)
            return -1;
    }
    return static_cast<unsigned char>(m_buffer.data()[m_pos]);
}

void ItemReader::streamLineEnd() {
    const char c = m_buffer.data()[m_pos++];
    ++m_line;
    if (c == '\r' && peekByte() == '\n')
        ++m_pos;
}

void ItemReader::streamFinishItem() {
    int c = peekByte();
    while (c == ' ' || c == '\t') {
        ++m_pos;
        c = peekByte();
    }
    if (c == ',')
        ++m_pos;
    else if (c == '\r' || c == '\n')
        streamLineEnd();
}

namespace {

// Line ends in a quoted text: each CR, and each LF that does not follow a CR.
std::size_t lineEndsIn(const char *from, const char *to, bool afterCr) {
    std::size_t count = 0;
    for (; from < to; ++from) {
        count += *from == '\r' || (*from == '\n' && !afterCr);
        afterCr = *from == '\r';
    }
    return count;
}

// A number's plain form, built as its characters come (an optional sign,
// digits, and an optional point followed by digits): no leading zeros, no
// trailing zeros after the point, no sign for zero. At most keep bytes of it
// are held; a longer one is cut.
class StreamedNumber {
public:
    StreamedNumber(std::string &plain, std::size_t keep) : m_plain(plain), m_keep(keep) {
        m_plain.clear();
    }
    void step(char c) {
        const bool digit = c >= '0' && c <= '9';
        switch (m_state) {
        case Start:
            m_negative = c == '-';
            m_state = digit ? Whole : (c == '+' || c == '-') ? Sign : Not;
            break;
        case Sign:
            m_state = digit ? Whole : Not;
            break;
        case Whole:
            m_state = digit ? Whole : c == '.' ? Point : Not;
            break;
        case Point:
        case Fraction:
            m_state = digit ? Fraction : Not;
            break;
        case Not:
            return;
        }
        if (!digit)
            return;
        if (m_state == Whole)
            wholeDigit(c);
        else if (m_state == Fraction)
            fractionDigit(c);
    }
    bool isNumber() const { return m_state == Whole || m_state == Fraction; }
    bool mayBeNumber() const { return m_state != Not; }
    bool cut() const { return m_cut; }
    // The plain form, once the number has ended.
    std::string_view plain() {
        if (!m_whole)
            m_plain = "0";
        return m_plain;
    }

private:
    void put(char c) {
        if (m_plain.size() < m_keep)
            m_plain += c;
        else
            m_cut = true;
    }
    void wholeDigit(char c) {
        if (!m_whole) {
            if (c == '0')
                return;
            if (m_negative)
                put('-');
            m_whole = true;
        }
        put(c);
    }
    void fractionDigit(char c) {
        if (c == '0') {
            ++m_zeros;
            return;
        }
        if (!m_point) {
            if (!m_whole) {
                if (m_negative)
                    put('-');
                put('0');
                m_whole = true;
            }
            put('.');
            m_point = true;
        }
        for (; m_zeros > 0 && !m_cut; --m_zeros)
            put('0');
        put(c);
    }

    std::string &m_plain;
    std::size_t m_keep;
    enum { Start, Sign, Whole, Point, Fraction, Not } m_state = Start;
    bool m_negative = false;
    bool m_whole = false; // a digit of the plain form is out
    bool m_point = false;
    std::uint64_t m_zeros = 0; // after the point, held back until a digit follows
    bool m_cut = false;
};

} // namespace

// The item rules again, for an item that runs past the window: the bytes go
// through the buffer and at most keep of them are held in m_long.
bool ItemReader::streamItem(ItemView &item, std::size_t keepText, std::size_t keepNumber,
                            bool stopWhenCut) {
    const std::size_t keep = keepText;
    int c = peekByte();
    if (c < 0) {
        resumeWindow();
        return false;
    }
    while (c == ' ' || c == '\t') {
        ++m_pos;
        c = peekByte();
    }
    item = ItemView{};
    item.line = m_line;
    m_long.clear();
    const auto done = [&] {
        item.text = m_long;
        resumeWindow();
        return true;
    };
    if (c < 0)
        return done(); // blanks, then the end of the file
    if (c == '\r' || c == '\n') {
        streamLineEnd();
        return done();
    }
    if (c == ',') {
        ++m_pos;
        return done();
    }
    item.kind = ItemKind::Text;
    if (c == '"') {
        ++m_pos;
        noteQuoteOverLines(); // it goes on past the window, or its line
        bool afterCr = false;
        for (;;) {
            if (peekByte() < 0) {
                m_unclosedQuoteLine = item.line;
                break;
            }
            const char *const from = m_buffer.data() + m_pos;
            const char *const to = m_buffer.data() + m_end;
            const auto *quote = static_cast<const char *>(
                std::memchr(from, '"', static_cast<std::size_t>(to - from)));
            const char *const stop = quote != nullptr ? quote : to;
            m_line += lineEndsIn(from, stop, afterCr);
            afterCr = stop > from && stop[-1] == '\r';
            const auto size = static_cast<std::size_t>(stop - from);
            const std::size_t kept = std::min(size, keep - std::min(keep, m_long.size()));
            m_long.append(from, kept);
            item.cut = item.cut || kept < size;
            if (item.cut && stopWhenCut) {
                item.text = m_long;
                return true;
            }
            m_pos += size;
            if (quote != nullptr) {
                ++m_pos;
                break;
            }
        }
        streamFinishItem();
        return done();
    }
    // Unquoted: the characters up to the next blank, comma or line end decide
    // whether it is a number; a text runs on to the next comma or line end,
    // without the blanks that end it.
    std::size_t significant = 0;
    bool cut = false;
    StreamedNumber number(m_plain, keepNumber);
    bool inWord = true;
    for (;;) {
        c = peekByte();
        if (c < 0)
            break;
        const unsigned char cls = classOf(static_cast<char>(c));
        if (cls == Comma || cls == LineEnd)
            break;
        if (cls == Blank && inWord) {
            if (number.isNumber())
                break;
            inWord = false;
        }
        if (inWord)
            number.step(static_cast<char>(c));
        if (m_long.size() < keep) {
            m_long += static_cast<char>(c);
            if (cls != Blank)
                significant = m_long.size();
        } else if (cls != Blank) {
            cut = true;
            if (stopWhenCut) {
                item.kind = inWord && number.mayBeNumber() ? ItemKind::Number : ItemKind::Text;
                item.text = m_long;
                item.cut = true;
                return true;
            }
        }
        ++m_pos;
    }
    if (inWord && number.isNumber()) {
        item.kind = ItemKind::Number;
        item.text = number.plain();
        item.plain = true;
        item.cut = number.cut();
    } else {
        if (!cut)
            m_long.resize(significant);
        item.text = m_long;
        item.cut = cut;
    }
    streamFinishItem();
    resumeWindow();
    return true;
}

bool ItemReader::nextItemUpTo(ItemView &item, std::size_t longest) {
    if (m_pos == m_limit && !refill())
        return false;
    return streamItem(item, longest, longest, true);
}

std::string_view ItemReader::streamLine() {
    m_long.clear();
    for (;;) {
        const int c = peekByte();
        if (c < 0)
            break;
        if (c == '\r' || c == '\n') {
            streamLineEnd();
            break;
        }
        m_long += static_cast<char>(c);
        ++m_pos;
    }
    resumeWindow();
    return m_long;
}

// Everything but a plain whole number: empty items, quoted and unquoted
// texts, and numbers with a sign, leading zeros or a fraction.
bool ItemReader::scanUnusualItem(const char *p, ItemView &item, std::size_t keepText,
                                 std::size_t keepNumber) {
    const char *const limit = m_buffer.data() + m_limit;
    item.kind = ItemKind::Empty;
    item.text = {};
    item.plain = false;
    if (p == limit) { // blanks, then the end of the file
        m_pos = m_limit;
        return true;
    }
    const unsigned char first = classOf(*p);
    if (first == LineEnd) {
        m_pos = static_cast<std::size_t>(consumeLineEnd(p) - m_buffer.data());
        return true;
    }
    if (first == Comma) {
        m_pos = static_cast<std::size_t>(p + 1 - m_buffer.data());
        return true;
    }
    if (first == Quote) {
        // A quoted text runs to the closing quote, line ends included; one
        // that closes beyond the window is streamed.
        const char *const start = ++p;
        const auto *quote = static_cast<const char *>(
            std::memchr(start, '"', static_cast<std::size_t>(limit - start)));
        if (quote == nullptr && !m_eof) {
            m_pos = static_cast<std::size_t>(start - 1 - m_buffer.data());
            return streamItem(item, keepText, keepNumber, false);
        }
        const char *const end = quote != nullptr ? quote : limit;
        if (const std::size_t lines = lineEndsIn(start, end, false); lines > 0) {
            m_line += lines;
            noteQuoteOverLines();
        }
        item.kind = ItemKind::Text;
        item.text = std::string_view(start, static_cast<std::size_t>(end - start));
        if (quote == nullptr) {
            m_unclosedQuoteLine = item.line;
            noteQuoteOverLines();
        }
        m_pos = static_cast<std::size_t>(finishItem(quote != nullptr ? end + 1 : end) -
                                         m_buffer.data());
        return true;
    }
    // Unquoted: the characters up to the next blank, comma or line end decide;
    // a quote among them makes a text.
    const char *const start = p;
    while (classOf(*p) == Ordinary || classOf(*p) == Quote)
        ++p;
    const bool mayBeNumber = isDigit(*start) || *start == '+' || *start == '-';
    if (mayBeNumber &&
        hasNumberForm(std::string_view(start, static_cast<std::size_t>(p - start)))) {
        item.kind = ItemKind::Number;
        item.text = std::string_view(start, static_cast<std::size_t>(p - start));
        m_pos = static_cast<std::size_t>(finishItem(p) - m_buffer.data());
        return true;
    }
    // Not a number: a text that runs on to the next comma or line end, without
    // the blanks that end it.
    while (classOf(*p) != Comma && classOf(*p) != LineEnd)
        ++p;
    const char *end = p;
    while (classOf(end[-1]) == Blank)
        --end;
    item.kind = ItemKind::Text;
    item.text = std::string_view(start, static_cast<std::size_t>(end - start));
    m_pos = static_cast<std::size_t>(finishItem(p) - m_buffer.data());
    return true;
}

Error ItemReader::atEndError() const {
    return Error{ErrorKind::AtEndOfFile,
                 m_path + ":" + std::to_string(m_line) + ": read past the end of the file"};
}

Result<ItemView> ItemReader::ReadItem() {
    ItemView item;
    if (!nextItem(item))
        return atEndError();
    return item;
}

Result<std::string_view> ItemReader::ReadLine() {
    if (AtEnd())
        return atEndError();
    if (m_partial)
        return streamLine();
    const char *p = m_buffer.data() + m_pos;
    const char *const start = p;
    while (classOf(*p) != LineEnd)
        ++p;
    const std::string_view line(start, static_cast<std::size_t>(p - start));
    m_pos = static_cast<std::size_t>(p - m_buffer.data());
    if (m_pos < m_limit)
        m_pos = static_cast<std::size_t>(consumeLineEnd(p) - m_buffer.data());
    return line;
}

} // namespace vesk
