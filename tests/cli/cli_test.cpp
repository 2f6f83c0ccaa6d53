// vesk-drill on bad input: each row gives the exit status, the reason the
// message must give, the file it must name, and proof that every derived
// file that existed before the run is exactly as it was.

#include "runprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace clitest;

const std::string Header = "PCB FILE 4\r\n";
const std::string Old[] = {"old point file\r\n", "old sorted file\r\n", "old final file\r\n"};
const char *const Extensions[] = {"txt", "srt", "fin"};

enum class Setup { None, NoBoard, BoardIsDirectory, SortedFileIsDirectory, ReadOnlyDirectory };

struct Row {
    const char *name;
    std::string board;
    // Empty when the board converts; otherwise words the error must hold.
    std::string reason;
    // The extension of the file the message names: the board's, or the
    // derived file that could not be written.
    std::string named = "pcb";
    Setup setup = Setup::None;
    std::string boardName = "board.pcb";
    // For a board that converts: the final file's exact bytes.
    std::string finalFile = {};
};

std::string garbage(std::size_t size) {
    std::string bytes;
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string digits(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>('1' + i % 9);
    return text;
}

const std::string Via = Header + "CV\r\n 1 2\r\nENDPCB\r\n";
const std::string OddPath = "dir with blanks/\"quoted\" 'single' \xc3\xa4\xc3\xb6 \xff.pcb";
// A name that, printed as it stands, would add a line of its own.
const std::string ForgingName = "a\n.fin created ok, 9 drill points\n\x1b[2J\x7f\xc2\x85z.pcb";

// A path as messages show it: the bytes of the names above that are control
// characters or not UTF-8 as escapes, letters of any script as they are.
std::string shown(const std::string &path) {
    const std::pair<std::string, std::string> escapes[] = {{"\n", "\\x0a"},
                                                           {"\x1b", "\\x1b"},
                                                           {"\x7f", "\\x7f"},
                                                           {"\xc2\x85", "\\u0085"},
                                                           {"\xff", "\\xff"}};
    std::string out;
    for (std::size_t i = 0; i < path.size();) {
        bool escaped = false;
        for (const auto &[raw, escape] : escapes) {
            if (path.compare(i, raw.size(), raw) == 0) {
                out += escape;
                i += raw.size();
                escaped = true;
                break;
            }
        }
        if (!escaped)
            out += path[i++];
    }
    return out;
}

const std::vector<Row> &rows() {
    static const std::vector<Row> table = {
        {"EmptyFile", "", "the file is empty"},
        {"BinaryGarbage", garbage(4096), "not a \"PCB FILE 4\" board"},
        {"NulBytesInACoordinate", Header + "CV\r\n" + std::string(3, '\0') + " 34\r\nENDPCB\r\n",
         "not a number"},
        {"HeaderAlone", Header, "ends without \"ENDPCB\""},
        {"HeaderInOtherCase", "pcb file 4\r\nENDPCB\r\n", "not a \"PCB FILE 4\" board"},
        {"TenMegabyteLine", Header + std::string(10 << 20, 'x'), "ends without \"ENDPCB\""},
        {"UnterminatedQuote", Header + "CV\r\n\"12, 34\r\nENDPCB\r\n", "ends inside the CV record"},
        {"RecordCutInTheMiddle", Header + "CP\r\n 10  20  60  60", "ends inside the CP record"},
        {"MissingBoard", "", "no such file", "pcb", Setup::NoBoard},
        {"BoardIsADirectory", "", "is a directory", "pcb", Setup::BoardIsDirectory},
        {"SortedFileNameTakenByADirectory", Via, "is a directory", "srt",
         Setup::SortedFileIsDirectory},
        {"OutputsInAReadOnlyDirectory", Via, "cannot be written", "txt", Setup::ReadOnlyDirectory},
        {"BadBoardAtAPathWithBlanksQuotesAndNonAscii", "PCB FILE 5\r\n",
         "not a \"PCB FILE 4\" board", "pcb", Setup::None, OddPath},
        // Numbers stay exact decimal text, so a long one is no error.
        {"FourHundredDigitCoordinate",
         Header + "CV\r\n " + digits(400) + " -0" + digits(400) + ".50\r\nENDPCB\r\n", "", "pcb",
         Setup::None, "board.pcb", " " + digits(400) + " \r\n-" + digits(400) + ".5 \r\n"},
        {"GoodBoardAtAPathWithBlanksQuotesAndNonAscii", Via, "", "pcb", Setup::None, OddPath,
         " 1 \r\n 2 \r\n"},
        {"BadBoardWhoseNameWouldForgeALine", "PCB FILE 5\r\n", "not a \"PCB FILE 4\" board", "pcb",
         Setup::None, ForgingName},
        {"GoodBoardWhoseNameWouldForgeALine", Via, "", "pcb", Setup::None, ForgingName,
         " 1 \r\n 2 \r\n"},
        // The hidden files beside the outputs have short names of their own.
        {"BoardNameOf240Bytes", Via, "", "pcb", Setup::None, std::string(236, 'x') + ".pcb",
         " 1 \r\n 2 \r\n"},
    };
    return table;
}

// Keeps test listings readable: a row is shown by its name, not its bytes.
void PrintTo(const Row &row, std::ostream *out) {
    *out << row.name;
}

class BadInput : public ::testing::TestWithParam<Row> {};

std::string withExtension(const fs::path &board, const std::string &extension) {
    std::string path = board.string();
    return path.substr(0, path.size() - 3) + extension;
}

TEST_P(BadInput, GivesItsErrorAndLosesNothing) {
    const Row &row = GetParam();
    // Permission bits do not stop root: the read-only directory is then
    // tried on the program run as nobody.
    const bool asNobody = row.setup == Setup::ReadOnlyDirectory && geteuid() == 0;
    Scratch scratch;
    Launch launch;
    if (asNobody) {
        const auto user = nobody();
        if (!user)
            GTEST_SKIP() << "the tests run as root and there is no user nobody to run as";
        if (!scratch.openToAll())
            GTEST_SKIP() << "the temporary directory lies where user nobody cannot reach it";
        launch.uid = user->uid;
        launch.gid = user->gid;
    }
    const fs::path board = scratch.work() / row.boardName;
    const fs::path dir = board.parent_path();
    fs::create_directories(dir);
    if (row.setup == Setup::BoardIsDirectory)
        fs::create_directory(board);
    else if (row.setup != Setup::NoBoard)
        writeBytes(board, row.board);
    for (int i = 0; i < 3; ++i) {
        if (row.setup == Setup::SortedFileIsDirectory && i == 1) {
            fs::create_directory(withExtension(board, "srt"));
            writeBytes(fs::path(withExtension(board, "srt")) / "inside", Old[i]);
        } else {
            writeBytes(withExtension(board, Extensions[i]), Old[i]);
        }
    }
    const auto before = namesIn(dir);
    if (row.setup == Setup::ReadOnlyDirectory)
        fs::permissions(dir,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);

    launch.args = {board.string()};
    const DrillRun run = clitest::run(launch, scratch.log());
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);

    if (row.reason.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, shown(withExtension(board, "fin")) + " created ok, 1 drill point\n");
        EXPECT_EQ(readBytes(withExtension(board, "fin")), row.finalFile);
        EXPECT_EQ(namesIn(dir).size(), 4u) << "the outputs, the board, and nothing hidden";
        return;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("vesk-drill: " + shown(withExtension(board, row.named)) + ":", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line per error";
    EXPECT_EQ(namesIn(dir), before) << "a failed run adds or removes no file";
    for (int i = 0; i < 3; ++i) {
        const fs::path path = withExtension(board, Extensions[i]);
        EXPECT_EQ(readBytes(fs::is_directory(path) ? path / "inside" : path), Old[i]) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInput, ::testing::ValuesIn(rows()),
                         [](const auto &info) { return std::string(info.param.name); });

// Pads on layer 13 and elsewhere, vias, negative coordinates, a pad whose
// layer has a leading zero, LF line ends: the exact bytes of all three files.
TEST(DrillProgram, ConvertsABoardToItsThreeFiles) {
    Scratch scratch;
    const fs::path board = scratch.work() / "Board.PCB";
    writeBytes(board, "PCB FILE 4\n"
                      "CP\n 900  3400  60  60  0  1  0  13\n"
                      "CP\n 1200  500  60  60  0  1  0  12\n"
                      "FV\n 120  -3400\n"
                      "TRACK\n 0 0 900 3400 12\n"
                      "CP\n 1200  3400  60  60  0  1  0  013\n"
                      "CV\n-50  500\n"
                      "ENDPCB\n"
                      "CV\n 7 7\n");
    const DrillRun run = runDrill({board.string()}, scratch.log());
    const std::string base = (scratch.work() / "Board.").string();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, base + "fin created ok, 4 drill points\n");
    EXPECT_EQ(readBytes(base + "txt"),
              " 900  3400 \r\n 120 -3400 \r\n 1200  3400 \r\n-50  500 \r\n");
    EXPECT_EQ(readBytes(base + "srt"), "-50  500 \r\n120 -3400 \r\n1200  3400 \r\n900  3400 \r\n");
    EXPECT_EQ(readBytes(base + "fin"), "-50 \r\n 500 \r\n 120 \r\n-3400 \r\n"
                                       " 1200 \r\n 3400 \r\n 900 \r\n 3400 \r\n");
}

// A failed board is reported and the next one still converts; the status
// tells that one failed.
TEST(DrillProgram, GoesOnAfterABoardThatFails) {
    Scratch scratch;
    const fs::path bad = scratch.work() / "bad.pcb";
    const fs::path good = scratch.work() / "good.pcb";
    writeBytes(bad, "PCB FILE 3\r\n");
    writeBytes(good, Via);
    const DrillRun run = runDrill({bad.string(), good.string()}, scratch.log());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("vesk-drill: " + bad.string() + ":1: not a \"PCB FILE 4\" board", 0),
              0u)
        << run.err;
    EXPECT_EQ(run.out, (scratch.work() / "good.").string() + "fin created ok, 1 drill point\n");
}

TEST(DrillProgram, UsageErrorsHelpAndVersion) {
    Scratch scratch;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outStart;
        std::string errStart;
    } cases[] = {
        {{}, 2, "", "vesk-drill: no board given"},
        {{"--frobnicate"}, 2, "", "vesk-drill: unknown option '--frobnicate'"},
        {{"--help"}, 0, "Usage: vesk-drill BOARD...", ""},
        {{"--version"}, 0, "vesk-drill ", ""},
    };
    for (const Case &c : cases) {
        const DrillRun run = runDrill(c.args, scratch.log());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
    }
}

} // namespace
