/*
 * Pins down a fixed-point length that counts millionths of a mil in a 64-bit integer. Text and
 * scaled integers go in through conversions that give either a length or an error; a number finer
 * than a millionth is refused, not rounded. Text comes out in its shortest form, so a round trip
 * keeps the value but not always the spelling: "007.10" comes back as "7.1".
 */
#include "fab/mil.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

TEST(Mil, ReadsTheBoardsDecimalTextExactly) {
    const struct {
        const char *text;
        std::optional<std::int64_t> micromil; // none: refused
        const char *shown;
    } cases[] = {
        {"1625", 1'625'000'000, "1625"},
        {"-31.5", -31'500'000, "-31.5"},
        {"+.25", 250'000, "0.25"},
        {"0.000001", 1, "0.000001"},
        {"12.3456780000", 12'345'678, "12.345678"},
        {"-0", 0, "0"},
        {"007.10", 7'100'000, "7.1"},
        {"999999999999", 999'999'999'999'000'000, "999999999999"},
        {"0.0000001", std::nullopt, ""},
        {"1000000000000", std::nullopt, ""},
        {"1e3", std::nullopt, ""},
        {"", std::nullopt, ""},
        {".", std::nullopt, ""},
        {"-", std::nullopt, ""},
        {"1.2.3", std::nullopt, ""},
        {" 12", std::nullopt, ""},
    };
    for (const auto &c : cases) {
        const Result<Mil> mil = Mil::fromText(c.text);
        // Asserted, not just expected: a length accepted against the table would otherwise reach
        // *c.micromil below with no value in it.
        ASSERT_EQ(mil.ok(), c.micromil.has_value()) << c.text;
        if (!mil) {
            EXPECT_NE(mil.error().message.find(std::string("\"") + c.text + "\""),
                      std::string::npos)
                << mil.error().message;
            continue;
        }
        EXPECT_EQ(mil.value().micromil, *c.micromil) << c.text;
        EXPECT_EQ(mil.value().text(), c.shown) << c.text;
    }
}

TEST(Mil, TakesNumbersTheModelHoldsScaled) {
    EXPECT_EQ(Mil::fromScaled(315, 1).value().micromil, 31'500'000);
    EXPECT_EQ(Mil::fromScaled(-7, 0).value().micromil, -7'000'000);
    // 12'000 with nine decimals is 0.000012 mil, or 12 millionths; 12'001 would need 12.001 of
    // them and is refused.
    EXPECT_EQ(Mil::fromScaled(12'000, 9).value().micromil, 12);
    EXPECT_FALSE(Mil::fromScaled(12'001, 9).ok());
    EXPECT_FALSE(Mil::fromScaled(1'000'000'000'000, 0).ok());
    EXPECT_FALSE(Mil::fromScaled(1, -1).ok());
}

TEST(Mil, WritesScaledDecimalsInTheirShortestForm) {
    EXPECT_EQ(scaledDecimalText(12'500, 6), "0.0125");
    EXPECT_EQ(scaledDecimalText(-5, 3), "-0.005");
    EXPECT_EQ(scaledDecimalText(0, 9), "0");
    EXPECT_EQ(scaledDecimalText(1'550, 3), "1.55");
    EXPECT_EQ(scaledDecimalText(42, 0), "42");
    // The lowest 64-bit value has no positive counterpart, so writing the sign and then negating
    // in the same type would overflow.
    EXPECT_EQ(scaledDecimalText(std::numeric_limits<std::int64_t>::min(), 18),
              "-9.223372036854775808");
}

} // namespace
} // namespace vesk
