#pragma once

#include <string>
#include <string_view>

namespace vesk {

// Decimal arithmetic on the board's number text, so that what a drill file
// says is exactly what the board holds, with no binary rounding on the way.
// Every argument is a number in its plain form (see NumberValue).

// Mil to inch by moving the point three places: trailing zeros dropped, at
// least one digit after the point, the sign kept. 1550 gives "1.55", 12.5
// gives "0.0125", -5 gives "-0.005", 0 gives "0.0".
std::string inchTextFromMil(std::string_view plainMil);

// The same with at least minDecimals digits after the point: a tool's
// diameter (28 gives "0.0280" for 4). Never rounded: a finer size keeps its
// digits, so two sizes never share one text.
std::string inchTextFromMil(std::string_view plainMil, std::size_t minDecimals);

// inchTextFromMil(plainMil) appended to out, with nothing made on the way:
// for the coordinates of a million holes.
void appendInchTextFromMil(std::string &out, std::string_view plainMil);

// At least one digit after the point: 28 gives "28.0", 28.55 stays.
std::string withDecimalPoint(std::string_view plain);

// Mil to millimetres, rounded half away from zero to decimals digits:
// 28 gives "0.711" for 3.
std::string millimetreTextFromMil(std::string_view plainMil, std::size_t decimals);

// Below, equal to or above zero as a is less than, equal to or greater than b.
int compareDecimal(std::string_view a, std::string_view b);

} // namespace vesk
