#include "fab/excellon.h"

#include "base/printabletext.h"
#include "fab/decimaltext.h"
#include "fab/programname.h"
#include "fab/toolpieces.h"

#include <optional>
#include <vector>

namespace vesk {

namespace {

std::string toolName(int number) {
    std::string name = std::to_string(number);
    if (name.size() < 2)
        name.insert(name.begin(), '0');
    return "T" + name;
}

// A number for a message: its beginning where it is long.
std::string shown(std::string_view number) {
    constexpr std::size_t Shown = 40;
    return number.size() > Shown ? std::string(number.substr(0, Shown)) + "..."
                                 : std::string(number);
}

// Writes the file into out; with a path, stops at the first thing the
// format cannot say and tells it.
std::optional<Error> writeExcellon(const BoardDrill &board, const DrillPlan &plan,
                                   const std::string_view *checkedPath, const TextSink &sink) {
    // The lines around the hits' runs, each handed on before the run after.
    std::string lines;
    // The board's file and line, and whose number it is.
    const auto of = [&](const DrillHole &hole) {
        return std::string(*checkedPath) + ":" + std::to_string(hole.line) + ": the " +
               (hole.kind == HoleKind::Via ? "via's " : "pad's ");
    };
    const auto tooLong = [&](const DrillHole &hole, std::string_view what,
                             std::string_view inch) -> std::optional<Error> {
        if (checkedPath == nullptr || inch.size() <= ExcellonLongestNumber)
            return std::nullopt;
        return Error{ErrorKind::BadBoard,
                     of(hole) + std::string(what) + " in inches, " + shown(inch) + ", has " +
                         std::to_string(inch.size()) +
                         " characters; an Excellon file's reader takes at most " +
                         std::to_string(ExcellonLongestNumber)};
    };
    if (checkedPath != nullptr && plan.tools.size() > ExcellonMostTools)
        return Error{ErrorKind::BadBoard, std::string(*checkedPath) + ": the board has " +
                                              std::to_string(plan.tools.size()) +
                                              " hole sizes; an Excellon file can name at most " +
                                              std::to_string(ExcellonMostTools) + " tools"};
    lines.reserve(256 + board.boardName.size() * 4 + plan.tools.size() * 16);
    const auto line = [&lines](std::string_view text) {
        lines += text;
        lines += "\r\n";
    };
    line(ExcellonFirstLine);
    line(std::string(ExcellonCommentStart) + programName() + "}");
    line("; FORMAT={-:-/ absolute / inch / decimal}");
    line("FMAT,2");
    line("INCH");
    for (const DrillTool &tool : plan.tools) {
        const std::string diameter = inchTextFromMil(tool.diameter, 4);
        if (checkedPath != nullptr && !tool.holes.empty()) {
            const DrillHole &hole = board.holes[tool.holes.front()];
            if (auto refused = tooLong(hole, "hole size", diameter))
                return refused;
            if (compareDecimal(tool.diameter, ExcellonHoleSizeBelowMil) >= 0)
                return Error{ErrorKind::BadBoard,
                             of(hole) + "hole size, " + shown(diameter) +
                                 " in, is 4 inches or more; an Excellon file's reader takes "
                                 "such a size for mils"};
        }
        line(toolName(tool.number) + "C" + diameter);
    }
    line("%");
    line("G90");
    line("G05");
    if (plan.tools.empty())
        line("T00");
    line("; board " + printableAscii(board.boardName));
    // The hits in runs at once, each run's text and its first refusal of
    // its own; the runs then stand one after another, and the first refusal
    // in the file's order is the one told.
    const std::vector<ToolPiece> pieces = toolPieces(plan.tools);
    std::vector<std::optional<Error>> refusals(pieces.size());
    const auto make = [&](std::size_t p, std::string &text) {
        const ToolPiece &piece = pieces[p];
        const DrillTool &tool = plan.tools[piece.tool];
        text.reserve((piece.end - piece.begin) * 24);
        for (std::size_t k = piece.begin; k < piece.end; ++k) {
            prefetchHole(board.holes, tool.holes, k);
            const DrillHole &hole = board.holes[tool.holes[k]];
            // Written straight into the text; a number too long for its
            // readers is told from what was written.
            text += 'X';
            const std::size_t xAt = text.size();
            appendInchTextFromMil(text, hole.x);
            const std::size_t xEnd = text.size();
            text += 'Y';
            appendInchTextFromMil(text, hole.y);
            if (checkedPath != nullptr) {
                const std::string_view written(text);
                if (auto refused = tooLong(hole, "x", written.substr(xAt, xEnd - xAt))) {
                    refusals[p] = std::move(refused);
                    return;
                }
                if (auto refused = tooLong(hole, "y", written.substr(xEnd + 1))) {
                    refusals[p] = std::move(refused);
                    return;
                }
            }
            text += "\r\n";
        }
    };
    std::optional<Error> refusal;
    const auto use = [&](std::size_t p, const std::string &text) {
        if (refusals[p]) {
            refusal = std::move(refusals[p]);
            return false;
        }
        if (pieces[p].begin == 0)
            line(toolName(plan.tools[pieces[p].tool].number));
        sink(lines);
        lines.clear();
        sink(text);
        return true;
    };
    // The hits in runs at once, each run's text and its first refusal of
    // its own; the runs then go one after another, and the first refusal
    // in the file's order is the one told.
    if (!inBatches(pieces.size(), make, use))
        return refusal;
    line("M30");
    sink(lines);
    return std::nullopt;
}

} // namespace

std::string excellonText(const BoardDrill &board, const DrillPlan &plan) {
    std::string out;
    (void)writeExcellon(board, plan, nullptr, [&out](std::string_view text) { out += text; });
    return out;
}

Status writeExcellonFile(const BoardDrill &board, const DrillPlan &plan, std::string_view boardPath,
                         const TextSink &sink) {
    if (std::optional<Error> refused = writeExcellon(board, plan, &boardPath, sink))
        return std::move(*refused);
    return {};
}

Result<std::string> excellonFile(const BoardDrill &board, const DrillPlan &plan,
                                 std::string_view boardPath) {
    std::string out;
    if (Status written = writeExcellonFile(board, plan, boardPath,
                                           [&out](std::string_view text) { out += text; });
        !written)
        return written.error();
    return out;
}

} // namespace vesk
