#pragma once

#include "base/result.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

// A board length in mil, held exactly: a whole count of millionths of a mil,
// so that the board's decimal text comes through every sum and difference
// with no binary rounding.
struct Mil {
    static constexpr std::int64_t PerMil = 1'000'000;

    std::int64_t micromil = 0;

    // The board's number text ("1625", "-31.5", "+.25"). Refused: anything
    // that is not a plain decimal, more than six digits after the point that
    // are not zeros, or more than twelve before it.
    static Result<Mil> fromText(std::string_view text);
    // value / 10^decimals mil, for a number the model holds already scaled;
    // refused as fromText refuses.
    static Result<Mil> fromScaled(std::int64_t value, int decimals);
    static constexpr Mil whole(std::int64_t mil) { return Mil{mil * PerMil}; }

    // The shortest exact decimal text ("31.5", "-0.000125", "0").
    std::string text() const;

    friend constexpr Mil operator+(Mil a, Mil b) { return Mil{a.micromil + b.micromil}; }
    friend constexpr Mil operator-(Mil a, Mil b) { return Mil{a.micromil - b.micromil}; }
    friend constexpr Mil operator-(Mil a) { return Mil{-a.micromil}; }
    friend constexpr auto operator<=>(Mil, Mil) = default;
};

struct Point {
    Mil x;
    Mil y;
    friend constexpr auto operator<=>(const Point &, const Point &) = default;
};

// value / 10^scale as the shortest exact decimal text: trailing zeros
// dropped, no point for a whole number, "-" kept only for a value below zero.
std::string scaledDecimalText(std::int64_t value, int scale);

} // namespace vesk
