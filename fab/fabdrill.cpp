/*
 * Splits a board's holes by plating and makes an Excellon text of each group, or one text of them
 * all. fabDrillFiles chooses the groups, file names and function texts, drillFile plans and writes
 * one group, and withFunction adds the function line to the finished text. The first refusal ends
 * the run, so a caller gets either the whole set of files or an error.
 */
#include "fab/fabdrill.h"

#include "fab/drillplan.h"
#include "fab/excellon.h"

namespace vesk {

namespace {

// After the first two lines, which mark the file as this tool's own.
std::string withFunction(const std::string &excellon, std::string_view function) {
    // The second search starts past the first CR LF, so at becomes the end of the second line; a
    // text with fewer than two line ends comes back unchanged.
    std::size_t at = excellon.find("\r\n");
    at = at == std::string::npos ? at : excellon.find("\r\n", at + 2);
    if (at == std::string::npos)
        return excellon;
    at += 2;
    return excellon.substr(0, at) + "; #@! TF.FileFunction," + std::string(function) + "\r\n" +
           excellon.substr(at);
}

Result<FabDrillFile> drillFile(const BoardDrill &board, const HolePlatings &plating,
                               DrillOrder order, int which, std::string name,
                               std::string_view function, std::string_view boardPath) {
    BoardDrill part;
    part.boardName = board.boardName;
    part.extent = board.extent;
    for (std::size_t i = 0; i < board.holes.size(); ++i) {
        // which is 2 for every hole, 1 for the plated and 0 for the non-plated ones;
        // plating.holes[i] must describe board.holes[i].
        if (which == 2 || plating.holes[i].plated == (which == 1))
            part.holes.push_back(board.holes[i]);
    }
    // Planned from part alone, so the tools and the hit order come from this file's holes and not
    // from the whole board's.
    const DrillPlan plan = planDrilling(part, order);
    auto text = excellonFile(part, plan, boardPath);
    if (!text)
        return text.error();
    FabDrillFile file;
    file.name = std::move(name);
    file.text = withFunction(text.value(), function);
    file.holes = part.holes.size();
    return file;
}

} // namespace

Result<std::vector<FabDrillFile>> fabDrillFiles(const BoardDrill &board,
                                                const HolePlatings &plating, DrillOrder order,
                                                FabDrillSplit split, std::string_view stem,
                                                int copperLayers, std::string_view boardPath) {
    // With 4 copper layers the span is "1,4", and the plated file's function reads
    // "Plated,1,4,PTH".
    const std::string span = "1," + std::to_string(copperLayers);
    std::vector<FabDrillFile> out;
    const std::string base(stem);
    if (split == FabDrillSplit::Merged) {
        auto merged =
            drillFile(board, plating, order, 2, base + ".drl", "MixedPlating," + span, boardPath);
        if (!merged)
            return merged.error();
        out.push_back(std::move(merged).value());
        return out;
    }
    auto plated = drillFile(board, plating, order, 1, base + "-PTH.drl", "Plated," + span + ",PTH",
                            boardPath);
    if (!plated)
        return plated.error();
    out.push_back(std::move(plated).value());
    if (plating.nonPlated > 0) {
        auto nonPlated = drillFile(board, plating, order, 0, base + "-NPTH.drl",
                                   "NonPlated," + span + ",NPTH", boardPath);
        if (!nonPlated)
            return nonPlated.error();
        out.push_back(std::move(nonPlated).value());
    }
    return out;
}

} // namespace vesk
