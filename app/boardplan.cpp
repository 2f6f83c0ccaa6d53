/*
 * Plans a run: drops boards named twice, gives each remaining one the turn its outputs belong to,
 * and refuses those whose outputs would collide. Boards are compared by their resolved place,
 * outputs by resolved folder and case-folded stem. They are taken in the order given, so the first
 * board keeps the outputs and a later one is refused. A refused board stays in the plan with its
 * reason.
 */
#include "app/boardplan.h"

#include "base/nativepath.h"
#include "drillfiles/drillpaths.h"
#include "files/outputnames.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace vesk {

namespace {

namespace fs = std::filesystem;

// The same place however it is written: ./a/../b and b are one folder.
fs::path placeOf(const fs::path &path) {
    std::error_code ec;
    // Resolves links in the part of the path that exists, so the file need not. On an error the
    // fallback works on the text of the absolute path and follows no links.
    fs::path place = fs::weakly_canonical(path, ec);
    if (ec)
        place = fs::absolute(path, ec).lexically_normal();
    return place;
}

// The outputs' name up to the extension, letters folded: where names
// ignore case, B.txt and b.txt are one file.
std::string foldedStem(const std::string &txtPath) {
    std::string stem = fromFsPath(toFsPath(txtPath).filename());
    // Cuts "txt" but keeps the dot: "Board.txt" becomes "board.". The name must have at least
    // three characters, or the subtraction wraps.
    stem.resize(stem.size() - 3);
    for (char &c : stem) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return stem;
}

} // namespace

std::vector<PlannedBoard> planBoards(const std::vector<std::string> &boards,
                                     const std::string &outputDirectory) {
    std::vector<PlannedBoard> planned;
    std::set<std::string> seenBoards;
    std::map<std::string, std::string> outputsOf; // folder and folded stem: the board
    for (const std::string &board : boards) {
        const fs::path path = toFsPath(board);
        const std::string parent = fromFsPath(path.parent_path());
        PlannedBoard next;
        next.board = board;
        next.directory = parent.empty() ? std::string(".") : parent;
        next.name = fromFsPath(path.filename());
        // Done before the name is checked, so a board with an unusable name is also listed once.
        if (!seenBoards.insert(fromFsPath(placeOf(path))).second)
            continue;
        if (!checkBoardFileName(next.directory, next.name)) {
            planned.push_back(std::move(next)); // its conversion says why
            continue;
        }
        const DrillPaths paths = outputDirectory.empty()
                                     ? deriveDrillPaths(next.directory, next.name)
                                     : deriveDrillPaths(next.directory, next.name, outputDirectory);
        const std::string folder = fromFsPath(placeOf(toFsPath(paths.TxtPath).parent_path()));
        // A path cannot contain the null character, so folder and key cannot run together into
        // another pair's text.
        next.turn = folder + '\0' + outputSetKey(toFsPath(paths.TxtPath));
        // emplace leaves an existing entry alone, so earlier names the first board with these
        // outputs, even after several refusals.
        const auto [earlier, isFirst] =
            outputsOf.emplace(folder + '\0' + foldedStem(paths.TxtPath), board);
        if (!isFirst) {
            const std::string stem = paths.TxtPath.substr(0, paths.TxtPath.size() - 3);
            next.refusal = board + ": not converted: its outputs (" + stem + "txt, " + stem +
                           "srt, " + stem + "fin and the others) would replace those of " +
                           earlier->second + " in this run" +
                           (outputDirectory.empty() ? "; their names differ only in case"
                                                    : "; give it an --out-dir of its own");
        }
        planned.push_back(std::move(next));
    }
    return planned;
}

} // namespace vesk
