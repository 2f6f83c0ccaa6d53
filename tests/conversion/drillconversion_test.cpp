/*
 * Writes small and very large boards into a scratch directory, converts them and checks the three
 * files derived from each. The point file keeps the board's order, the sorted file orders the same
 * points as text, and the final file gives each number of the sorted list a line of its own. Tests
 * of the fixture go through one helper where they can, which converts, checks that no file is left
 * open and reads the results back. Further tests take the path, list and line-writing steps alone.
 * The last group compares the conversion byte for byte with a plain reference conversion.
 */
#include "drillfiles/drillconversion.h"
#include "drillfiles/writtenform.h"
#include "referenceconversion.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

using testing::readAll;
using testing::ScratchDir;

// The cast is needed where the path character is wider than char, as on Windows.
constexpr char Sep = static_cast<char>(std::filesystem::path::preferred_separator);

// The derived files are read back after a failure too, so a test can see what a refused board left
// on disk.
struct Converted {
    Result<DrillConversion> result;
    std::string txt, srt, fin;
};

// GoogleTest builds a new fixture for each test, so no test sees the files or the open table
// entries of another.
class Conversion : public ::testing::Test {
protected:
    Converted convert(const std::string &board, const std::string &name = "board.pcb") {
        dir.write(name, board);
        auto result = convertBoard(files, dir.str(), name);
        // Holds after success and failure alike. A test that keeps a file of its own open in the
        // table has to call convertBoard directly, or this check would fail.
        EXPECT_EQ(files.openCount(), 0);
        const auto paths = deriveDrillPaths(dir.str(), name);
        return {std::move(result), readAll(paths.TxtPath), readAll(paths.SrtPath),
                readAll(paths.FinPath)};
    }
    // For boards that must be refused. If one is converted after all, the empty string returned
    // makes the caller's comparison fail without asking a success for its error.
    std::string error(const std::string &board) {
        auto c = convert(board);
        EXPECT_FALSE(c.result.ok());
        return c.result.ok() ? std::string() : c.result.error().message;
    }

    ScratchDir dir;
    FileTable files;
};

TEST_F(Conversion, DrilledPadsAndViasBecomeTheThreeFiles) {
    // The eighth field decides about a pad: 13 makes it a point, 12 does not. The via needs no
    // such field, and the CT record gives no point, so two of the four records remain.
    const auto c = convert("PCB FILE 4\r\n"
                           "CP\r\n1200 3400 50 45 2 0 1 13\r\n1\r\n"
                           "CP\r\n1625 925 50 45 2 0 1 12\r\n2\r\n"
                           "CV\r\n900 -500 40 20\r\n"
                           "CT\r\n1600 1003 1650 1003 4 8 1\r\n"
                           "ENDPCB\r\n");
    ASSERT_TRUE(c.result.ok()) << c.result.error().message;
    EXPECT_EQ(c.result.value().pointCount, 2u);
    // A number is written with a blank or a minus sign before it and a blank after it, which puts
    // two blanks before 3400 and one before -500. The sorted line drops the blank at its start,
    // and the final lines bring it back.
    EXPECT_EQ(c.txt, " 1200  3400 \r\n 900 -500 \r\n");
    EXPECT_EQ(c.srt, "1200  3400 \r\n900 -500 \r\n");
    EXPECT_EQ(c.fin, " 1200 \r\n 3400 \r\n 900 \r\n-500 \r\n");
}

TEST_F(Conversion, SortsByTextNotByNumber) {
    const auto c = convert("PCB FILE 4\r\nFV\r\n900 1\r\nFV\r\n1200 1\r\nFV\r\n120 1\r\n"
                           "FV\r\n7 500\r\nFV\r\n7 3400\r\nFV\r\n120 1\r\nENDPCB\r\n");
    ASSERT_TRUE(c.result.ok());
    // Entries compare character by character. 120 comes before 1200 because a blank sorts before
    // 0, and 7 with 3400 before 7 with 500 because 3 sorts before 5. The point given twice is kept
    // twice.
    EXPECT_EQ(c.srt, "120  1 \r\n120  1 \r\n1200  1 \r\n7  3400 \r\n7  500 \r\n900  1 \r\n");
    // The first 24 characters are the two equal points: 7 for the line of 120 and 5 for the line
    // of 1, twice.
    EXPECT_EQ(c.fin.substr(0, 24), " 120 \r\n 1 \r\n 120 \r\n 1 \r\n");
}

TEST_F(Conversion, ANegativeXKeepsItsMinusSign) {
    const auto c = convert("PCB FILE 4\r\nCV\r\n-1200 5\r\nCV\r\n1200 5\r\nENDPCB\r\n");
    ASSERT_TRUE(c.result.ok());
    EXPECT_EQ(c.txt, "-1200  5 \r\n 1200  5 \r\n");
    // What is dropped at the start of a sorted line is a blank, not simply the first character;
    // otherwise -1200 and 1200 would become the same entry. The minus sign also sorts before the
    // digits.
    EXPECT_EQ(c.srt, "-1200  5 \r\n1200  5 \r\n");
    EXPECT_EQ(c.fin, "-1200 \r\n 5 \r\n 1200 \r\n 5 \r\n");
}

TEST_F(Conversion, RecordsAreReadAsItemsWhateverTheLayout) {
    const auto c = convert("PCB FILE 4\n"
                           "CP\n1 2 3\n4 5\n6 7\n013\n"       // fields over three lines
                           "FP\n3,4,0,0,0,0,0,\"13\"\n"       // commas, quoted 13
                           "cp\n5 6 0 0 0 0 0 13\n"           // not a keyword
                           "CP 7 8 0 0 0 0 0 13\n"            // keyword sharing its line
                           "CP \t\n+9 10.50 0 0 0 0 0 13.0\n" // trailing blanks; number forms
                           "ENDPCB\nCV\n11 12\nENDPCB\n");
    ASSERT_TRUE(c.result.ok()) << c.result.error().message;
    // The drill field is compared by value, so 013, a quoted 13 and 13.0 all count. An unquoted
    // text runs to a comma or the line's end, which makes the line beginning CP 7 8 a single text
    // and no keyword. Reading stops at the first ENDPCB, so 11 12 is absent.
    EXPECT_EQ(c.txt, " 1  2 \r\n 3  4 \r\n 9  10.5 \r\n");
}

TEST_F(Conversion, QuotedTextsRunOverLinesAndHideTheRecordsInThem) {
    // The COMP text contains a whole CV record and an ENDPCB; taking either for real would add the
    // point 1 2 or end the board early. In the last pad the quoted text is one field, the third,
    // so 13 is still the eighth.
    const auto c = convert("PCB FILE 4\r\n"
                           "COMP\r\n\"R1, note\r\nCV\r\n1 2\r\nENDPCB\r\nend\" \r\n"
                           "CV\r\n3 4\r\n"
                           "CP\r\n5 6 \"a\r\nb\" 0 0 0 0 13\r\n" // a field over two lines
                           "ENDPCB\r\n");
    ASSERT_TRUE(c.result.ok()) << c.result.error().message;
    EXPECT_EQ(c.txt, " 3  4 \r\n 5  6 \r\n");

    // The lines inside a quote count, whatever their line ends.
    const std::string message = error("PCB FILE 4\r\n\"a\rb\nc\r\nd\"\r\nCV\r\n1 x\r\nENDPCB\r\n");
    EXPECT_NE(message.find(":7: the y coordinate of the CV record of line 6"), std::string::npos)
        << message;
}

TEST_F(Conversion, ABoardThatIsNoRegularFileIsRefusedAtOnce) {
    // A link to a device that never ends; a FIFO is refused the same way.
    if (!std::filesystem::is_character_file("/dev/zero"))
        GTEST_SKIP() << "no /dev/zero on this system";
    // The refusal has to come before any reading to the end, since this input has none. The
    // fixture's helper is passed by because it would first write to board.pcb.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "board.pcb");
    const auto result = convertBoard(files, dir.str(), "board.pcb");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ErrorKind::CannotOpen);
    EXPECT_NE(result.error().message.find("board.pcb: is not a regular file"), std::string::npos)
        << result.error().message;
    EXPECT_EQ(files.openCount(), 0);
}

TEST_F(Conversion, ABoardWithoutPointsGivesEmptyFiles) {
    // The pad's eighth field is 6, so the board is valid but holds no point. Its derived files are
    // still put in place, empty.
    const auto c = convert("PCB FILE 4\r\nCP\r\n1 2 0 0 0 0 0 6\r\nx\r\nENDPCB\r\n");
    ASSERT_TRUE(c.result.ok());
    EXPECT_EQ(c.result.value().pointCount, 0u);
    EXPECT_TRUE(std::filesystem::exists(deriveDrillPaths(dir.str(), "board.pcb").FinPath));
    EXPECT_EQ(c.txt + c.srt + c.fin, "");
}

TEST_F(Conversion, AnUndrilledPadNeedsNoNumbers) {
    // The items are abc, an empty one, five zeros and 6. The coordinates can be judged only once
    // the eighth field is known, and for a pad that is not drilled they are not judged at all.
    const auto c = convert("PCB FILE 4\r\nCP\r\nabc ,, 0 0 0 0 0 6\r\nENDPCB\r\n");
    EXPECT_TRUE(c.result.ok());
}

TEST_F(Conversion, BadBoardsAreErrorsThatNameTheFileAndLine) {
    const std::string path = deriveDrillPaths(dir.str(), "board.pcb").PcbPath;
    struct Case {
        std::string board;
        std::string expected; // after the path
    } cases[] = {
        {"", ": the file is empty"},
        {"PCB FILE 5\r\nENDPCB\r\n", ":1: not a \"PCB FILE 4\" board"},
        {"pcb file 4\r\nENDPCB\r\n", ":1: not a \"PCB FILE 4\" board"},
        {"PCB FILE 4 x\r\nENDPCB\r\n", ":1: not a \"PCB FILE 4\" board"},
        {"\r\nPCB FILE 4\r\nENDPCB\r\n", ":1: not a \"PCB FILE 4\" board"},
        // A board that ends too soon names its last line.
        {"PCB FILE 4\r\nCV\r\n1 2\r\n", ":3: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\nCV\r\n1 2", ":3: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\nCV\r\n1 2\r\n\r\n", ":4: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\n", ":1: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\n\r\nCP\r\n1 2 3\r\n",
         ":4: the board ends inside the CP record that begins on line 3"},
        {"PCB FILE 4\r\nFV\r\n7\r\n",
         ":3: the board ends inside the FV record that begins on line 2"},
        // A quote that never closes runs to the end, records and all, and the
        // board ends where it opened.
        {"PCB FILE 4\r\nCOMP\r\n\"R1, 10k\r\nCV\r\n1 2\r\nENDPCB\r\n",
         ":3: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\nCV\r\n\"12, 34\r\nENDPCB\r\n",
         ":3: the board ends inside the CV record that begins on line 2"},
        // Only as much of a header is shown as fits in a message.
        {"PCB FILE 4" + std::string(5000, 'x'),
         ":1: not a \"PCB FILE 4\" board: it begins with the text \"PCB FILE 4" +
             std::string(30, 'x') + "...\""},
        {"\"PCB FILE 4\r\nENDPCB\r\n\"\r\nENDPCB\r\n",
         ":1: not a \"PCB FILE 4\" board: it begins with the text \"PCB FILE "
         "4\\x0d\\x0aENDPCB\\x0d\\x0a\""},
        {"PCB FILE 4\r\nCP\r\n1\r\nA2,0 0 0 0 0 13\r\nENDPCB\r\n",
         ":4: the y coordinate of the CP record of line 2 is the text \"A2\", not a number"},
        {std::string("\x1b[2J\0x\r\n", 7),
         ":1: not a \"PCB FILE 4\" board: it begins with the text \"\\x1b[2J\\x00x\""},
        {"PCB FILE 4\r\nCV\r\n,5\r\nENDPCB\r\n",
         ":3: the x coordinate of the CV record of line 2 is an empty item"},
        {"PCB FILE 4\r\nCV\r\n\r\n5 6\r\nENDPCB\r\n",
         ":3: the x coordinate of the CV record of line 2 is an empty item"},
    };
    for (const Case &c : cases) {
        const std::string message = error(c.board);
        // This is a test for a prefix: the message must begin with the path and the expected text,
        // but may go on, as header errors do when they show what the board begins with.
        EXPECT_EQ(message.rfind(path + c.expected, 0), 0u) << message;
    }
}

TEST_F(Conversion, AFailedConversionLeavesEveryDerivedFileAsItWas) {
    const auto paths = deriveDrillPaths(dir.str(), "board.pcb");
    for (const auto *name : {"board.txt", "board.srt", "board.fin"})
        dir.write(name, std::string("old ") + name);
    // The three boards fail at different points: at the header, at a missing end after a good
    // point, and at a coordinate that is no number. The later two show that points already
    // extracted do not reach the derived files.
    for (const char *board : {"PCB FILE 3\r\n", "PCB FILE 4\r\nCV\r\n1 2\r\n",
                              "PCB FILE 4\r\nCV\r\n1 x\r\nENDPCB\r\n"}) {
        EXPECT_FALSE(convert(board).result.ok());
        EXPECT_EQ(readAll(paths.TxtPath), "old board.txt");
        EXPECT_EQ(readAll(paths.SrtPath), "old board.srt");
        EXPECT_EQ(readAll(paths.FinPath), "old board.fin");
    }
    // The board and the three old files make four entries. A fifth would be a temporary file left
    // behind by a failed run.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4);
}

TEST_F(Conversion, AnUnwritableDerivedFileChangesNoneOfTheOthers) {
    dir.write("board.txt", "old txt");
    // A directory cannot be replaced by a file, so the sorted file is bound to fail. The point
    // file must not have been put in place by then, or the set would mix new and old files.
    std::filesystem::create_directory(dir.path() / "board.srt");
    const auto c = convert("PCB FILE 4\r\nCV\r\n1 2\r\nENDPCB\r\n");
    ASSERT_FALSE(c.result.ok());
    EXPECT_NE(c.result.error().message.find("board.srt: is a directory"), std::string::npos);
    EXPECT_EQ(c.txt, "old txt");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "board.fin"));
}

TEST_F(Conversion, AFailedConversionLeavesOtherFilesOfTheTableOpen) {
    // Another's output, open in the same table, is neither put in place nor
    // dropped by this conversion's failure or success.
    ASSERT_TRUE(files.OpenForOutput(1, dir.file("other.txt")).ok());
    // The text is written but the file stays open, so entry 1 is in use during both conversions
    // below. They have to work on entries of their own and close no others.
    ASSERT_TRUE(files.WriteItems(1, {TextValue{"kept"}}).ok());
    dir.write("board.pcb", "PCB FILE 4\r\nCV\r\n1 x\r\nENDPCB\r\n");
    EXPECT_FALSE(convertBoard(files, dir.str(), "board.pcb").ok());
    dir.write("good.pcb", "PCB FILE 4\r\nCV\r\n1 2\r\nENDPCB\r\n");
    EXPECT_TRUE(convertBoard(files, dir.str(), "good.pcb").ok());
    EXPECT_EQ(files.openCount(), 1);
    // An output appears under its name only when it is closed: other.txt is absent here although
    // it has been written to, and is complete after CloseFile.
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.txt")));
    ASSERT_TRUE(files.CloseFile(1).ok());
    EXPECT_EQ(readAll(dir.file("other.txt")), "kept\r\n");
}

TEST_F(Conversion, AMissingBoardIsAnErrorAndCreatesNothing) {
    const auto result = convertBoard(files, dir.str(), "absent.pcb");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ErrorKind::NotFound);
    EXPECT_NE(result.error().message.find("absent.pcb"), std::string::npos);
    // An empty directory shows that neither a derived file nor a temporary one was made before the
    // board was found to be absent.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(Conversion, NamesThatCannotGiveSafeDerivedFilesAreRefused) {
    // A board named notes.txt would be its own point file, and x.SRT or x.fin would clash in the
    // same way, so the conversion would write over its input. The files are created first so that
    // the refusal is about the name and not about a missing board.
    for (const char *name : {"", "pcb", "board", "board.pcbx", "notes.txt", "x.SRT", "x.fin"}) {
        if (*name != '\0')
            dir.write(name, "PCB FILE 4\r\nENDPCB\r\n");
        const auto result = convertBoard(files, dir.str(), name);
        ASSERT_FALSE(result.ok()) << name;
        EXPECT_EQ(result.error().kind, ErrorKind::BadArgument) << name;
    }
}

TEST(DrillPaths, DerivedBesideTheBoardWithLowerCaseExtensions) {
    // The board's extension is matched without regard to case, and the stem keeps its case:
    // Board.PCB gives Board.txt. A separator is added even after a directory that ends in one,
    // which explains the doubled one in the last case.
    struct Case {
        std::string dir, name, pcb, txt, srt, fin;
    } cases[] = {
        {"pcbs", "board.pcb", "pcbs/board.pcb", "pcbs/board.txt", "pcbs/board.srt",
         "pcbs/board.fin"},
        {"pcbs", "Board.PCB", "pcbs/Board.PCB", "pcbs/Board.txt", "pcbs/Board.srt",
         "pcbs/Board.fin"},
        {"pcbs/", "a.pcb", "pcbs//a.pcb", "pcbs//a.txt", "pcbs//a.srt", "pcbs//a.fin"},
    };
    // The table is written with forward slashes; this turns them into the separator that the
    // derived paths use on the platform.
    const auto native = [](std::string s) {
        std::replace(s.begin(), s.end(), '/', Sep);
        return s;
    };
    for (const Case &c : cases) {
        const DrillPaths p = deriveDrillPaths(native(c.dir), c.name);
        EXPECT_EQ(p.PcbPath, native(c.pcb));
        EXPECT_EQ(p.TxtPath, native(c.txt));
        EXPECT_EQ(p.SrtPath, native(c.srt));
        EXPECT_EQ(p.FinPath, native(c.fin));
    }
}

TEST(WrittenForm, SizesAreWhatTheWritersWrite) {
    // The files are laid out in pieces from the sizes alone.
    struct Case {
        // An entry is a sorted line without its line end. Cases with a negative and a non-negative
        // x are both needed, because the final lines restore a leading blank only for the latter.
        std::string_view entry, finalLines;
    } cases[] = {{"1200  3400 ", " 1200 \r\n 3400 \r\n"},
                 {"0 -5 ", " 0 \r\n-5 \r\n"},
                 {"-7  0 ", "-7 \r\n 0 \r\n"},
                 {"-12.5  99999999999999999999 ", "-12.5 \r\n 99999999999999999999 \r\n"}};
    for (const Case &c : cases) {
        char out[128];
        const char *end = writeSortedLine(out, c.entry);
        EXPECT_EQ(std::string_view(out, std::size_t(end - out)), std::string(c.entry) + "\r\n");
        EXPECT_EQ(std::size_t(end - out), sortedLineSize(c.entry));
        end = writeFinalLines(out, c.entry);
        EXPECT_EQ(std::string_view(out, std::size_t(end - out)), c.finalLines);
        // The final lines add two line ends to the entry, and one blank if x is not negative. The
        // first entry has 11 characters and gives 11 + 4 + 1 = 16; the third has 6 and gives 6 + 4
        // = 10. A size that is off by one would shift whatever is laid out after it.
        EXPECT_EQ(std::size_t(end - out), finalLinesSize(c.entry));
    }
    // A short entry is written from its words, with stores that run past its
    // lines: the lines and sizes are the same, whatever stood in the buffer.
    // Held as strings, so that g++ 12 for Windows does not take the plain
    // writer's copies for overflows, as it does with the literals inlined.
    for (const std::string &entry :
         std::vector<std::string>{"1200  3400 ", "0 -5 ", "-7  0 ", "-1234567  -890 ", "1 2 ",
                                  "123456789 1234 ", "12345678901234 "}) {
        ShortEntry shortEntry;
        // The longest entries here have 15 characters and must still be accepted as short.
        ASSERT_TRUE(ShortEntry::from(entry, shortEntry)) << entry;
        char plain[128];
        char fromWords[128];
        // Known filler makes a byte that was skipped, or an end returned too far on, show up in
        // the comparison. The buffer is much larger than the lines because the stores may run past
        // them.
        std::memset(fromWords, 'x', sizeof fromWords);
        const std::string_view sortedLine(plain,
                                          std::size_t(writeSortedLine(plain, entry) - plain));
        const char *end = writeSortedLine(fromWords, shortEntry);
        EXPECT_EQ(std::string_view(fromWords, std::size_t(end - fromWords)), sortedLine);
        EXPECT_EQ(sortedLineSize(shortEntry), sortedLine.size());
        // This writes over plain, which sortedLine still points into, so the checks against
        // sortedLine have to stand above it.
        const std::string_view finalLines(plain,
                                          std::size_t(writeFinalLines(plain, entry) - plain));
        end = writeFinalLines(fromWords, shortEntry);
        EXPECT_EQ(std::string_view(fromWords, std::size_t(end - fromWords)), finalLines);
        EXPECT_EQ(finalLinesSize(shortEntry), finalLines.size());
    }
    char line[64];
    const char *numbers = writePointNumbers(line, "-3", "4");
    // The entry is the written numbers without a leading blank. -3 and 4 keep all their
    // characters, while for 3 and -4 the blank before the 3 is dropped, as the last two checks
    // show.
    EXPECT_EQ(entryOfPointNumbers(line, numbers), "-3  4 ");
    numbers = writePointNumbers(line, "3", "-4");
    EXPECT_EQ(std::string_view(line, std::size_t(numbers - line)), " 3 -4 ");
    EXPECT_EQ(entryOfPointNumbers(line, numbers), "3 -4 ");
}

TEST(SortedList, EveryExtractionStartsEmpty) {
    ScratchDir dir;
    FileTable files;
    // One list serves both boards, while the outputs are made anew for each. Entries left over
    // from a.pcb would appear in b.srt as 1 2 and 3 4 before 5 6.
    SortedList list;
    dir.write("a.pcb", "PCB FILE 4\r\nCV\r\n1 2\r\nCV\r\n3 4\r\nENDPCB\r\n");
    dir.write("b.pcb", "PCB FILE 4\r\nCV\r\n5 6\r\nENDPCB\r\n");
    for (const char *name : {"a.pcb", "b.pcb"}) {
        const DrillPaths paths = deriveDrillPaths(dir.str(), name);
        DrillOutputs outputs(files);
        ASSERT_TRUE(extractDrillPoints(files, paths, list, outputs).ok());
        ASSERT_TRUE(sortAndFinish(outputs, paths, list).ok());
        // Finishing a board empties the list, so it is ready for the next extraction.
        EXPECT_EQ(list.count(), 0u);
    }
    EXPECT_EQ(readAll(dir.file("b.srt")), "5  6 \r\n");
}

TEST(SortedList, OrdersCaseInsensitivelyAndKeepsEqualEntriesInTheirOrder) {
    SortedList list;
    for (const char *e : {"b", "B", "a", "ab", "", " 1", "10", "9", "-5", "A"})
        list.add(e);
    // The entries come back in order although the test asks for no sort. a and A are equal without
    // case and stay as they were added, as do b and B, and ab follows both since a shorter text
    // precedes its extensions.
    std::vector<std::string> order;
    for (std::size_t i = 0; i < list.count(); ++i)
        order.emplace_back(list.entry(i));
    EXPECT_EQ(order,
              (std::vector<std::string>{"", " 1", "-5", "10", "9", "a", "A", "ab", "b", "B"}));
}

// A board of drilled points, unsorted, with the awkward forms a real file may hold.
std::string randomBoard(unsigned seed, int points) {
    // The seed drives all choices, so the seed named in a failure is enough to build that board
    // again.
    std::mt19937 random(seed);
    const auto pick = [&](int n) {
        return static_cast<int>(random() % unsigned(n));
    };
    const auto coordinate = [&]() {
        // One number in three has a single digit, which makes equal coordinates and entries that
        // begin alike more frequent than the wide range alone would.
        std::string n = std::to_string(pick(3) == 0 ? pick(10) : pick(200000));
        // Four draws in twelve give a form that has to be normalised, such as 07, +7 or 7.50.
        // Since the number can be 0, a -0 can occur as well.
        switch (pick(12)) {
        case 0:
            return "-" + n;
        case 1:
            return "0" + n;
        case 2:
            return "+" + n;
        case 3:
            return n + ".50";
        default:
            return n;
        }
    };
    const char *eol[] = {"\r\n", "\n", "\r"};
    std::string board = "PCB FILE 4\r\n";
    for (int i = 0; i < points; ++i) {
        // Nine records in ten use CR LF, the others a bare LF or CR. One choice holds for the
        // whole record, so the line ends change between records and not within one.
        const std::string e = eol[pick(10) == 0 ? 1 + pick(2) : 0];
        switch (pick(10)) {
        case 8: // a line longer than a look at its bytes takes, a tab, trailing blanks
            board += "FP" + e + "\t" + coordinate() + "      " + coordinate() +
                     "      50      45      2      0      1      13   " + e;
            break;
        case 9: // more numbers on the line than the record takes
            board += "CV" + e + coordinate() + " " + coordinate() + " 7 CV" + e + coordinate() +
                     " " + coordinate() + e;
            break;
        case 6: // words that end as keywords do, and keywords after other items
            board += "DIP" + e + "XCP" + e + "ENDPCBX" + e + "12 CV" + e + coordinate() + " " +
                     coordinate() + e + "\"n\"FV" + e + coordinate() + " " + coordinate() + e;
            break;
        case 7:
            // Commas make FP an item of its own, so a record begins in the middle of a line here,
            // with 13 as its eighth field.
            board += "7,FP," + coordinate() + "," + coordinate() + ",1,1,1,1,1,13" + e + "CA" + e;
            break;
        case 0:
            board += "CV" + e + coordinate() + " " + coordinate() + " 40 20" + e;
            break;
        case 1:
            board += "FV" + e + coordinate() + "," + coordinate() + e;
            break;
        case 2:
            board += "CT" + e + "1 2 3 4 8 1" + e;
            break;
        case 3:
            board += "COMP" + e + "R" + std::to_string(i) + e + "\"10k, 1%\"" + e + e;
            break;
        default:
            // Draws 4 and 5 come here. A quarter of these pads end in 6 and must give no point.
            board += (pick(2) ? "CP" : "FP") + e + coordinate() + "  " + coordinate() +
                     " 50 45 2 0 1 " + (pick(4) ? "13" : "6") + e + "pad" + e;
        }
    }
    return board + "ENDPCB" + eol[pick(3)];
}

// Converts board through the engine and through the plain conversion and
// compares the three files byte for byte.
void expectSameAsPlain(const ScratchDir &dir, const std::string &board, const std::string &what) {
    dir.write("fast.pcb", board);
    // The derived names follow the board's name, so the same bytes are stored under two names to
    // keep the two sets of outputs apart.
    dir.write("plain.pcb", board);
    FileTable files;
    // A failed ASSERT leaves this function but not its caller, so a loop over boards goes on to
    // the next one; what tells them apart in the output.
    ASSERT_TRUE(convertBoard(files, dir.str(), "fast.pcb").ok()) << what;
    ASSERT_TRUE(testing::referenceConversion(files, dir.file("plain.pcb"), dir.file("plain.txt"),
                                             dir.file("plain.srt"), dir.file("plain.fin")));
    for (const char *ext : {".txt", ".srt", ".fin"}) {
        const std::string fast = readAll(dir.file(std::string("fast") + ext));
        const std::string plain = readAll(dir.file(std::string("plain") + ext));
        // Files of megabytes are not given to the test's text diff, which
        // would take gigabytes to show how they differ.
        if (fast.size() + plain.size() > (1u << 16))
            ASSERT_TRUE(fast == plain)
                << what << ext << ": " << fast.size() << " bytes against " << plain.size();
        else
            ASSERT_EQ(fast, plain) << what << ext;
    }
}

TEST(FastPath, GivesTheSameBytesAsThePlainConversion) {
    ScratchDir dir;
    // All boards share one directory, so from the second seed on the conversion also has to
    // replace derived files that already exist.
    for (unsigned seed = 1; seed <= 12; ++seed)
        expectSameAsPlain(dir, randomBoard(seed, 1500), "seed " + std::to_string(seed));
}

// Boards large enough to be scanned in slices at once.
TEST(FastPath, LargeBoardsGiveTheSameBytesAsThePlainConversion) {
    ScratchDir dir;
    for (const bool oneLineRecords : {true, false}) {
        std::string board = "PCB FILE 4\r\n";
        std::mt19937 random(7);
        const char *eol[] = {"\r\n", "\n", "\r"};
        // 13 << 20 is 13,631,488 bytes. The size is what this test depends on: a board too small
        // to be sliced would pass without trying the slices.
        for (int i = 0; board.size() < (13u << 20); ++i) {
            const std::string x = std::to_string(random() % 50000);
            const std::string y = std::to_string(random() % 50000);
            const std::string e = eol[random() % 3];
            if (oneLineRecords)
                board +=
                    (i % 3 ? "CP," + x + "," + y + ",60,60,1,32,1,13" : "FV," + x + "," + y) + e;
            else
                board +=
                    "CP" + e + x + " " + y + " 60 60 1 32 1 " + (i % 4 ? "13" : "6") + e + "p" + e;
            board += "CT" + e + "1 2 3 4 8 1" + e;
        }
        // This tail is 8 bytes long, and the faulty board below is made by cutting off exactly 8,
        // so the two have to change together.
        board += "ENDPCB\r\n";
        expectSameAsPlain(dir, board, oneLineRecords ? "one-line records" : "records over lines");
        FileTable files;

        // An error near the end names the line counted from the board's start.
        std::string bad = board.substr(0, board.size() - 8) + "CV\r\n1 x\r\nENDPCB\r\n";
        // A CR LF is counted once, at its LF. The faulty board ends with the lines CV, 1 x and
        // ENDPCB, all closed, so with n line ends ENDPCB is line n, the bad y is on line n - 1 and
        // its record on line n - 2.
        std::size_t lineEnds = 0;
        for (std::size_t i = 0; i < bad.size(); ++i)
            lineEnds +=
                bad[i] == '\n' || (bad[i] == '\r' && (i + 1 == bad.size() || bad[i + 1] != '\n'));
        dir.write("bad.pcb", bad);
        const auto result = convertBoard(files, dir.str(), "bad.pcb");
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.error().message.find(":" + std::to_string(lineEnds - 1) +
                                              ": the y coordinate of the CV record of line " +
                                              std::to_string(lineEnds - 2)),
                  std::string::npos)
            << result.error().message;
    }
}

TEST(FastPath, LinesLongerThanTheReadersBufferReadAsInOnePass) {
    ScratchDir dir;
    // Items and records around, inside and across lines of several megabytes.
    const std::string longText(5 << 20, 'x');
    std::string numbers;
    for (int i = 0; numbers.size() < (3u << 20); ++i)
        numbers += std::to_string(i % 1000) + (i % 2 ? " " : ",");
    std::string board = "PCB FILE 4\r\n" + longText + ",CV,1,2, " + longText + "\r\nCV\r\n" +
                        std::string(3 << 20, '0') + "13 -" + std::string(2 << 20, '0') + "4.50" +
                        std::string(1 << 20, '0') + "\r\n" + numbers + "\r\nFP\r\n8 9 " + numbers +
                        "\r\n\"" + longText + "\r\nCV\r\n\"\r\nENDPCB\r\n";
    expectSameAsPlain(dir, board, "long lines");
    // Zeros by the million before and after the digits do not change a value, so the second point
    // is 13 and -4.5. The FP at 8 9 is absent because the numbers after it run 0, 1, 2, 3, 4, 5,
    // which makes its eighth field 5.
    EXPECT_EQ(readAll(dir.file("fast.txt")), " 1  2 \r\n 13 -4.5 \r\n");
}

// A board scanned in slices is cut before a line that holds only a keyword;
// inside a quoted text such a line is no record, and the slices must not
// take it for one.
TEST(FastPath, AQuoteOverTheCutsIsReadAsInOnePass) {
    ScratchDir dir;
    for (const bool closed : {true, false}) {
        std::string board = "PCB FILE 4\r\nCV\r\n1 2\r\nCOMP\r\n\"";
        // Inside the quote every second line is a lone CV, so wherever a slice is cut it finds
        // something that looks like a record.
        for (int i = 0; board.size() < (13u << 20); ++i)
            board += "CV\r\n" + std::to_string(i) + " 5\r\n";
        board += closed ? "\"\r\nCV\r\n3 4\r\nENDPCB\r\n" : "\r\nENDPCB\r\n";
        if (closed) {
            expectSameAsPlain(dir, board, "a quote over the cuts");
            EXPECT_EQ(readAll(dir.file("fast.txt")), " 1  2 \r\n 3  4 \r\n");
        } else {
            dir.write("open.pcb", board);
            FileTable files;
            const auto result = convertBoard(files, dir.str(), "open.pcb");
            ASSERT_FALSE(result.ok());
            EXPECT_NE(result.error().message.find("open.pcb:5: the board ends without \"ENDPCB\""),
                      std::string::npos)
                << result.error().message;
        }
    }
}

// A quoted text over lines met only near the end sends the board to the scan
// in one piece after the first slice has written megabytes of its point file:
// they are written once, not twice.
TEST(FastPath, AQuoteNearTheEndIsReadAsInOnePass) {
    ScratchDir dir;
    std::string board = "PCB FILE 4\r\n";
    for (int i = 0; board.size() < (13u << 20); ++i)
        board += "CV\r\n" + std::to_string(i) + " 5\r\n";
    // The quoted CV at 7 8 is no point, while the one at 3 4 after the quote is. Points of an
    // abandoned first slice left in the file would make it longer than the plain one.
    board += "COMP\r\n\"\r\nCV\r\n7 8\r\n\"\r\nCV\r\n3 4\r\nENDPCB\r\n";
    expectSameAsPlain(dir, board, "a quote near the end");
}

TEST(FastPath, ConvertsFarMoreThan32767Points) {
    ScratchDir dir;
    std::string board = "PCB FILE 4\r\n";
    constexpr int Points = 100000;
    for (int i = Points; i > 0; --i)
        board += "CV\r\n" + std::to_string(i) + " " + std::to_string(i % 97) + " 40 20\r\n";
    board += "ENDPCB\r\n";
    dir.write("big.pcb", board);
    FileTable files;
    const auto result = convertBoard(files, dir.str(), "big.pcb");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().pointCount, std::size_t(Points));
    const std::string srt = readAll(dir.file("big.srt"));
    EXPECT_EQ(std::count(srt.begin(), srt.end(), '\n'), Points);
    // Each of these x values begins with the one before it, and a blank sorts before a digit, so
    // they head the list. The y values are x modulo 97: 1000 leaves 30 and 100000 leaves 90.
    EXPECT_EQ(
        srt.rfind("1  1 \r\n10  10 \r\n100  3 \r\n1000  30 \r\n10000  9 \r\n100000  90 \r\n", 0),
        0u);
}

} // namespace
} // namespace vesk
