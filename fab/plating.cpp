/*
 * Decides for each drilled hole whether it is plated. The steps run in order: platingPathFor names
 * the override file, readPlatingFile fetches its text, parsePlatingOverrides turns that into
 * entries, and classifyHoles applies them to the holes before its own rules. nonPlatedLine then
 * explains one non-plated result to a person. Errors in reading or parsing come back as a Result,
 * while an entry that fits no hole is only a warning.
 */
#include "fab/plating.h"

#include "base/nativepath.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vesk {

namespace {

// The carriage return counts as blank because the file is read in binary, and a CR LF ending would
// otherwise stick to the last word.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The words are views into line and are good only as long as its text lives.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        const std::size_t begin = at;
        while (at < line.size() && !isBlank(line[at]))
            ++at;
        if (at > begin)
            out.push_back(line.substr(begin, at - begin));
    }
    return out;
}

// A number as the board writes one: an optional sign, digits, and an optional
// point with digits.
bool readNumber(std::string_view text, double &value) {
    // Digits are required on both sides of a point: "-12.5" and "+3" pass, ".5", "5." and "1e3" do
    // not.
    std::size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    if (at == digits)
        return false;
    if (at < text.size() && text[at] == '.') {
        const std::size_t point = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == point)
            return false;
    }
    if (at != text.size())
        return false;
    // The form is already checked, so the stream can still fail only on the value, such as one too
    // large for a double.
    std::istringstream in{std::string(text)};
    in >> value;
    return !in.fail();
}

// Compares with a tolerance, since two doubles for the same place may differ in their last bits.
bool samePlace(double a, double b) {
    return std::fabs(a - b) < 1e-6;
}

std::string plainText(double mil) {
    std::ostringstream out;
    out << mil;
    return out.str();
}

} // namespace

// The first bad line ends the parse with an error, so a caller never gets part of the list.
Result<std::vector<PlatingOverride>> parsePlatingOverrides(std::string_view text,
                                                           std::string_view path) {
    std::vector<PlatingOverride> out;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // The comment is cut off before the words are counted: "npth 100 200 # slot" has three. A
        // line left with none is skipped but still counted, which keeps the line numbers true to
        // the file.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> items = words(line);
        if (items.empty())
            continue;
        PlatingOverride entry;
        entry.line = lineNumber;
        const bool known = items[0] == "npth" || items[0] == "pth";
        if (!known || items.size() != 3 || !readNumber(items[1], entry.xMil) ||
            !readNumber(items[2], entry.yMil))
            return Error{ErrorKind::BadArgument,
                         std::string(path) + ":" + std::to_string(lineNumber) +
                             ": a line of the plating file is \"npth X Y\" or \"pth X Y\""};
        entry.plated = items[0] == "pth";
        // The coordinates are also kept as written, so that a warning can quote them unchanged.
        entry.x = std::string(items[1]);
        entry.y = std::string(items[2]);
        out.push_back(std::move(entry));
    }
    return out;
}

std::string platingPathFor(std::string_view boardPath) {
    // Only the last extension is replaced: "main.v2.pcb" gives "main.v2.plating".
    std::filesystem::path path = toFsPath(std::string(boardPath));
    path.replace_extension(".plating");
    return fromFsPath(path);
}

Result<std::string> readPlatingFile(const std::string &platingPath) {
    std::error_code error;
    const std::filesystem::path path = toFsPath(platingPath);
    // Having no override file is the normal case and gives an empty text, which parses to no
    // overrides. A file that is there but cannot be opened is an error instead, so that its
    // overrides are not dropped in silence.
    if (!std::filesystem::exists(path, error))
        return std::string();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error{ErrorKind::CannotOpen, platingPath + ": cannot be read"};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return Error{ErrorKind::CannotOpen, platingPath + ": cannot be read"};
    return text;
}

// holes in the result runs parallel to board.holes, and plated and nonPlated add up to its size.
HolePlatings classifyHoles(const BoardDrill &board, const std::vector<PlatingOverride> &overrides,
                           std::string_view platingPath) {
    HolePlatings out;
    out.holes.resize(board.holes.size());
    std::vector<bool> used(overrides.size(), false);
    for (std::size_t i = 0; i < board.holes.size(); ++i) {
        const DrillHole &hole = board.holes[i];
        HolePlating &plating = out.holes[i];
        // The last line that names the place decides, as a later word would.
        const PlatingOverride *chosen = nullptr;
        for (std::size_t k = 0; k < overrides.size(); ++k) {
            if (samePlace(overrides[k].xMil, hole.xMil) &&
                samePlace(overrides[k].yMil, hole.yMil)) {
                chosen = &overrides[k];
                // Every matching line is marked, also one that a later line overrules, so a
                // repeated place gives no warning about an unused line.
                used[k] = true;
            }
        }
        if (chosen != nullptr) {
            plating.plated = chosen->plated;
            plating.reason =
                chosen->plated ? PlatingReason::OverridePlated : PlatingReason::OverrideNonPlated;
            plating.overrideLine = chosen->line;
        } else if (hole.kind == HoleKind::Via) {
            // Vias are settled before the copper is compared, so only an override can make a via
            // non-plated.
            plating = {true, PlatingReason::Via, 0};
        } else if (hole.sized() && hole.copperXMil <= hole.diameterMil &&
                   hole.copperYMil <= hole.diameterMil) {
            // Both sizes must be within the hole: 40 x 40 copper on a 40 mil hole is not plated,
            // 60 x 40 is. A hole without a size cannot be compared and falls through to plated.
            plating = {false, PlatingReason::CopperNotLarger, 0};
        } else {
            plating = {true, PlatingReason::MultiLayerPad, 0};
        }
        ++(plating.plated ? out.plated : out.nonPlated);
    }
    for (std::size_t k = 0; k < overrides.size(); ++k) {
        if (!used[k])
            out.warnings.push_back(std::string(platingPath) + ":" +
                                   std::to_string(overrides[k].line) + ": no drilled hole at (" +
                                   overrides[k].x + ", " + overrides[k].y +
                                   "); the line is unused");
    }
    return out;
}

// Meant for a hole that classifyHoles found non-plated: any reason but the override is put down to
// the copper size.
std::string nonPlatedLine(const DrillHole &hole, const HolePlating &plating,
                          std::string_view platingName) {
    std::string text =
        "line " + std::to_string(hole.line) + ": " + (hole.kind == HoleKind::Via ? "via" : "pad") +
        (hole.name.empty() ? "" : " \"" + hole.name + "\"") + " at (" + hole.x + ", " + hole.y +
        "), " + (hole.sized() ? hole.diameter : "no") + " mil hole: not plated: ";
    if (plating.reason == PlatingReason::OverrideNonPlated)
        return text + std::string(platingName) + " line " + std::to_string(plating.overrideLine);
    return text + "its copper, " + plainText(hole.copperXMil) + " x " + plainText(hole.copperYMil) +
           " mil, is not larger than its hole";
}

} // namespace vesk
