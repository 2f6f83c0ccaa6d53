/*
 * Checks the finished Excellon program and the drill report line by line. Each test writes a board
 * text to a scratch file, reads it back as a BoardDrill, plans it and splits the output into
 * lines, so a wrong line can come from reading, planning or writing. The program gives places in
 * inches, the report's warnings give them in mil.
 */
#include "board/boardholes.h"
#include "fab/drillplan.h"
#include "fab/drillreport.h"
#include "fab/excellon.h"
#include "fab/programname.h"
#include "fabboard.h"
#include "scratchdir.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using testing::FabBoard;
using testing::ScratchDir;

// The text's lines, each of which must end in CR LF.
std::vector<std::string> crlfLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a last line without CR LF";
        // EXPECT_NE only records the failure. Without the break, npos + 2 would wrap round to 1
        // and the loop would not end.
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(at, end - at));
        // A lone CR or LF inside a line fails as well, not only a missing pair at its end.
        EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << lines.back();
        at = end + 2;
    }
    return lines;
}

class FabOutputs : public ::testing::Test {
protected:
    // A failed read is recorded but does not stop the test, which goes on with an empty board;
    // value() is called only on a good result.
    BoardDrill board(std::string_view text = FabBoard) {
        auto read = readBoardDrill(dir.write("fab.pcb", text));
        EXPECT_TRUE(read.ok()) << read.error().message;
        return read.ok() ? read.value() : BoardDrill{};
    }
    const std::string maker = programName();
    ScratchDir dir;
};

TEST_F(FabOutputs, ExcellonLineByLine) {
    const BoardDrill b = board();
    // The place 1250, 1825 mil becomes X1.25Y1.825. As text "1250" comes before "300", so T01
    // starts with the farther via. The same place comes again under T02, because a hole drilled
    // twice is reported but not dropped.
    const std::vector<std::string> expected = {
        "M48",
        "; DRILL file {" + maker + "}",
        "; FORMAT={-:-/ absolute / inch / decimal}",
        "FMAT,2",
        "INCH",
        "T01C0.0200",
        "T02C0.0280",
        "T03C0.1250",
        "%",
        "G90",
        "G05",
        "; board fab.pcb",
        "T01",
        "X1.25Y1.825",
        "X0.3Y0.4",
        "T02",
        "X-0.005Y0.0125",
        "X1.15Y1.825",
        "X1.25Y1.825",
        "T03",
        "X1.55Y0.0",
        "M30",
    };
    EXPECT_EQ(crlfLines(excellonText(b, planDrilling(b, DrillOrder::Sorted))), expected);
}

TEST_F(FabOutputs, ExcellonInTheShortestOrderHasTheSameHitsPerTool) {
    const BoardDrill b = board();
    const auto sorted = crlfLines(excellonText(b, planDrilling(b, DrillOrder::Sorted)));
    const auto shortest = crlfLines(excellonText(b, planDrilling(b, DrillOrder::Shortest)));
    ASSERT_EQ(shortest.size(), sorted.size());
    // The via at 300, 400 is 500 mil from 0,0, the other about 2212. Entries 0 to 12 are the
    // header up to the T01 heading, so the hits start at 13.
    EXPECT_EQ(shortest[13], "X0.3Y0.4"); // from 0,0 the nearer via first
    EXPECT_EQ(shortest[14], "X1.25Y1.825");
    // The other tools: the same hits, each tool under its own heading.
    EXPECT_EQ(std::vector(shortest.begin(), shortest.begin() + 13),
              std::vector(sorted.begin(), sorted.begin() + 13));
    EXPECT_EQ(shortest[15], "T02");
    EXPECT_EQ(shortest[19], "T03");
}

// No tools, and the tool unloaded so that a reader knows the file for a
// drill program.
TEST_F(FabOutputs, ABoardWithoutHolesHasAnEmptyToolTable) {
    const BoardDrill b = board("PCB FILE 4\r\nCV\r\n10 10\r\nENDPCB\r\n"); // unsized only
    // Nothing stands between INCH and %, and T00 comes before the board line, whereas the first
    // heading of a board with tools comes after it.
    const std::vector<std::string> expected = {"M48",
                                               "; DRILL file {" + maker + "}",
                                               "; FORMAT={-:-/ absolute / inch / decimal}",
                                               "FMAT,2",
                                               "INCH",
                                               "%",
                                               "G90",
                                               "G05",
                                               "T00",
                                               "; board fab.pcb",
                                               "M30"};
    EXPECT_EQ(crlfLines(excellonText(b, planDrilling(b, DrillOrder::Sorted))), expected);
}

TEST_F(FabOutputs, ReportLineByLine) {
    const BoardDrill b = board();
    // Sorted travel in mil is 2212.04 + 1712.64 on T01, 493.13 + 2149.23 + 100 on T02 and 1849.49
    // to T03, together 8516.53. The shortest order takes the T02 holes from the far end: 500 +
    // 1712.64, then 0 + 100 + 2149.23, then 1555.05, together 6016.92. The total of 6 holes leaves
    // out the unsized via and the undrilled pad.
    const std::vector<std::string> expected = {
        "Drill report {" + maker + "} fab.pcb",
        "",
        "tool     mil     mm  pads  vias  holes",
        "T01     20.0  0.508     0     2      2",
        "T02     28.0  0.711     3     0      3",
        "T03    125.0  3.175     1     0      1",
        "total                   4     2      6",
        "",
        "Travel, sorted order: 8.517 in",
        "Travel, shortest order: 6.017 in",
        "",
        "Warnings",
        "line 21: pad \"3\" at (2000, 2000) has a 20 mil hole but is not on layer 13, so it is "
        "not drilled",
        "line 28: via at (300, 400) has a 20 mil hole, as large as its copper or larger",
        "line 24: via at (1250, 1825) is drilled again where the record of line 12 is drilled",
        "line 18: pad \"M1\" at (1550, 0) has a 125 mil hole, as large as its pad or larger: "
        "likely an unplated mounting hole",
        "line 26: via at (900, -500) has no usable hole size; it is left out of the Excellon file",
    };
    // The plan is made with Shortest because the report needs both travel figures.
    EXPECT_EQ(crlfLines(drillReportText(b, planDrilling(b, DrillOrder::Shortest))), expected);
    // Without the shortest order the sorted travel, and how to get the other;
    // no findings: none.
    const BoardDrill plain = board("PCB FILE 4\r\nCV\r\n1000 0 40 20\r\nENDPCB\r\n");
    const auto lines = crlfLines(drillReportText(plain, planDrilling(plain, DrillOrder::Sorted)));
    const std::vector<std::string> tail(lines.end() - 6, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "Travel, sorted order: 1.000 in",
                                              "Travel, shortest order: not computed (convert with "
                                              "--order=shortest, or tick Drill > Shortest drilling "
                                              "path)",
                                              "", "Warnings", "none"}));
}

} // namespace
} // namespace vesk
