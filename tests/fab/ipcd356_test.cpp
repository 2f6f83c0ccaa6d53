// BOARD.ipc's records, column by column.

#include "board/boarddrill.h"
#include "fab/copperconnect.h"
#include "fab/ipcd356.h"
#include "fab/netlist.h"
#include "fabboards.h"
#include "fabtestsupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vesk {
namespace {

// Derives a board's drill, platings and netlist from its model, makes the IPC-D-356 text from
// them, and reads it back by line and column. ipcOf runs that chain in order, linesOf splits its
// text and columns cuts a field out of a line. The tests cover the records of the net board, a net
// name too long for its field along with negative places, and a designator that is refused.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // Going on with npos would wrap at round to 1 and read the same text again without end.
        if (end == std::string::npos)
            break;
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// Columns from and to, counted from 1 as the standard counts them.
std::string columns(const std::string &line, std::size_t from, std::size_t to) {
    return line.size() < from ? std::string() : line.substr(from - 1, to - from + 1);
}

Result<std::string> ipcOf(const BoardModel &model) {
    // IpcInput takes pointers, so these must live until ipcD356Text returns. Being static they are
    // shared by all calls: each call assigns them anew before use, so nothing of an earlier board
    // is left, and two calls must not overlap.
    static BoardDrill drill;
    static HolePlatings plating;
    static Netlist netlist;
    drill = deriveBoardDrill(model);
    plating = classifyHoles(drill, {}, "");
    netlist = buildNetlist(model, connectCopper(model));
    IpcInput input;
    input.jobName = "nets";
    input.model = &model;
    input.drill = &drill;
    input.plating = &plating;
    input.netlist = &netlist;
    return ipcD356Text(input);
}

TEST(IpcD356, EveryRecordColumnByColumn) {
    testing::ScratchDir dir;
    const BoardModel model = testing::modelOf(dir, testing::netBoard(false));
    auto text = ipcOf(model);
    ASSERT_TRUE(text.ok()) << text.error().message;
    const std::vector<std::string> lines = linesOf(text.value());
    ASSERT_GE(lines.size(), 8u);
    for (const std::string &line : lines)
        EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(lines[2], "P  JOB   nets");
    EXPECT_EQ(lines[4], "P  UNITS CUST 0");
    EXPECT_EQ(lines[6], "P  IMAGE PRIMARY");
    EXPECT_EQ(lines.back(), "999");

    // Places and sizes are in tenths of a mil: 1000 mil is X+010000 and a 30 mil hole is D0300,
    // with P for plated or U for unplated. Access is A00 for pads on both sides, A01 for the top
    // and A02 for the bottom. These nets go by their first pin, so R2-1 lies on net R1-1. Round
    // pads give a Y size of 0.
    struct Expected {
        std::string record, net, designator, dash, pin, mid, hole, access, x, y, sx, sy;
    };
    // Board order: R1's, R2's and U1's pads, the mounting hole, then the via.
    const std::vector<Expected> expected = {
        {"317", "R1-1", "R1", "-", "1", " ", "D0300P", "A00", "X+010000", "Y+010000", "X0600",
         "Y0000"},
        {"317", "R1-2", "R1", "-", "2", " ", "D0300P", "A00", "X+012000", "Y+010000", "X0600",
         "Y0000"},
        {"317", "R1-1", "R2", "-", "1", " ", "D0300P", "A00", "X+010000", "Y+015000", "X0600",
         "Y0000"},
        {"317", "R2-2", "R2", "-", "2", " ", "D0300P", "A00", "X+012000", "Y+015000", "X0600",
         "Y0000"},
        {"327", "R1-2", "U1", "-", "1", " ", "      ", "A01", "X+016000", "Y+010000", "X0400",
         "Y0400"},
        {"327", "R2-2", "U1", "-", "2", " ", "      ", "A02", "X+016000", "Y+015000", "X0400",
         "Y0400"},
        {"317", "N/C", "", " ", "M", " ", "D1180U", "A00", "X+020000", "Y+020000", "X1180",
         "Y0000"},
        {"317", "R2-2", "VIA", " ", "", "M", "D0200P", "A00", "X+014000", "Y+015000", "X0400",
         "Y0000"},
    };
    // Seven header lines, eight records and the closing 999 make 16.
    ASSERT_EQ(lines.size(), 7 + expected.size() + 1);
    // Fills up with spaces to the column width. A longer text would be cut, so the expected values
    // must fit.
    const auto field = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string &line = lines[7 + i];
        const Expected &e = expected[i];
        SCOPED_TRACE(line);
        EXPECT_EQ(line.size(), 74u);
        EXPECT_EQ(columns(line, 1, 3), e.record);
        EXPECT_EQ(columns(line, 4, 17), field(e.net, 14));
        EXPECT_EQ(columns(line, 18, 20), "   ");
        EXPECT_EQ(columns(line, 21, 26), field(e.designator, 6));
        EXPECT_EQ(columns(line, 27, 27), e.dash);
        EXPECT_EQ(columns(line, 28, 31), field(e.pin, 4));
        EXPECT_EQ(columns(line, 32, 32), e.mid);
        EXPECT_EQ(columns(line, 33, 38), e.hole);
        EXPECT_EQ(columns(line, 39, 41), e.access);
        EXPECT_EQ(columns(line, 42, 49), e.x);
        EXPECT_EQ(columns(line, 50, 57), e.y);
        EXPECT_EQ(columns(line, 58, 62), e.sx);
        EXPECT_EQ(columns(line, 63, 67), e.sy);
        EXPECT_EQ(columns(line, 68, 71), "R000");
        EXPECT_EQ(columns(line, 72, 74), " S0");
    }
}

TEST(IpcD356, ALongNetNameIsNumberedAndNegativePlacesKeepTheirSign) {
    testing::ScratchDir dir;
    const std::string board =
        "PCB FILE 4\r\n" +
        testing::fabComponent("J1", testing::fabPad(-1500, -25, 60, 30, 13, "1") +
                                        testing::fabPad(-1400, -25, 60, 30, 13, "2")) +
        testing::fabTrack(-1500, -25, -1400, -25, 10, 1) +
        testing::netdefBlock("A_VERY_LONG_NET_NAME", "J1-1\r\nJ1-2\r\n") + "ENDPCB\r\n";
    const BoardModel model = testing::modelOf(dir, board);
    auto text = ipcOf(model);
    ASSERT_TRUE(text.ok()) << text.error().message;
    const std::vector<std::string> lines = linesOf(text.value());
    ASSERT_GE(lines.size(), 10u);
    // The name has 20 characters for a 14-column field, so the records carry NNAME1 and this line
    // ties it to the full name. It moves the first record from lines[7] to lines[8].
    EXPECT_EQ(lines[7], "P  NNAME1     A_VERY_LONG_NET_NAME");
    EXPECT_EQ(columns(lines[8], 4, 17), "NNAME1        ");
    // The sign takes a column of its own ahead of six digits: -1500 mil is -015000 and -25 is
    // -000250.
    EXPECT_EQ(columns(lines[8], 42, 57), "X-015000Y-000250");
}

TEST(IpcD356, ADesignatorWiderThanItsColumnsIsRefusedWithItsLine) {
    testing::ScratchDir dir;
    const BoardModel model = testing::modelOf(
        dir, "PCB FILE 4\r\n" +
                 testing::fabComponent("CONNECTOR1", testing::fabPad(0, 0, 60, 30, 13, "1")) +
                 "ENDPCB\r\n");
    auto text = ipcOf(model);
    ASSERT_FALSE(text.ok());
    EXPECT_NE(text.error().message.find("board.pcb:9: the designator \"CONNECTOR1\" does not fit"),
              std::string::npos)
        << text.error().message;
}

} // namespace
} // namespace vesk
