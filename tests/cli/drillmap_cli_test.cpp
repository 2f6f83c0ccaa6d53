// vesk-drill --map: BOARD.svg with the other outputs, named in the success
// line, and the same map the engine writes.

#include "runprogram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace clitest;

// The fab board and a second via of the same size.
const std::string Board = boardOf(FabRecords + "CV\r\n350 400 40 20\r\n");

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(DrillProgramMap, WritesTheMapWithTheOtherOutputs) {
    Scratch scratch;
    const fs::path board = scratch.work() / "map.pcb";
    writeBytes(board, Board);
    const std::string base = (scratch.work() / "map.").string();
    ASSERT_EQ(runDrill({board.string()}, scratch.log()).status, 0);
    const auto fin = readBytes(base + "fin");

    const DrillRun run = runDrill({"--map", board.string()}, scratch.log());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, base + "fin created ok, 5 drill points; also " + base + "svg\n");
    EXPECT_EQ(run.err, ""); // only the Excellon file leaves holes out
    EXPECT_EQ(readBytes(base + "fin"), fin);
    const std::string svg = readBytes(base + "svg").value_or("");
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg ", 0),
              0u);
    EXPECT_EQ(count(svg, "<circle class=\"hole\""), 4u);
    EXPECT_EQ(count(svg, "class=\"unsized\""), 1u);
    EXPECT_EQ(count(svg, "<polyline"), 0u);

    const DrillRun shortest =
        runDrill({"--excellon", "--map", "--order=shortest", board.string()}, scratch.log());
    EXPECT_EQ(shortest.status, 0) << shortest.err;
    EXPECT_EQ(shortest.out,
              base + "fin created ok, 5 drill points; also " + base + "drl and " + base + "svg\n");
    // The one tool with two holes has a path.
    EXPECT_EQ(count(readBytes(base + "svg").value_or(""), "<polyline"), 1u);

    const DrillRun help = runDrill({"--help"}, scratch.log());
    EXPECT_NE(help.out.find("--map"), std::string::npos);
}

} // namespace
