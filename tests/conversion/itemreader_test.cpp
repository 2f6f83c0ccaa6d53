/*
 * Checks how a file's bytes are cut into numbers, texts and empty items, and which line each item
 * is put on. The table cases go through allItems, which opens the bytes in a FileTable, reads
 * until AtEnd and joins a short tag for each item, so that a whole file compares as one string.
 * Later tests open an ItemReader directly to look at line numbers, cut items and numbers read in
 * pairs. Inputs of several megabytes repeat the same rules on items that cannot be taken in small
 * pieces.
 */
#include "files/filetable.h"
#include "files/itemreader.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace vesk {
namespace {

using testing::ScratchDir;

// Every item of a file, each as N<plain>, T[<text>] or E, joined by blanks.
std::string allItems(const std::string &bytes) {
    ScratchDir dir;
    FileTable files;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_TRUE(files.OpenForInput(1, dir.write("items", bytes)).ok());
    std::string out;
    // The end has to be asked for before each read, since a read at the end fails with
    // AtEndOfFile.
    while (!files.AtEnd(1)) {
        const auto item = files.ReadItem(1);
        // The message takes the place of the items, so a failed read shows up in the caller's
        // comparison.
        if (!item)
            return "read failed: " + item.error().message;
        if (!out.empty())
            out += ' ';
        const ItemValue &v = item.value();
        if (const auto *n = std::get_if<NumberValue>(&v))
            out += "N" + std::string(n->plainText());
        else if (const auto *t = std::get_if<TextValue>(&v))
            out += "T[" + t->text + "]";
        else
            out += "E";
    }
    return out;
}

struct ItemCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    std::string bytes;
    const char *items;
};

// GoogleTest finds this by argument lookup and prints the short name for a failing case.
void PrintTo(const ItemCase &c, std::ostream *out) {
    *out << c.name;
}

class ItemRules : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemRules, ReadsTheItemsInOrder) {
    EXPECT_EQ(allItems(GetParam().bytes), GetParam().items);
}

// A blank ends a number but not a text: "1 2" is two items, "CP 1 2" is one. A comma after blanks
// belongs to the item before it, so "1 , 2" has no empty item while "1,,2" has one. A number that
// runs into other characters turns into text up to the comma or line end, as "1k5 2" does. Quotes
// keep commas, blanks and line ends, and make "13" a text. The Ctrl-Z literal is split because the
// hex escape would otherwise swallow the 3 and 4 after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemRules,
    ::testing::Values(
        ItemCase{"header", "PCB FILE 4\r\n", "T[PCB FILE 4]"},
        ItemCase{"numbers", " 1200  3400 \r\n", "N1200 N3400"},
        ItemCase{"many_blanks", "1   -2\t\t+3 \r\n4\r\n", "N1 N-2 N3 N4"},
        ItemCase{"keyword_alone", "ENDPCB\r\n", "T[ENDPCB]"},
        ItemCase{"keyword_trailing_blanks", "ENDPCB \t \r\nCP \r\n", "T[ENDPCB] T[CP]"},
        ItemCase{"keyword_with_words", "CP 1 2\r\n", "T[CP 1 2]"},
        ItemCase{"blank_line", "1\r\n\r\n2\r\n", "N1 E N2"},
        ItemCase{"two_commas", "1,,2\r\n", "N1 E N2"},
        ItemCase{"comma_after_blanks", "1 , 2\r\n", "N1 N2"},
        ItemCase{"quoted", "\"a, b  c\",7\r\n", "T[a, b  c] N7"},
        ItemCase{"quoted_number_is_text", "\"13\"\r\n", "T[13]"},
        ItemCase{"quote_runs_over_lines", "\"a\r\nCP\rb\nc\",7\r\n", "T[a\r\nCP\rb\nc] N7"},
        ItemCase{"unclosed_quote_runs_to_the_end", "\"abc\r\n5\r\n", "T[abc\r\n5\r\n]"},
        ItemCase{"quote_then_blanks_and_comma", "\"a\"  ,\"\"\r\n", "T[a] T[]"},
        ItemCase{"number_then_letters", "1k5 2\r\n", "T[1k5 2]"},
        ItemCase{"number_then_quote", "12\"3 400\r\n", "T[12\"3 400]"},
        ItemCase{"lf_only", "PCB FILE 4\n1 2\nENDPCB\n", "T[PCB FILE 4] N1 N2 T[ENDPCB]"},
        ItemCase{"cr_only", "PCB FILE 4\r1 2\rENDPCB\r", "T[PCB FILE 4] N1 N2 T[ENDPCB]"},
        ItemCase{"no_final_line_end", "1 2", "N1 N2"},
        ItemCase{"ctrl_z_ends_file",
                 "1 2\r\n\x1a"
                 "3 4\r\n",
                 "N1 N2"},
        ItemCase{"fractions_exact", "0.1 -12.50 007\r\n", "N0.1 N-12.5 N7"},
        ItemCase{"text_to_comma", "a b ,c\r\n", "T[a b] T[c]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ItemReader, AtEndAfterTheLastItemOfACrLfFile) {
    ScratchDir dir;
    FileTable files;
    ASSERT_TRUE(files.OpenForInput(1, dir.write("f", " 1200  3400  \r\n")).ok());
    EXPECT_TRUE(files.ReadItem(1).ok());
    EXPECT_FALSE(files.AtEnd(1));
    EXPECT_TRUE(files.ReadItem(1).ok());
    // The two blanks and the CR LF after 3400 must be gone by now, or a loop that runs until AtEnd
    // would go round once more with no item left.
    EXPECT_TRUE(files.AtEnd(1));
}

TEST(ItemReader, ReadLineKeepsBlanksAndDropsTheLineEnd) {
    ScratchDir dir;
    FileTable files;
    ASSERT_TRUE(files.OpenForInput(1, dir.write("f", " 1200  3400 \r\n\r\nlast\rx\ny")).ok());
    // CR LF, a lone CR and a lone LF each end one line, so the doubled CR LF gives one empty line.
    // The final y has no line end and still counts as a line.
    const char *expected[] = {" 1200  3400 ", "", "last", "x", "y"};
    for (const char *line : expected) {
        const auto read = files.ReadLine(1);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.value().text, line);
    }
    EXPECT_TRUE(files.AtEnd(1));
}

TEST(ItemReader, AnEmptyFileIsAtItsEndAndReadsFail) {
    ScratchDir dir;
    FileTable files;
    // Opening an empty file succeeds; it is the reads that fail, both with the same kind.
    ASSERT_TRUE(files.OpenForInput(1, dir.write("empty", "")).ok());
    EXPECT_TRUE(files.AtEnd(1));
    const auto item = files.ReadItem(1);
    ASSERT_FALSE(item.ok());
    EXPECT_EQ(item.error().kind, ErrorKind::AtEndOfFile);
    const auto line = files.ReadLine(1);
    ASSERT_FALSE(line.ok());
    EXPECT_EQ(line.error().kind, ErrorKind::AtEndOfFile);
}

TEST(ItemReader, ItemsLongerThanTheBufferStayWhole) {
    // Items that straddle the reader's refills, and one far longer than its buffer.
    std::string bytes;
    // Items of one to six digits with separators of one or two bytes keep shifting, so they meet a
    // buffer's edge at varying places.
    for (int i = 0; i < 300000; ++i)
        bytes += std::to_string(i) + (i % 7 == 0 ? "\r\n" : " ");
    const std::string longText(3 << 20, 'x');
    bytes += "\r\n" + longText + "\r\n12\r\n";
    const std::string items = allItems(bytes);
    // 299999 is 7 times 42857, so the loop's last separator is a line end. The CR LF added after
    // it then makes a blank line, which is the E before the long text.
    EXPECT_NE(items.find("N299999 E T[" + longText + "] N12"), std::string::npos);
    // Searching backwards from position 0 can only match at the start, so this tests the first
    // items without scanning megabytes.
    EXPECT_EQ(items.rfind("N0 N1 N2", 0), 0u);
}

TEST(ItemReader, ItemsCountTheirLines) {
    ScratchDir dir;
    auto reader = ItemReader::open(dir.write("f", "a\r\n\r\nb\nc\rd\r\n\"e\r\n\r\r\n\nf\"\ng"));
    ASSERT_TRUE(reader.ok());
    std::vector<std::size_t> lines;
    while (!reader.value()->AtEnd()) {
        const auto item = reader.value()->ReadItem();
        if (item.value().kind == ItemKind::Text)
            lines.push_back(item.value().line);
    }
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 3, 4, 5, 6, 11}));
    EXPECT_EQ(reader.value()->lastLine(), 11u);
}

// Numbers read at once leave the reader where the same items read one by one
// would, and leave it alone where any of them is no plain whole number.
TEST(ItemReader, PlainNumbersReadAtOnceEndWhereItemsWould) {
    struct Case {
        std::string bytes;
        bool atOnce;
        const char *numbers; // then the next item, and its line
    };
    const std::string longLine = "1      2      3      4      5      6\r\n7";
    for (const Case &c : std::vector<Case>{
             {"1 2 3\r\nx", true, "1 2 next 3 line 1"},
             {" 10  20  \r\nx", true, "10 20 next x line 2"},
             {"10 20\nx", true, "10 20 next x line 2"},
             {"10,20,x", true, "10 20 next x line 1"},
             {"10\r\n20\rx", true, "10 20 next x line 3"},
             {"10 20", true, "10 20 at end"},
             {longLine, true, "1 2 next 3 line 1"},
             {"1 02 3\r\n", false, ""},
             {"1 2x 3\r\n", false, ""},
             {"1 +2\r\n", false, ""},
             {"1\r\n", false, ""},
         }) {
        ScratchDir dir;
        auto reader = ItemReader::open(dir.write("f", c.bytes));
        ASSERT_TRUE(reader.ok());
        ItemReader &r = *reader.value();
        ASSERT_FALSE(r.AtEnd());
        std::string_view numbers[2];
        ASSERT_EQ(r.nextPlainNumbers<2>(numbers), c.atOnce) << c.bytes;
        if (!c.atOnce) {
            EXPECT_EQ(r.ReadItem().value().line, 1u) << c.bytes; // nothing was read
            continue;
        }
        // Copied before nextItem runs, because the views own no bytes and reading on may change
        // what they point to.
        std::string got = std::string(numbers[0]) + " " + std::string(numbers[1]);
        ItemView next;
        if (r.nextItem(next))
            got += " next " + std::string(next.text) + " line " + std::to_string(next.line);
        else
            got += " at end";
        EXPECT_EQ(got, c.numbers) << c.bytes;
    }
}

TEST(ItemReader, LongLinesAndQuotesGiveTheSameItemsAsShortOnes) {
    // Past the buffer: a line of many items, long texts, numbers in long
    // forms, and a quote that closes megabytes later.
    std::string bytes;
    std::string expected;
    for (int i = 0; bytes.size() < (3u << 20); ++i) {
        bytes += std::to_string(i) + (i % 3 ? " " : ",");
        // Blank or comma, the separator gives the same list: each number is one item and no empty
        // one comes between.
        expected += (expected.empty() ? "N" : " N") + std::to_string(i);
    }
    const std::string text(2 << 20, 'y');
    if (bytes.back() == ',')
        expected += " E"; // the comma after it ends an empty item
    // The text loses the blank before its comma, the quoted one keeps its CR LF, and the number
    // has 2097152 leading zeros to shed before it reads -12.5.
    bytes += "," + text + " z ,\"" + text + "\r\n\",-" + std::string(2 << 20, '0') + "12.50\r\n";
    expected += " T[" + text + " z] T[" + text + "\r\n] N-12.5";
    const std::string items = allItems(bytes);
    // Finding the first difference by hand lets a failure print 80 characters from there and not
    // megabytes of both strings.
    const auto differ = std::mismatch(items.begin(), items.end(), expected.begin(), expected.end());
    EXPECT_TRUE(differ.first == items.end() && differ.second == expected.end())
        << "from byte " << differ.first - items.begin() << ": \""
        << items.substr(std::size_t(differ.first - items.begin()), 80) << "\", not \""
        << expected.substr(std::size_t(differ.second - expected.begin()), 80) << "\"";
}

TEST(ItemReader, ItemsAreHeldOnlyAsFarAsAsked) {
    ScratchDir dir;
    const std::string longText(3 << 20, 'q');
    auto reader = ItemReader::open(dir.write("f", longText + "\r\n\"" + longText + "\"\r\n" +
                                                      std::string(3 << 20, '7') + "\r\n"));
    ASSERT_TRUE(reader.ok());
    ItemView item;
    for (const ItemKind kind : {ItemKind::Text, ItemKind::Text, ItemKind::Number}) {
        // Only 8 characters are kept, but the rest of the item is still passed over, so the next
        // call starts at the next item. The kind stays right as well: the long run of sevens is a
        // Number.
        ASSERT_TRUE(reader.value()->nextItem(item, 8, 8));
        EXPECT_EQ(item.kind, kind);
        EXPECT_TRUE(item.cut);
        EXPECT_EQ(item.text.size(), 8u);
    }
    EXPECT_TRUE(reader.value()->AtEnd());
}

TEST(ItemReader, AFirstItemIsReadOnlyAsFarAsItsLengthMatters) {
    ScratchDir dir;
    auto reader = ItemReader::open(dir.write("f", "  PCB FILE 4 and more\r\n"));
    ASSERT_TRUE(reader.ok());
    ItemView item;
    ASSERT_TRUE(reader.value()->nextItemUpTo(item, 12));
    EXPECT_TRUE(item.cut);
    // These are 12 characters, counted from the P: the two leading blanks do not use up the limit.
    EXPECT_EQ(item.text, "PCB FILE 4 a");
    reader = ItemReader::open(dir.write("g", "PCB FILE 4      \r\nCV\r\n"));
    // The limit equals the text's length. The six blanks after it are no part of the item, so it
    // is not cut, and the next read gets CV.
    ASSERT_TRUE(reader.value()->nextItemUpTo(item, 10));
    EXPECT_FALSE(item.cut);
    EXPECT_EQ(item.text, "PCB FILE 4");
    ASSERT_TRUE(reader.value()->nextItem(item));
    EXPECT_EQ(item.text, "CV");
}

TEST(ItemReader, OnlyRegularFilesAreRead) {
    // A path that does not exist gives false here without throwing, so such a system skips the
    // test.
    if (!std::filesystem::is_character_file("/dev/null"))
        GTEST_SKIP() << "no /dev/null on this system";
    const auto reader = ItemReader::open("/dev/null");
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().message, "/dev/null: is not a regular file");
}

} // namespace
} // namespace vesk
