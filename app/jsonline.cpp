/*
 * Builds a JSON object as text, member by member. Each adding method lets key write the comma and
 * the quoted name, appends its value and returns the object for chaining; the braces are added by
 * str, so m_members can keep growing.
 */
#include "app/jsonline.h"

#include "base/printabletext.h"

namespace vesk {

std::string jsonString(std::string_view value) {
    const std::string shown = printableText(value);
    std::string quoted = "\"";
    quoted.reserve(shown.size() + 2);
    for (const char c : shown) {
        // Runs after printableText, so the backslash of an escape is doubled too: a newline
        // becomes \x0a, then \\x0a, which a JSON reader turns back into \x0a.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

void JsonLine::key(std::string_view name) {
    if (!m_members.empty())
        m_members += ',';
    m_members += jsonString(name) + ':';
}

JsonLine &JsonLine::text(std::string_view name, std::string_view value) {
    key(name);
    m_members += jsonString(value);
    return *this;
}

JsonLine &JsonLine::number(std::string_view name, std::size_t value) {
    key(name);
    m_members += std::to_string(value);
    return *this;
}

JsonLine &JsonLine::boolean(std::string_view name, bool value) {
    key(name);
    m_members += value ? "true" : "false";
    return *this;
}

JsonLine &JsonLine::texts(std::string_view name, const std::vector<std::string> &values) {
    key(name);
    m_members += '[';
    for (std::size_t i = 0; i < values.size(); ++i)
        m_members += (i == 0 ? "" : ",") + jsonString(values[i]);
    m_members += ']';
    return *this;
}

JsonLine &JsonLine::object(std::string_view name, const JsonLine &value) {
    key(name);
    // Copies the text value has now; members added to it later do not appear here.
    m_members += value.str();
    return *this;
}

} // namespace vesk
