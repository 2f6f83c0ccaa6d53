#include "conversion/itemreader.h"

#include "base/nativepath.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vesk {

namespace {

constexpr std::size_t ChunkSize = std::size_t(1) << 20;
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
    : m_path(std::move(path)), m_stream(std::move(stream)), m_buffer(ChunkSize + 1),
      m_remaining(remaining) {
    m_buffer.data()[0] = '\n';
}

// Moves the unread rest to the front, reads more of the file, and sets the
// window to end after the last complete line. Returns false when nothing is
// left to read.
bool ItemReader::refill() {
    for (;;) {
        if (m_pos > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
            m_end -= m_pos;
            m_limit = m_limit > m_pos ? m_limit - m_pos : 0;
            m_pos = 0;
        }
        if (!m_eof) {
            if (m_end + 1 >= m_buffer.size())
                m_buffer.grow(m_buffer.size() * 2, m_end);
            const auto room = static_cast<std::size_t>(
                std::min<std::uint64_t>(m_buffer.size() - 1 - m_end, m_remaining));
            auto got = std::size_t(0);
            if (room > 0) {
                m_stream.read(m_buffer.data() + m_end, static_cast<std::streamsize>(room));
                got = static_cast<std::size_t>(m_stream.gcount());
            }
            m_remaining -= got;
            if (got == 0)
                m_eof = true;
            if (const void *stop = std::memchr(m_buffer.data() + m_end, CtrlZ, got)) {
                got = static_cast<std::size_t>(static_cast<const char *>(stop) -
                                               (m_buffer.data() + m_end));
                m_eof = true;
                m_ctrlZ = true;
            }
            m_end += got;
        }
        if (m_eof) {
            // The last line may lack its line end: a sentinel stands in.
            m_limit = m_end;
            m_buffer.data()[m_end] = '\n';
            return m_pos < m_limit;
        }
        // The window ends after the last line end, unless that is a CR at the
        // very end whose LF may still be on its way.
        std::size_t last = m_end;
        while (last > m_pos && classOf(m_buffer.data()[last - 1]) != LineEnd)
            --last;
        if (last == m_end && last > m_pos && m_buffer.data()[last - 1] == '\r') {
            --last;
            while (last > m_pos && classOf(m_buffer.data()[last - 1]) != LineEnd)
                --last;
        }
        if (last > m_pos) {
            m_limit = last;
            return true;
        }
        // Not one whole line yet: read on, growing the buffer as needed.
    }
}

// Everything but a plain whole number: empty items, quoted and unquoted
// texts, and numbers with a sign, leading zeros or a fraction.
bool ItemReader::scanUnusualItem(const char *p, ItemView &item) {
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
        // A quoted text runs to the closing quote; it does not run past its line.
        const char *const start = ++p;
        while (*p != '"' && classOf(*p) != LineEnd)
            ++p;
        item.kind = ItemKind::Text;
        item.text = std::string_view(start, static_cast<std::size_t>(p - start));
        if (*p == '"')
            ++p;
        m_pos = static_cast<std::size_t>(finishItem(p) - m_buffer.data());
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
