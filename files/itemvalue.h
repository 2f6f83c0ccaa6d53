#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace vesk {

struct EmptyValue {
    bool operator==(const EmptyValue &) const = default;
};

// A decimal number kept exactly as read, in its plain form: no sign for zero
// or positive values, a leading "-" otherwise, no leading zeros, no exponent,
// no trailing zeros after the point. Binary floating point would turn a
// coordinate such as 0.1 into a different number on the way out.
class NumberValue {
public:
    // Parses an optional sign, digits, and an optional point followed by
    // digits. Returns false, leaving *out untouched, when text is anything else.
    static bool parse(std::string_view text, NumberValue *out);

    std::string_view plainText() const { return m_plain; }
    bool isNegative() const { return !m_plain.empty() && m_plain.front() == '-'; }
    // The digits without the sign.
    std::string_view magnitude() const {
        return isNegative() ? std::string_view(m_plain).substr(1) : std::string_view(m_plain);
    }

    bool operator==(const NumberValue &) const = default;

private:
    std::string m_plain = "0";
};

struct TextValue {
    std::string text;
    bool operator==(const TextValue &) const = default;
};

using ItemValue = std::variant<EmptyValue, NumberValue, TextValue>;

// True when text reads as a number: an optional sign, digits, and an optional
// point followed by digits.
bool hasNumberForm(std::string_view text);

// True when the value, seen as text, equals text exactly (case-sensitive).
bool MatchesText(const ItemValue &value, std::string_view text);

// Reduces a number's characters (already known to be valid) to its plain form.
// Returns the length written to out, which must hold text.size() + 1 bytes.
std::size_t normalizeNumber(std::string_view text, char *out);

} // namespace vesk
