/*
 * Converts between decimal text, scaled integers and the whole count of millionths of a mil, using
 * integer arithmetic throughout so that no digit is rounded. Both ways in refuse a value that is
 * too fine or too large with a BadBoard error quoting it; the way out drops the zeros that carry
 * nothing.
 */
#include "fab/mil.h"

#include <cstdlib>

namespace vesk {

namespace {

constexpr int MaxDecimals = 6;
// Twelve digits and six decimals make at most eighteen digits, which fit a signed 64-bit count.
constexpr std::size_t MaxWholeDigits = 12;

Error notALength(std::string_view text, std::string_view why) {
    return Error{ErrorKind::BadBoard,
                 "\"" + std::string(text) + "\" is not a length in mil: " + std::string(why)};
}

} // namespace

Result<Mil> Mil::fromText(std::string_view text) {
    std::string_view rest = text;
    bool negative = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const std::size_t point = rest.find('.');
    // Without a point, find gives npos and substr takes the whole rest. A second point falls into
    // the fraction and fails the digit test.
    std::string_view whole = rest.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
    const auto digitsOnly = [](std::string_view digits) {
        return digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // One side may be empty, as in "5." or ".25", but not both, so "", "-" and "." are refused.
    if ((whole.empty() && fraction.empty()) || !digitsOnly(whole) || !digitsOnly(fraction))
        return notALength(text, "not a plain decimal number");
    // Zeros that carry no value go before the lengths are tested, so that padding alone does not
    // get a number refused.
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    if (whole.size() > MaxWholeDigits)
        return notALength(text, "too large");
    if (fraction.size() > MaxDecimals)
        return notALength(text, "finer than a millionth of a mil");
    std::int64_t value = 0;
    for (const char c : whole)
        value = value * 10 + (c - '0');
    // Fills the fraction up to six digits: "-31.5" gives 31, then 315, then 31500000, negated at
    // the end.
    for (int i = 0; i < MaxDecimals; ++i)
        value = value * 10 + (i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0);
    return Mil{negative ? -value : value};
}

Result<Mil> Mil::fromScaled(std::int64_t value, int decimals) {
    if (decimals < 0)
        return notALength(std::to_string(value), "a negative scale");
    // Sheds decimals while they are zeros: 12500 with 8 decimals becomes 125 with 6, which is
    // 0.000125 mil.
    while (decimals > MaxDecimals && value % 10 == 0) {
        value /= 10;
        --decimals;
    }
    const std::string shown = scaledDecimalText(value, decimals);
    if (decimals > MaxDecimals)
        return notALength(shown, "finer than a millionth of a mil");
    std::int64_t factor = 1;
    for (int i = decimals; i < MaxDecimals; ++i)
        factor *= 10;
    constexpr std::int64_t limit = 1'000'000'000'000'000'000;
    // Compared before multiplying, so the product cannot overflow. With 0 decimals the factor is
    // 1000000, and whole values from 10^12 mil up are refused, matching fromText's twelve digits.
    if (std::llabs(value) >= limit / factor)
        return notALength(shown, "too large");
    return Mil{value * factor};
}

std::string Mil::text() const {
    return scaledDecimalText(micromil, MaxDecimals);
}

std::string scaledDecimalText(std::int64_t value, int scale) {
    const bool negative = value < 0;
    // Digits of the magnitude, without overflow at the lowest value.
    std::string digits;
    std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    // Runs at least once, so zero gives "0".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    // Pads so that a digit is left before the point: -125 at scale 6 becomes "0000125", then
    // "-0.000125".
    if (scale > 0 && digits.size() < static_cast<std::size_t>(scale) + 1)
        digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    std::string out = negative ? "-" : "";
    // A negative scale multiplies: 12 at scale -2 is "1200".
    if (scale <= 0) {
        out += digits;
        out.append(static_cast<std::size_t>(-scale), '0');
        return out;
    }
    std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(scale));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    out += digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

} // namespace vesk
