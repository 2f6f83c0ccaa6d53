#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// One JSON object on one line, its members in the order added. Texts are
// made printable first (control characters and bytes that are not UTF-8
// become the escapes the program shows everywhere, \x0a), so the line is
// valid UTF-8 and a JSON reader gets what a text line would have shown.
class JsonLine {
public:
    JsonLine &text(std::string_view key, std::string_view value);
    JsonLine &number(std::string_view key, std::size_t value);
    JsonLine &boolean(std::string_view key, bool value);
    JsonLine &texts(std::string_view key, const std::vector<std::string> &values);
    JsonLine &object(std::string_view key, const JsonLine &value);

    std::string str() const { return "{" + m_members + "}"; }

private:
    void key(std::string_view name);

    std::string m_members;
};

// value as a JSON string, quotes included.
std::string jsonString(std::string_view value);

} // namespace vesk
