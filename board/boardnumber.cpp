/*
 * Gives one board number as text, as mil or as an int, whether it is held as an int32 or as plain
 * text. A factory sets the state, and the readers then branch on it. A whole value has its digits
 * made by the first call of text() and kept in the object, while a text value only points at
 * characters its maker keeps alive.
 */
#include "board/boardnumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vesk {

BoardNumber BoardNumber::ofWhole(std::int32_t value) {
    BoardNumber number;
    number.m_state = State::Whole;
    number.m_whole = value;
    return number;
}

BoardNumber BoardNumber::ofPlainText(std::string_view plain, bool cut) {
    BoardNumber number;
    number.m_state = State::Text;
    number.m_text = plain;
    number.m_cut = cut;
    return number;
}

std::string_view BoardNumber::text() const {
    switch (m_state) {
    case State::Absent:
        return {};
    case State::Text:
        return m_text;
    case State::Whole:
        break;
    }
    // Zero means not made yet: even the value 0 has one digit.
    if (m_digitCount == 0) {
        const auto [end, ec] = std::to_chars(m_digits, m_digits + sizeof m_digits, m_whole);
        (void)ec; // twelve characters hold every int32
        m_digitCount = static_cast<unsigned char>(end - m_digits);
    }
    return {m_digits, m_digitCount};
}

double BoardNumber::mil() const {
    switch (m_state) {
    case State::Absent:
        return 0;
    case State::Whole:
        return m_whole;
    case State::Text:
        break;
    }
    // The start of a longer number says nothing of its size, so a cut text counts as 0.
    return m_cut ? 0 : milOfPlainText(m_text);
}

int BoardNumber::toInt(int otherwise) const {
    if (m_state == State::Whole)
        return m_whole;
    if (m_state == State::Absent || m_cut)
        return otherwise;
    int value = 0;
    const auto [end, ec] = std::from_chars(m_text.data(), m_text.data() + m_text.size(), value);
    // Text must be used up to its end: "12.5" stops at the point with 12 and no error, yet gives
    // otherwise.
    return ec == std::errc() && end == m_text.data() + m_text.size() ? value : otherwise;
}

double milOfPlainText(std::string_view plain) {
    // Most numbers of a board are whole and short: read those digit by digit.
    const bool negative = !plain.empty() && plain.front() == '-';
    const std::string_view digits = negative ? plain.substr(1) : plain;
    // Fifteen digits stay below 2^53, so the double is exact and the sum cannot overflow. "12.5"
    // stops at the point and a lone "-" has no digits; both go on to from_chars.
    if (!digits.empty() && digits.size() <= 15) {
        std::int64_t whole = 0;
        std::size_t i = 0;
        while (i < digits.size() && static_cast<unsigned char>(digits[i] - '0') < 10)
            whole = whole * 10 + (digits[i++] - '0');
        if (i == digits.size())
            return static_cast<double>(negative ? -whole : whole);
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return 0;
    return value;
}

} // namespace vesk
