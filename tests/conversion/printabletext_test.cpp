// Messages show control characters and bytes that are not UTF-8 as escapes,
// and every other character as it is.

#include "base/printabletext.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(PrintableText, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"board.pcb", "board.pcb"},
        {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"esc\x1b[2J del\x7f", "esc\\x1b[2J del\\x7f"},
        {"C1 \xc2\x85 \xc2\x9b", "C1 \\u0085 \\u009b"}, // NEL, CSI
        {"\xc3\xa4\xc3\xb6 \xe2\x82\xac \xf0\x9f\x94\xa9",
         "\xc3\xa4\xc3\xb6 \xe2\x82\xac \xf0\x9f\x94\xa9"},
        {"\xc2\xa0", "\xc2\xa0"},                                // U+00A0, the first past C1
        {"\xff \xc3", "\\xff \\xc3"},                            // no lead byte; cut short
        {"\xc0\xaf \xed\xa0\x80", "\\xc0\\xaf \\xed\\xa0\\x80"}, // overlong; a surrogate
    };
    for (const auto &c : cases)
        EXPECT_EQ(printableText(c.text), c.shown) << c.shown;
}

// For a drill program: ASCII only, every other byte escaped.
TEST(PrintableText, InAsciiEveryByteOutsideItIsEscaped) {
    EXPECT_EQ(printableAscii("MAX232.pcb"), "MAX232.pcb");
    EXPECT_EQ(printableAscii("a\r\nM30 \x7f~"), "a\\x0d\\x0aM30 \\x7f~");
    EXPECT_EQ(printableAscii("M\xc3\xbcller \xe9"), "M\\xc3\\xbcller \\xe9");
    EXPECT_EQ(printableAscii(std::string("\0", 1)), "\\x00");
}

} // namespace
} // namespace vesk
