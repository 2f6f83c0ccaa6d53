#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk {

// How a record of the model keeps one number: four bytes. A whole number
// from -2^30 to 2^30 - 1 stands in the code itself (bit 0 clear); any other
// (a fraction, a longer number) is an index into the wide numbers of the
// part of the model that holds the record, whose plain text is kept exactly.
using NumberCode = std::uint32_t;
inline constexpr NumberCode AbsentNumber = 0xFFFFFFFF; // a field the record does not hold
inline constexpr std::int32_t NumberCodeMin = -(std::int32_t(1) << 30);
inline constexpr std::int32_t NumberCodeMax = (std::int32_t(1) << 30) - 1;

constexpr NumberCode wholeNumberCode(std::int32_t value) {
    return static_cast<NumberCode>(value) << 1;
}
constexpr NumberCode wideNumberCode(std::uint32_t index) {
    return index << 1 | 1;
}

// A number's plain decimal text in its part's byte arena.
struct WideNumber {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    bool cut = false; // longer than the model keeps: text holds its beginning
};

// One number of a record, as a value: its plain decimal text (no sign for
// zero or positive values, no leading zeros, no trailing zeros after a point,
// exactly as the point file writes it) and its value in mil. A field the
// record does not hold, or could not read as a number, is absent.
class BoardNumber {
public:
    BoardNumber() = default; // absent
    static BoardNumber ofWhole(std::int32_t value);
    // plain must stay valid as long as the number is used (the model's arena).
    static BoardNumber ofPlainText(std::string_view plain, bool cut);

    bool present() const { return m_state != State::Absent; }
    // The plain decimal text; empty when absent. Valid while this value lives.
    std::string_view text() const;
    // The value in mil (board units, 1/1000 inch); 0 when absent, or when the
    // text does not fit a double.
    double mil() const;
    // The value when it is a whole number that fits an int, else otherwise.
    int toInt(int otherwise = -1) const;
    // The number was longer than the model keeps; its text is only its start.
    bool cut() const { return m_cut; }

    bool operator==(const BoardNumber &other) const { return text() == other.text(); }

private:
    enum class State : unsigned char { Absent, Whole, Text };
    State m_state = State::Absent;
    bool m_cut = false;
    mutable unsigned char m_digitCount = 0; // of m_digits, once made
    std::int32_t m_whole = 0;
    mutable char m_digits[12] = {};
    std::string_view m_text;
};

// A number's value in mil from its plain text, as every reader of the board
// computes it: 0 for a text that does not fit a double.
double milOfPlainText(std::string_view plain);

} // namespace vesk
