/*
 * Checks which texts parse as numbers, the plain text a number is reduced to, and how a value
 * compares with a given text. The comparisons rest on the parsing: a number is matched by its
 * plain text, so several spellings of one value match the same word.
 */
#include "files/itemvalue.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk {
namespace {

struct NumberCase {
    const char *text;
    std::optional<std::string_view> plain; // nullopt: not a number
};

void PrintTo(const NumberCase &c, std::ostream *out) {
    *out << '"' << c.text << '"';
}

class NumberForms : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberForms, ParseToPlainText) {
    const NumberCase &c = GetParam();
    NumberValue number;
    const bool parsed = NumberValue::parse(c.text, &number);
    // Stops the test on a disagreement, so below a parsed number always has a plain text to
    // dereference.
    ASSERT_EQ(parsed, c.plain.has_value()) << c.text;
    if (parsed) {
        EXPECT_EQ(number.plainText(), *c.plain) << c.text;
    }
}

// Zeros that add nothing go from both ends, so "-007.100" becomes "-7.1", and a zero loses its
// sign. The 20-digit case comes back digit for digit, which neither a signed 64-bit integer nor a
// double could manage. A point needs digits on both sides.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberForms,
    ::testing::Values(NumberCase{"1200", "1200"}, NumberCase{"-35", "-35"}, NumberCase{"0", "0"},
                      NumberCase{"-0", "0"}, NumberCase{"+7", "7"}, NumberCase{"013", "13"},
                      NumberCase{"12.50", "12.5"}, NumberCase{"13.0", "13"},
                      NumberCase{"-0.000", "0"}, NumberCase{"0.25", "0.25"},
                      NumberCase{"-007.100", "-7.1"},
                      NumberCase{"12345678901234567890", "12345678901234567890"},
                      NumberCase{"12.", std::nullopt}, NumberCase{".5", std::nullopt},
                      NumberCase{"1e5", std::nullopt}, NumberCase{"0x10", std::nullopt},
                      NumberCase{"+", std::nullopt}, NumberCase{"-", std::nullopt},
                      NumberCase{"", std::nullopt}, NumberCase{"1.2.3", std::nullopt},
                      NumberCase{"1k5", std::nullopt}, NumberCase{"--1", std::nullopt}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

ItemValue number(const char *text) {
    NumberValue n;
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(NumberValue::parse(text, &n));
    return n;
}

TEST(MatchesText, ComparesTheValueSeenAsText) {
    EXPECT_TRUE(MatchesText(TextValue{"CP"}, "CP"));
    EXPECT_FALSE(MatchesText(TextValue{"cp"}, "CP"));
    // Text is compared exactly: case and a trailing blank both count.
    EXPECT_FALSE(MatchesText(TextValue{"CP "}, "CP"));
    EXPECT_TRUE(MatchesText(number("13"), "13"));
    EXPECT_TRUE(MatchesText(number("013"), "13"));
    EXPECT_TRUE(MatchesText(number("+13"), "13"));
    EXPECT_TRUE(MatchesText(number("13.0"), "13"));
    EXPECT_FALSE(MatchesText(number("130"), "13"));
    EXPECT_TRUE(MatchesText(TextValue{"13"}, "13"));
    EXPECT_TRUE(MatchesText(EmptyValue{}, ""));
    EXPECT_FALSE(MatchesText(EmptyValue{}, "13"));
}

} // namespace
} // namespace vesk
