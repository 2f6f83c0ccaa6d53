/*
 * Checks arithmetic done on decimal text: mil to inch, mil to millimetre, and ordering by value.
 * Inputs and results stay strings, so a value of twenty digits keeps all of them.
 */
#include "fab/decimaltext.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// decimals is the least number of decimals, not a limit: with 4, 28 mil is padded to 0.0280, while
// 28.55 mil keeps its five as 0.02855.
struct InchCase {
    const char *mil;
    std::size_t decimals;
    const char *inch;
};

TEST(DecimalText, InchTextMovesThePointThreePlaces) {
    const InchCase cases[] = {
        {"1550", 1, "1.55"},
        {"12.5", 1, "0.0125"},
        {"-5", 1, "-0.005"},
        {"0", 1, "0.0"},
        {"1000", 1, "1.0"},
        {"100", 1, "0.1"},
        {"1825", 1, "1.825"},
        {"-1550", 1, "-1.55"},
        {"0.001", 1, "0.000001"},
        {"123456.789", 1, "123.456789"},
        {"99999999999999999999", 1, "99999999999999999.999"},
        {"28", 4, "0.0280"},
        {"28.55", 4, "0.02855"},
        {"1000", 4, "1.0000"},
        {"125", 4, "0.1250"},
        {"0.5", 4, "0.0005"},
    };
    for (const InchCase &c : cases)
        EXPECT_EQ(inchTextFromMil(c.mil, c.decimals), c.inch) << c.mil;
    EXPECT_EQ(inchTextFromMil("1550"), "1.55");
}

TEST(DecimalText, MilAndMillimetreColumns) {
    const std::pair<const char *, const char *> mil[] = {
        {"28", "28.0"}, {"28.55", "28.55"}, {"0", "0.0"}, {"100", "100.0"}};
    for (const auto &[plain, text] : mil)
        EXPECT_EQ(withDecimalPoint(plain), text) << plain;
    const std::pair<const char *, const char *> mm[] = {
        {"28", "0.711"},     {"40", "1.016"},    {"0.5", "0.013"}, // 0.0127
        {"19.685", "0.500"}, {"1000", "25.400"}, {"100000", "2540.000"}, {"39.37", "1.000"},
        {"0", "0.000"},      {"-28", "-0.711"},  {"0.01", "0.000"},
    };
    // Unlike the inch text, this one is rounded to three decimals: 0.5 mil is 0.0127 mm and gives
    // 0.013, and 0.01 mil gives 0.000.
    for (const auto &[plain, text] : mm)
        EXPECT_EQ(millimetreTextFromMil(plain, 3), text) << plain;
}

TEST(DecimalText, ComparesByValue) {
    const std::tuple<const char *, const char *, int> cases[] = {
        {"28", "100", -1},     {"100", "28", 1},  {"28", "28", 0},
        {"28.5", "28.55", -1}, {"9.9", "10", -1}, {"-5", "3", -1},
        {"-5", "-3", -1},      {"0.001", "0", 1}, {"28", "28.0", 0},
    };
    for (const auto &[a, b, order] : cases) {
        const int got = compareDecimal(a, b);
        // The result is folded to -1, 0 or 1, so the test relies on its sign and not on its size.
        EXPECT_EQ((got > 0) - (got < 0), order) << a << " vs " << b;
    }
}

} // namespace
} // namespace vesk
