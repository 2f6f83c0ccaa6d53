#include "itemreader.h"

#include "nativepath.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vesk {

namespace {

constexpr std::size_t ChunkSize = std::size_t(1) << 20;
constexpr char CtrlZ = 26;

enum CharClass : unsigned char { Ordinary, Blank, Comma, LineEnd, Quote };

constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> classes{};
    classes[' '] = Blank;
    classes['\t'] = Blank;
    classes[','] = Comma;
    classes['\r'] = LineEnd;
    classes['\n'] = LineEnd;
    classes['"'] = Quote;
    return classes;
}

constexpr std::array<unsigned char, 256> Classes = makeClasses();

inline unsigned char classOf(char c) {
    return Classes[static_cast<unsigned char>(c)];
}

bool isNumberForm(std::string_view text) {
    const char *p = text.data();
    const char *const end = p + text.size();
    if (p != end && (*p == '+' || *p == '-'))
        ++p;
    const char *const wholeStart = p;
    while (p != end && unsigned(*p - '0') < 10)
        ++p;
    if (p == wholeStart)
        return false;
    if (p == end)
        return true;
    if (*p != '.')
        return false;
    const char *const fractionStart = ++p;
    while (p != end && unsigned(*p - '0') < 10)
        ++p;
    return p == end && p != fractionStart;
}

} // namespace

std::string lastSystemReason() {
    const int code = errno;
    if (code == 0)
        return "cannot be opened";
    return std::generic_category().message(code);
}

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
    errno = 0;
    std::ifstream stream(fsPath, std::ios::binary);
    if (!stream)
        return Error{ErrorKind::CannotOpen, path + ": cannot be read: " + lastSystemReason()};
    return std::unique_ptr<ItemReader>(new ItemReader(path, std::move(stream)));
}

ItemReader::ItemReader(std::string path, std::ifstream stream)
    : m_path(std::move(path)), m_stream(std::move(stream)), m_buffer(ChunkSize) {}

// Brings more of the file into the buffer, keeping everything from m_mark on.
// Returns false when the file has nothing more to give.
bool ItemReader::refill() {
    if (m_eof)
        return false;
    if (m_mark > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_mark, m_end - m_mark);
        m_end -= m_mark;
        m_pos -= m_mark;
        m_mark = 0;
    }
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    m_stream.read(m_buffer.data() + m_end, static_cast<std::streamsize>(m_buffer.size() - m_end));
    auto got = static_cast<std::size_t>(m_stream.gcount());
    if (got == 0) {
        m_eof = true;
        return false;
    }
    if (const void *stop = std::memchr(m_buffer.data() + m_end, CtrlZ, got)) {
        got = static_cast<std::size_t>(static_cast<const char *>(stop) - (m_buffer.data() + m_end));
        m_eof = true;
    }
    m_end += got;
    return got > 0;
}

inline bool ItemReader::available() {
    return m_pos < m_end || refill();
}

bool ItemReader::AtEnd() {
    m_mark = m_pos;
    return !available();
}

void ItemReader::skipBlanks() {
    for (;;) {
        while (m_pos < m_end && classOf(m_buffer[m_pos]) == Blank)
            ++m_pos;
        if (m_pos < m_end || !refill())
            return;
    }
}

void ItemReader::consumeLineEnd() {
    const char first = m_buffer[m_pos++];
    ++m_line;
    if (first == '\r' && available() && m_buffer[m_pos] == '\n')
        ++m_pos;
}

// After an item: blanks, then at most one comma or line end.
void ItemReader::finishItem() {
    skipBlanks();
    if (!available())
        return;
    const unsigned char cls = classOf(m_buffer[m_pos]);
    if (cls == Comma)
        ++m_pos;
    else if (cls == LineEnd)
        consumeLineEnd();
}

Error ItemReader::atEndError() const {
    return Error{ErrorKind::AtEndOfFile,
                 m_path + ":" + std::to_string(m_line) + ": read past the end of the file"};
}

Result<ItemView> ItemReader::ReadItem() {
    m_mark = m_pos;
    if (!available())
        return atEndError();
    skipBlanks();
    m_mark = m_pos;
    ItemView item;
    item.line = m_line;
    if (!available())
        return item;
    const unsigned char first = classOf(m_buffer[m_pos]);
    if (first == LineEnd) {
        consumeLineEnd();
        return item;
    }
    if (first == Comma) {
        ++m_pos;
        return item;
    }
    if (first == Quote) {
        // A quoted text runs to the closing quote; it does not run past its line.
        m_mark = ++m_pos;
        for (;;) {
            while (m_pos < m_end && m_buffer[m_pos] != '"' && classOf(m_buffer[m_pos]) != LineEnd)
                ++m_pos;
            if (m_pos < m_end || !refill())
                break;
        }
        std::size_t length = m_pos - m_mark;
        if (m_pos < m_end && m_buffer[m_pos] == '"')
            ++m_pos;
        finishItem();
        item.kind = ItemKind::Text;
        item.text = marked(length);
        return item;
    }

    // Unquoted: the characters up to the next blank, comma or line end decide.
    for (;;) {
        while (m_pos < m_end && classOf(m_buffer[m_pos]) == Ordinary)
            ++m_pos;
        if (m_pos < m_end || !refill())
            break;
    }
    std::size_t length = m_pos - m_mark;
    if (isNumberForm(marked(length))) {
        finishItem();
        item.kind = ItemKind::Number;
        item.text = marked(length);
        return item;
    }
    // Not a number: a text that runs on to the next comma or line end.
    for (;;) {
        while (m_pos < m_end && classOf(m_buffer[m_pos]) <= Blank)
            ++m_pos;
        if (m_pos < m_end && classOf(m_buffer[m_pos]) == Quote) {
            ++m_pos;
            continue;
        }
        if (m_pos < m_end || !refill())
            break;
    }
    length = m_pos - m_mark;
    while (length > 0 && classOf(m_buffer[m_mark + length - 1]) == Blank)
        --length;
    finishItem();
    item.kind = ItemKind::Text;
    item.text = marked(length);
    return item;
}

Result<std::string_view> ItemReader::ReadLine() {
    m_mark = m_pos;
    if (!available())
        return atEndError();
    for (;;) {
        while (m_pos < m_end && classOf(m_buffer[m_pos]) != LineEnd)
            ++m_pos;
        if (m_pos < m_end || !refill())
            break;
    }
    const std::size_t length = m_pos - m_mark;
    if (m_pos < m_end)
        consumeLineEnd();
    return marked(length);
}

} // namespace vesk
