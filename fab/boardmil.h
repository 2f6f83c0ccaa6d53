#pragma once

#include "board/boardnumber.h"
#include "fab/mil.h"

#include <climits>
#include <optional>

namespace vesk {

// A board number as an exact length, from its digits; none for a field that
// is absent, cut short, or no plain decimal the length can hold.
inline std::optional<Mil> exactMil(const BoardNumber &number) {
    if (!number.present() || number.cut())
        return std::nullopt;
    // Most board numbers are whole: no text to parse.
    if (const int whole = number.toInt(INT_MIN); whole != INT_MIN)
        return Mil::whole(whole);
    Result<Mil> value = Mil::fromText(number.text());
    if (!value)
        return std::nullopt;
    return value.value();
}

} // namespace vesk
