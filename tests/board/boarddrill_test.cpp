/*
 * Checks that the holes derived from a board model equal those of the separate drill reading, and
 * that HoleText keeps its bytes through copies, moves and assignment. Boards come from the
 * examples, fixed texts and seeded generators, and are written to a scratch directory because the
 * readers take a path. firstDifference() reduces two results to one line, empty when they agree,
 * so a failing check names the first field that differs. The second test takes one long run as its
 * reference and compares shorter runs with it.
 */
#include "board/boarddrill.h"
#include "board/boardholes.h"
#include "conversion/fabboard.h"
#include "conversion/scratchdir.h"
#include "drillfiles/drillconversion.h"
#include "testboards.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vesk {
namespace {

using testing::ScratchDir;

// The first field where two readings of a board's holes part, or empty.
std::string firstDifference(const BoardDrill &a, const BoardDrill &b) {
    if (a.boardName != b.boardName)
        return "board name " + a.boardName + " / " + b.boardName;
    const auto holes = [](const std::vector<DrillHole> &x, const std::vector<DrillHole> &y,
                          const char *list) -> std::string {
        // Sizes first: the loop below indexes both lists by the same i.
        if (x.size() != y.size())
            return std::string(list) + " count " + std::to_string(x.size()) + " / " +
                   std::to_string(y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const DrillHole &p = x[i];
            const DrillHole &q = y[i];
            const std::string at = std::string(list) + " " + std::to_string(i) + " (line " +
                                   std::to_string(q.line) + "): ";
            // Both the text and the number of a place must agree, so "1.0" against "1.00" would be
            // reported though the values are equal.
            if (p.x != q.x || p.y != q.y || p.xMil != q.xMil || p.yMil != q.yMil)
                return at + "place " + p.x + " " + p.y + " / " + q.x + " " + q.y;
            if (p.kind != q.kind || p.line != q.line)
                return at + "kind or line " + std::to_string(p.line);
            if (p.diameter != q.diameter || p.diameterMil != q.diameterMil)
                return at + "diameter " + p.diameter + " / " + q.diameter;
            if (p.copperMil != q.copperMil || p.copperXMil != q.copperXMil ||
                p.copperYMil != q.copperYMil)
                return at + "copper";
            if (p.name != q.name)
                return at + "name " + p.name + " / " + q.name;
        }
        return {};
    };
    if (std::string d = holes(a.holes, b.holes, "hole"); !d.empty())
        return d;
    if (std::string d = holes(a.undrilledPadsWithHole, b.undrilledPadsWithHole, "undrilled");
        !d.empty())
        return d;
    const BoardExtent &e = a.extent;
    const BoardExtent &f = b.extent;
    if (e.empty != f.empty || e.minX != f.minX || e.minY != f.minY || e.maxX != f.maxX ||
        e.maxY != f.maxY)
        return "extent";
    return {};
}

// Every board of the tests and examples: the holes derived from the model
// are those the drill reading gives, field for field, and a board refused
// is refused in the conversion's words.
TEST(BoardDrillOfTheModel, IsTheDrillReadingsOnEveryBoard) {
    ScratchDir dir;
    std::vector<std::pair<std::string, std::string>> boards; // name, bytes
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::path(VESK_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() == ".pcb")
            boards.emplace_back(entry.path().filename().string(),
                                testing::readAll(entry.path().string()));
    }
    // An examples directory with no boards in it must fail here, not leave the test to the
    // generated boards.
    ASSERT_GE(boards.size(), 2u);
    boards.emplace_back("fab.pcb", std::string(testing::FabBoard));
    for (const char *lineEnd : {"\r\n", "\n", "\r"})
        boards.emplace_back("every.pcb", testing::withLineEnds(testing::EveryRecord, lineEnd));
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
        boards.emplace_back("unusual.pcb", testing::unusualBoard(seed));
    boards.emplace_back("large.pcb", testing::largeBoard(20 << 20, 7));
    std::size_t refused = 0;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const auto &[name, bytes] = boards[i];
        // Names repeat among the generated boards, so the index tells them apart.
        SCOPED_TRACE(name + " (" + std::to_string(i) + ")");
        const std::string path = dir.write(name, bytes);
        const auto model = readBoardModel(path);
        const auto drill = readBoardDrill(path);
        // The message is built only when the check fails; then exactly one side has an error, and
        // that one is printed.
        ASSERT_EQ(model.ok(), drill.ok()) << (model.ok() ? drill.error() : model.error()).message;
        if (!model.ok()) {
            ++refused;
            EXPECT_EQ(model.error().message, drill.error().message);
            EXPECT_EQ(readBoardModel(path, ModelContent::Holes).error().message,
                      model.error().message);
            FileTable files;
            const auto conversion = convertBoard(files, dir.str(), name);
            ASSERT_FALSE(conversion.ok());
            EXPECT_EQ(model.error().message, conversion.error().message);
            continue;
        }
        EXPECT_EQ(firstDifference(deriveBoardDrill(model.value()), drill.value()), "");
        // A model of the holes alone gives the same holes, extent and findings.
        const auto holes = readBoardModel(path, ModelContent::Holes);
        ASSERT_TRUE(holes.ok());
        EXPECT_EQ(firstDifference(deriveBoardDrill(holes.value()), drill.value()), "");
        EXPECT_EQ(holes.value().findings().size(), model.value().findings().size());
        // Shows that the choice of content took effect: a reading that ignored it would pass the
        // checks above.
        EXPECT_TRUE(holes.value().tracks().empty() && holes.value().components().empty());
    }
    // Both outcomes must be well covered: there are at least 67 boards, of which at least 4 must
    // be refused and, with 67, at most 32.
    EXPECT_GT(refused, 3u);
    EXPECT_LT(refused, boards.size() / 2);
}

// Cut into runs of a few pads, with vias between them and at their ends, the
// holes come out as from one run, in board order.
TEST(BoardDrillOfTheModel, IsTheSameInRunsOfAnyLength) {
    ScratchDir dir;
    std::vector<std::string> boards;
    for (const char *lineEnd : {"\r\n", "\n"})
        boards.push_back(testing::withLineEnds(testing::EveryRecord, lineEnd));
    boards.emplace_back(testing::FabBoard);
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
        boards.push_back(testing::unusualBoard(seed));
    boards.push_back(testing::largeBoard(12 << 20, 3)); // read in parts
    for (std::size_t i = 0; i < boards.size(); ++i) {
        SCOPED_TRACE(i);
        const auto model = readBoardModel(dir.write("runs.pcb", boards[i]));
        if (!model.ok())
            continue;
        // A run longer than the pad list takes all pads at once, which gives the reference.
        const BoardDrill whole = deriveBoardDrill(model.value(), model.value().pads().size() + 1);
        // Two empty results would agree and prove nothing.
        ASSERT_GT(whole.holes.size() + whole.undrilledPadsWithHole.size(), 0u);
        // 1 puts each pad in a run of its own; 1000 can exceed a small board's pads and then
        // equals the single run.
        for (const std::size_t run : {1, 2, 3, 7, 1000}) {
            SCOPED_TRACE(run);
            EXPECT_EQ(firstDifference(deriveBoardDrill(model.value(), run), whole), "");
        }
        EXPECT_EQ(firstDifference(deriveBoardDrill(model.value()), whole), "");
        // Into holes made ahead, of the right number or not.
        for (const std::size_t made : {whole.holes.size(), whole.holes.size() + 1, std::size_t(0)})
            EXPECT_EQ(firstDifference(
                          deriveBoardDrill(model.value(), 3, std::vector<DrillHole>(made)), whole),
                      "");
    }
}

// A hole's text held in itself up to seven bytes and on the heap beyond,
// through copies, moves and assignment from its own bytes.
TEST(HoleTextOfAHole, KeepsEveryTextThroughCopiesAndMoves) {
    // Lengths 7 and 8 stand on either side of the change of storage, and the text with a zero byte
    // inside shows that the length is kept rather than found by a terminator.
    for (const std::string &text :
         {std::string(), std::string("1"), std::string("-12.5"), std::string("123456"),
          std::string("1234567"), std::string("12345678"), std::string("-0.000000000001"),
          std::string(300, '9'), std::string("a\0b", 3)}) {
        SCOPED_TRACE(text);
        HoleText held(text);
        EXPECT_EQ(held.view(), text);
        EXPECT_EQ(held.size(), text.size());
        HoleText copy(held);
        EXPECT_EQ(copy, text);
        HoleText moved(std::move(copy));
        EXPECT_EQ(moved, text);
        EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move): a move leaves it empty
        // Starts out on the heap, so assigning a short text also has to change the kind of
        // storage.
        HoleText other("replaced by a long text of the heap");
        other = moved;
        EXPECT_EQ(other, text);
        other = std::move(moved);
        EXPECT_EQ(other, text);
        HoleText &same = other;
        // Self-assignment must not release the bytes before they are copied.
        other = same;
        EXPECT_EQ(other, text);
        // From its own bytes: the tail of itself.
        other.assign(other.view().substr(std::min<std::size_t>(1, text.size())));
        // From "12345678" the tail is "2345678": eight bytes shrink to seven, so the text moves
        // from the heap into the object while being its own source. The min() keeps the start at 0
        // for an empty text, where substr(1) would throw.
        EXPECT_EQ(other, text.substr(std::min<std::size_t>(1, text.size())));
        EXPECT_EQ(std::string(held), text);
    }
    EXPECT_EQ(sizeof(HoleText), 8u);
}

} // namespace
} // namespace vesk
