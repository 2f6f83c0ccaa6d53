#pragma once

#include "itemvalue.h"
#include "result.h"

#include <cstddef>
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
};

ItemValue toItemValue(const ItemView &item);

// Reads one text file item by item or line by line, through one large buffer,
// so a board of millions of items costs neither a system call nor an
// allocation per item. CR LF, CR and LF each end a line; a tab is a blank; a
// byte 26 (Ctrl-Z) ends the file.
class ItemReader {
public:
    static Result<std::unique_ptr<ItemReader>> open(const std::string &path);

    ItemReader(const ItemReader &) = delete;
    ItemReader &operator=(const ItemReader &) = delete;

    bool AtEnd();
    Result<ItemView> ReadItem();
    Result<std::string_view> ReadLine();

    const std::string &path() const { return m_path; }
    // The line the next character belongs to.
    std::size_t line() const { return m_line; }

private:
    ItemReader(std::string path, std::ifstream stream);

    bool available();
    bool refill();
    void skipBlanks();
    void consumeLineEnd();
    void finishItem();
    std::string_view marked(std::size_t length) const { return {m_buffer.data() + m_mark, length}; }
    Error atEndError() const;

    std::string m_path;
    std::ifstream m_stream;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::size_t m_mark = 0; // start of the bytes a refill must keep
    std::size_t m_line = 1;
    bool m_eof = false;
};

} // namespace vesk
