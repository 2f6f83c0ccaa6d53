#include "board/boardholes.h"
#include "drillfiles/drillconversion.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace vesk {
namespace {

using testing::readAll;
using testing::ScratchDir;

// Pads on and off the drilled layer, with and without names, a sized and an
// unsized via, and records of places around them.
constexpr std::string_view Board = "PCB FILE 4\r\n"
                                   "COMP\r\nR1\r\nRC0805\r\n100R\r\n"
                                   " -40 903 60 17 24 8\r\n 1672 903 60 17 24 8\r\n"
                                   "1625 925 2 2 2\r\n"
                                   "CP\r\n1200 3400 62 62 1 28 1 13\r\n1\r\n"
                                   "CP\r\n1300 3400 62 50 1 35.50 1 013\r\nGND\r\n"
                                   "CP\r\n1625 925 50 45 2 20 1 6\r\n02\r\n"
                                   "CP\r\n1625 1000 50 45 2 0 1 6\r\n3\r\n"
                                   "CV\r\n900 -500 40 20\r\n"
                                   "FV\r\n1200 3400\r\n"
                                   "77\r\n"
                                   "CT\r\n1600 1003 5000 -700 4 8 1\r\n"
                                   "FP\r\n2000 100 100 100 1 100 1 \"13\"\r\n"
                                   "CA\r\n10 6000 34 15 8 7\r\n"
                                   "ENDPCB\r\n"
                                   "CV\r\n99999 99999 40 20\r\n";

class BoardHoles : public ::testing::Test {
protected:
    Result<BoardDrill> read(std::string_view board) {
        return readBoardDrill(dir.write("board.pcb", board));
    }
    ScratchDir dir;
};

TEST_F(BoardHoles, DrilledHolesWithTheirSizesNamesAndTheUndrilledPads) {
    const auto got = read(Board);
    ASSERT_TRUE(got.ok()) << got.error().message;
    const BoardDrill &drill = got.value();
    EXPECT_EQ(drill.boardName, "board.pcb");
    struct Expected {
        const char *x, *y;
        HoleKind kind;
        const char *diameter;
        double copper;
        const char *name;
        std::size_t line;
    };
    const Expected expected[] = {
        {"1200", "3400", HoleKind::Pad, "28", 62, "1", 9},
        {"1300", "3400", HoleKind::Pad, "35.5", 50, "GND", 12},
        {"900", "-500", HoleKind::Via, "20", 40, "", 21},
        {"1200", "3400", HoleKind::Via, "", 0, "", 23}, // two fields: no size
        {"2000", "100", HoleKind::Pad, "100", 100, "", 28},
    };
    ASSERT_EQ(drill.holes.size(), std::size(expected));
    for (std::size_t i = 0; i < drill.holes.size(); ++i) {
        const DrillHole &hole = drill.holes[i];
        const Expected &want = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(hole.x, want.x);
        EXPECT_EQ(hole.y, want.y);
        EXPECT_EQ(hole.kind, want.kind);
        EXPECT_EQ(hole.diameter, want.diameter);
        EXPECT_EQ(hole.sized(), *want.diameter != 0);
        EXPECT_DOUBLE_EQ(hole.copperMil, want.copper);
        EXPECT_EQ(hole.name, want.name);
        EXPECT_EQ(hole.line, want.line);
    }
    EXPECT_DOUBLE_EQ(drill.holes[1].diameterMil, 35.5);
    EXPECT_DOUBLE_EQ(drill.holes[1].copperXMil, 62);
    EXPECT_DOUBLE_EQ(drill.holes[1].copperYMil, 50);
    EXPECT_DOUBLE_EQ(drill.holes[2].yMil, -500);
    // The pad with a hole off the drilled layer; the one without a hole is no finding.
    ASSERT_EQ(drill.undrilledPadsWithHole.size(), 1u);
    EXPECT_EQ(drill.undrilledPadsWithHole[0].x, "1625");
    EXPECT_EQ(drill.undrilledPadsWithHole[0].diameter, "20");
    EXPECT_EQ(drill.undrilledPadsWithHole[0].name, "02"); // a name, not a number
    // Every place of every record, the component's labels, the track's far
    // end and the arc included; nothing after the end record.
    EXPECT_FALSE(drill.extent.empty);
    EXPECT_DOUBLE_EQ(drill.extent.minX, -40);
    EXPECT_DOUBLE_EQ(drill.extent.minY, -700);
    EXPECT_DOUBLE_EQ(drill.extent.maxX, 5000);
    EXPECT_DOUBLE_EQ(drill.extent.maxY, 6000);
}

// A bad board is refused in the conversion's words, at the same line.
// A name is kept to its first 256 bytes, with a mark that it goes on, so
// that what a board costs does not grow with the length of its lines; a cut
// never ends inside a UTF-8 letter. What follows the name is read as ever.
TEST_F(BoardHoles, PadNamesAreKeptCutToTheirFirstBytes) {
    const std::string a256(256, 'a');
    std::string umlauts;
    for (int i = 0; i < 200; ++i)
        umlauts += "\xc3\xa4";
    std::string bolts;
    for (int i = 0; i < 100; ++i)
        bolts += "\xf0\x9f\x94\xa9";
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "x\r\n";
    const struct {
        std::string written;
        std::string kept;
    } cases[] = {
        {a256, a256},
        {a256 + "b", a256 + "..."},
        {std::string(1 << 20, 'n'), std::string(256, 'n') + "..."},
        {"\"" + lines + "\"", lines.substr(0, 256) + "..."},
        {umlauts, umlauts.substr(0, 256) + "..."},
        {"a" + umlauts, "a" + umlauts.substr(0, 254) + "..."},
        {"aa" + bolts, "aa" + bolts.substr(0, 252) + "..."},
        {std::string(1 << 20, '7'), std::string(256, '7') + "..."}, // a name that is a number
    };
    for (const auto &c : cases) {
        const auto got = read("PCB FILE 4\r\nCP\r\n10 20 62 62 1 28 1 13\r\n" + c.written +
                              "\r\nCP\r\n30 40 62 62 1 28 1 13\r\nnext\r\nENDPCB\r\n");
        ASSERT_TRUE(got.ok()) << got.error().message;
        ASSERT_EQ(got.value().holes.size(), 2u);
        EXPECT_EQ(got.value().holes[0].name, c.kept);
        EXPECT_EQ(got.value().holes[1].name, "next");
        EXPECT_EQ(got.value().holes[1].line, c.written == "\"" + lines + "\"" ? 100005u : 5u);
    }
}

// A long text where a number or the layer stands is kept no longer either:
// the layer is not 13, and a refusal shows the text's beginning.
TEST_F(BoardHoles, LongTextsInARecordAreComparedAndShownByTheirBeginning) {
    const std::string text(1 << 20, 'q');
    const auto layer = read("PCB FILE 4\r\nCP\r\n10 20 62 62 1 28 1 " + text + "\r\nENDPCB\r\n");
    ASSERT_TRUE(layer.ok()) << layer.error().message;
    EXPECT_TRUE(layer.value().holes.empty());
    // A text that is not quoted runs to the end of its line.
    const auto x = read("PCB FILE 4\r\nCP\r\n" + text + "\r\n20 62 62 1 28 1 13\r\nENDPCB\r\n");
    ASSERT_FALSE(x.ok());
    EXPECT_LT(x.error().message.size(), 300u) << x.error().message;
    EXPECT_NE(x.error().message.find("\"" + std::string(40, 'q') + "..."), std::string::npos)
        << x.error().message;
}

TEST_F(BoardHoles, RefusesWhatTheConversionRefuses) {
    const std::pair<std::string_view, const char *> cases[] = {
        {"", "the file is empty"},
        {"PCB FILE 5\r\nENDPCB\r\n", ":1: not a \"PCB FILE 4\" board"},
        {"PCB FILE 4\r\nCV\r\n1 2\r\n", ":3: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\nCV\r\n1 2", ":3: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\n", ":1: the board ends without \"ENDPCB\""},
        {"PCB FILE 4\r\nCP\r\n1 2 3 4 5 6 7 13\r\nA\r\n", ":4: the board ends without"},
        {"PCB FILE 4\r\nCP\r\n1 2 3\r\n",
         ":3: the board ends inside the CP record that begins on line 2"},
        {"PCB FILE 4\r\nFV\r\n1", ":3: the board ends inside the FV record"},
        {"PCB FILE 4\r\nCS\r\n1 \"a\r\nb\r\n", ":3: the board ends without"},
        {"PCB FILE 4\r\nCV\r\nabc 2\r\nENDPCB\r\n", ":3: the x coordinate of the CV record"},
        {"PCB FILE 4\r\nFP\r\n1\r\n\"a\x01\x1b[2J\" 3 4 5 6 7 13\r\nENDPCB\r\n",
         ":4: the y coordinate of the FP record of line 2 is the text \"a\\x01\\x1b[2J\""},
        {"PCB FILE 4\r\nCV\r\n1 \"0123456789012345678901234567890123456789-and-on\"\r\nENDPCB\r\n",
         "is the text \"0123456789012345678901234567890123456789...\""},
    };
    for (const auto &[board, message] : cases) {
        SCOPED_TRACE(board);
        const std::string path = dir.write("board.pcb", board);
        const auto got = readBoardDrill(path);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().kind, ErrorKind::BadBoard);
        EXPECT_NE(got.error().message.find(message), std::string::npos) << got.error().message;
        EXPECT_EQ(got.error().message.rfind(path, 0), 0u) << got.error().message;
        FileTable files;
        const auto conversion = convertBoard(files, dir.str(), "board.pcb");
        ASSERT_FALSE(conversion.ok());
        EXPECT_EQ(got.error().message, conversion.error().message);
    }
    EXPECT_EQ(readBoardDrill(dir.file("missing.pcb")).error().kind, ErrorKind::NotFound);
}

// A board of every form the item rules allow where it matters: records
// across lines, keywords where a name or a size could stand, quoted and
// zero-led layers, records of places cut short.
std::string unusualBoard(std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    const auto number = [&] {
        std::string n = std::to_string(pick(3000) - 500);
        if (pick(8) == 0)
            n += ".5";
        if (pick(10) == 0 && n.front() != '-')
            n = "0" + n;
        return n;
    };
    const char *const layers[] = {"13", "013", "\"13\"", "6", "1", "13.0"};
    const char *const names[] = {"A", "CT", "", "7", "GND", "ENDCOMP", "K", "CA", "1", "CP"};
    std::ostringstream out;
    out << "PCB FILE 4\r\n";
    for (int i = 0; i < 300; ++i) {
        switch (pick(6)) {
        case 0:
        case 1:
            out << (pick(2) ? "CP" : "FP") << "\r\n"
                << number() << (pick(3) ? " " : "\r\n") << number() << " 62 62 1 " << pick(60)
                << " 1 " << layers[pick(6)] << "\r\n"
                << names[pick(pick(20) == 0 ? 10 : 9)] << "\r\n";
            break;
        case 2:
            out << (pick(2) ? "CV" : "FV") << "\r\n" << number() << " " << number();
            if (pick(2))
                out << " 40 " << pick(50);
            out << "\r\n";
            if (pick(4) == 0)
                out << pick(99) << "\r\n";
            break;
        case 3:
            out << "CT\r\n" << number() << " " << number() << " " << number();
            out << (pick(3) ? " 5 6 7 1\r\n" : "\r\n");
            break;
        case 4:
            // A component named like a pad: the conversion takes it for one.
            out << "COMP\r\n"
                << (pick(100) == 0 ? "CP" : "U1") << "\r\n"
                << number() << "\r\n\r\n"
                << number() << " " << number() << " 60 0 12 " << layers[pick(6)] << "\r\n";
            break;
        default:
            out << "FS\r\n" << number() << " 5 48 16 8 6\r\nLABEL\r\n";
            break;
        }
    }
    out << "ENDPCB\r\n";
    return out.str();
}

TEST_F(BoardHoles, AreExactlyThePointsOfThePointFile) {
    int converted = 0;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        const std::string board = unusualBoard(seed);
        dir.write("board.pcb", board);
        FileTable files;
        const auto conversion = convertBoard(files, dir.str(), "board.pcb");
        const auto got = read(board);
        ASSERT_EQ(conversion.ok(), got.ok());
        if (!got.ok()) {
            EXPECT_EQ(got.error().message, conversion.error().message);
            continue;
        }
        ++converted;
        std::string points;
        for (const DrillHole &hole : got.value().holes) {
            points += (hole.x.front() == '-' ? "" : " ") + hole.x + " ";
            points += (hole.y.front() == '-' ? "" : " ") + hole.y + " \r\n";
        }
        EXPECT_EQ(points, readAll(conversion.value().paths.TxtPath));
    }
    EXPECT_GE(converted, 10); // the rest end in a refused record, both alike
}

} // namespace
} // namespace vesk
