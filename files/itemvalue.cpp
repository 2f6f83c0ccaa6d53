/*
 * Turns text into the plain decimal form that NumberValue stores, and compares stored values with
 * text. NumberValue::parse checks the shape with hasNumberForm before it calls normalizeNumber,
 * which reads the first character without a check of its own and so needs valid text. Numbers stay
 * characters throughout, so no digit is lost to rounding.
 */
#include "files/itemvalue.h"

#include <algorithm>

namespace vesk {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool hasNumberForm(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t intStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    // At least one digit must stand before the point, so "", "-" and ".5" are refused; the last
    // test refuses "5." likewise.
    if (i == intStart)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != '.')
        return false;
    const std::size_t fracStart = ++i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i > fracStart && i == text.size();
}

std::size_t normalizeNumber(std::string_view text, char *out) {
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        ++i;
    }
    std::string_view digits = text.substr(i);
    std::string_view whole = digits;
    std::string_view fraction;
    if (const auto point = digits.find('.'); point != std::string_view::npos) {
        whole = digits.substr(0, point);
        fraction = digits.substr(point + 1);
    }
    // Stops at one digit so that "000" keeps a "0"; the zero test below needs it to drop the sign
    // of "-0.00".
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    const bool zero = whole == "0" && fraction.empty();
    char *p = out;
    if (negative && !zero)
        *p++ = '-';
    p = std::copy(whole.begin(), whole.end(), p);
    if (!fraction.empty()) {
        *p++ = '.';
        p = std::copy(fraction.begin(), fraction.end(), p);
    }
    return static_cast<std::size_t>(p - out);
}

bool NumberValue::parse(std::string_view text, NumberValue *out) {
    if (!hasNumberForm(text))
        return false;
    std::string plain(text.size() + 1, '\0');
    plain.resize(normalizeNumber(text, plain.data()));
    out->m_plain = std::move(plain);
    return true;
}

// Numbers are compared in plain form: one parsed from "1.50" matches "1.5" but not "1.50".
bool MatchesText(const ItemValue &value, std::string_view text) {
    if (const auto *t = std::get_if<TextValue>(&value))
        return t->text == text;
    if (const auto *n = std::get_if<NumberValue>(&value))
        return n->plainText() == text;
    return text.empty();
}

} // namespace vesk
