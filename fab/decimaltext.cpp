/*
 * Converts lengths in mil, held as plain decimal text, into inch or millimetre text and compares
 * such texts, working on the digits so that no binary rounding enters. Text is first cut into
 * sign, whole digits and fraction digits; unit changes then move the point or multiply digit by
 * digit, and the sign is put back last, once it is known whether the result is zero. The input
 * must be an optional sign, digits and at most one point: nothing here checks for other characters
 * or an exponent.
 */
#include "fab/decimaltext.h"

#include <algorithm>

namespace vesk {

namespace {

// The views point into the caller's text, so a Parts must not outlive it.
struct Parts {
    bool negative = false;
    std::string_view whole;    // digits before the point, at least one
    std::string_view fraction; // digits after it, maybe none
};

Parts split(std::string_view plain) {
    Parts parts;
    if (!plain.empty() && (plain.front() == '-' || plain.front() == '+')) {
        parts.negative = plain.front() == '-';
        plain.remove_prefix(1);
    }
    const std::size_t point = plain.find('.');
    parts.whole = plain.substr(0, point);
    if (point != std::string_view::npos)
        parts.fraction = plain.substr(point + 1);
    // ".5" and empty text both get a whole part of "0"; later code subtracts one from the size of
    // the whole part and relies on this.
    if (parts.whole.empty())
        parts.whole = "0";
    return parts;
}

// Digits with the point moved places to the left, trailing zeros kept.
void shiftLeft(const Parts &parts, std::size_t places, std::string &whole, std::string &fraction) {
    std::string digits(parts.whole);
    digits.append(parts.fraction);
    std::size_t point = parts.whole.size();
    // Zeros in front leave at least one digit before the moved point: "5" moved 3 places becomes
    // "0005", then "0" and "005".
    if (point < places + 1) {
        digits.insert(0, places + 1 - point, '0');
        point = places + 1;
    }
    point -= places;
    whole = digits.substr(0, point);
    fraction = digits.substr(point);
    // A whole part of nothing but zeros finds no other digit, so the bound keeps its last zero.
    const std::size_t first = std::min(whole.find_first_not_of('0'), whole.size() - 1);
    whole.erase(0, first);
}

std::string joined(bool negative, const std::string &whole, std::string fraction,
                   std::size_t minDecimals) {
    while (fraction.size() > minDecimals && fraction.back() == '0')
        fraction.pop_back();
    if (fraction.size() < minDecimals)
        fraction.append(minDecimals - fraction.size(), '0');
    // Tested on the finished digits, so that minus zero is written without a sign.
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = negative && !zero ? "-" : "";
    out += whole;
    out += '.';
    out += fraction;
    return out;
}

} // namespace

std::string inchTextFromMil(std::string_view plainMil) {
    return inchTextFromMil(plainMil, 1);
}

std::string inchTextFromMil(std::string_view plainMil, std::size_t minDecimals) {
    const Parts parts = split(plainMil);
    std::string whole;
    std::string fraction;
    shiftLeft(parts, 3, whole, fraction);
    // Even a request for 0 decimals gets one, so a digit always follows the point.
    return joined(parts.negative, whole, std::move(fraction),
                  std::max<std::size_t>(minDecimals, 1));
}

// Gives the same text as inchTextFromMil with one decimal, but reads the digits in place instead
// of building strings. plainMil must not view out itself, since appending may move its storage.
void appendInchTextFromMil(std::string &out, std::string_view plainMil) {
    // The digits of whole and fraction one after another, with zeros in
    // front where the whole part is shorter than the three places moved.
    const Parts parts = split(plainMil);
    const std::size_t wholeSize = parts.whole.size();
    const std::size_t pad = wholeSize < 4 ? 4 - wholeSize : 0;
    const std::size_t length = pad + wholeSize + parts.fraction.size();
    const auto digit = [&](std::size_t i) {
        if (i < pad)
            return '0';
        i -= pad;
        return i < wholeSize ? parts.whole[i] : parts.fraction[i - wholeSize];
    };
    // At least 1 thanks to the padding: "1250" has its point at 1 and gives 1.25, "5" is read as
    // 0005 and gives 0.005.
    const std::size_t point = pad + wholeSize - 3;
    std::size_t first = 0;
    while (first + 1 < point && digit(first) == '0')
        ++first;
    std::size_t end = length;
    while (end > point + 1 && digit(end - 1) == '0')
        --end;
    bool zero = first + 1 == point && digit(first) == '0';
    for (std::size_t i = point; zero && i < end; ++i)
        zero = digit(i) == '0';
    if (parts.negative && !zero)
        out += '-';
    for (std::size_t i = first; i < point; ++i)
        out += digit(i);
    out += '.';
    // The whole fraction was trailing zeros; one is written back.
    if (end == point)
        out += '0';
    for (std::size_t i = point; i < end; ++i)
        out += digit(i);
}

// Only the fraction changes, to at least one digit without spare trailing zeros: "12" gives
// "12.0", "12.50" gives "12.5".
std::string withDecimalPoint(std::string_view plain) {
    const Parts parts = split(plain);
    std::string whole(parts.whole);
    return joined(parts.negative, whole, std::string(parts.fraction), 1);
}

std::string millimetreTextFromMil(std::string_view plainMil, std::size_t decimals) {
    // One mil is 0.0254 mm exactly: multiply the digits by 254 and put the
    // point four places further left.
    const Parts parts = split(plainMil);
    std::string digits(parts.whole);
    digits.append(parts.fraction);
    // A factor below 1000 adds at most three digits, which the carry left after the loop fills.
    std::string product(digits.size() + 3, '0');
    unsigned carry = 0;
    for (std::size_t i = digits.size(), out = product.size(); i-- > 0;) {
        const unsigned value = static_cast<unsigned>(digits[i] - '0') * 254 + carry;
        product[--out] = static_cast<char>('0' + value % 10);
        carry = value / 10;
    }
    for (std::size_t out = 3; carry > 0;) {
        product[--out] = static_cast<char>('0' + carry % 10);
        carry /= 10;
    }
    const std::size_t scale = parts.fraction.size() + 4;
    // Round at decimals digits after the point.
    if (scale > decimals) {
        const std::size_t dropped = scale - decimals;
        // One digit must remain once the dropped ones are cut off.
        if (product.size() < dropped + 1)
            product.insert(0, dropped + 1 - product.size(), '0');
        // The first dropped digit decides, and the sign is held apart, so a half rounds away from
        // zero. "5" mil at 2 decimals: product 1270, two digits dropped, the 7 lifts 12 to 13,
        // giving 0.13.
        const bool up = product[product.size() - dropped] >= '5';
        product.resize(product.size() - dropped);
        // Room for a carry through all nines: 0999 becomes 1000.
        product.insert(product.begin(), '0');
        for (std::size_t i = product.size(); up && i-- > 0;) {
            if (product[i] == '9') {
                product[i] = '0';
            } else {
                ++product[i];
                break;
            }
        }
    } else {
        product.append(decimals - scale, '0');
    }
    if (product.size() < decimals + 1)
        product.insert(0, decimals + 1 - product.size(), '0');
    std::string whole = product.substr(0, product.size() - decimals);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    std::string fraction = product.substr(product.size() - decimals);
    // Judged after rounding: "-0.1" at 2 decimals comes out as "0.00", with no minus.
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = parts.negative && !zero ? "-" : "";
    out += whole;
    if (decimals > 0) {
        out += '.';
        out += fraction;
    }
    return out;
}

// Returns -1, 0 or 1 by value, not by spelling: "-0" equals "0", and "1.5" equals "01.50".
int compareDecimal(std::string_view a, std::string_view b) {
    const Parts x = split(a);
    const Parts y = split(b);
    const auto isZero = [](const Parts &p) {
        return p.whole.find_first_not_of('0') == std::string_view::npos &&
               p.fraction.find_first_not_of('0') == std::string_view::npos;
    };
    const bool xNegative = x.negative && !isZero(x);
    const bool yNegative = y.negative && !isZero(y);
    if (xNegative != yNegative)
        return xNegative ? -1 : 1;
    const auto magnitude = [](const Parts &p, const Parts &q) {
        std::string_view pw =
            p.whole.substr(std::min(p.whole.find_first_not_of('0'), p.whole.size()));
        std::string_view qw =
            q.whole.substr(std::min(q.whole.find_first_not_of('0'), q.whole.size()));
        // Without leading zeros the longer whole part is the larger, and at equal length the order
        // of the characters is the order of the numbers.
        if (pw.size() != qw.size())
            return pw.size() < qw.size() ? -1 : 1;
        if (const int c = pw.compare(qw); c != 0)
            return c < 0 ? -1 : 1;
        const std::size_t n = std::max(p.fraction.size(), q.fraction.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char pc = i < p.fraction.size() ? p.fraction[i] : '0';
            const char qc = i < q.fraction.size() ? q.fraction[i] : '0';
            if (pc != qc)
                return pc < qc ? -1 : 1;
        }
        return 0;
    };
    const int order = magnitude(x, y);
    // Both have the same sign here; of two negative numbers the one with the larger magnitude is
    // the smaller.
    return xNegative ? -order : order;
}

} // namespace vesk
