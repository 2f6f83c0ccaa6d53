/*
 * Turns the result of one board's conversion into a flat record, then renders that record as
 * console lines or as one JSON object. outcomeOf fills the record from a conversion, handing a
 * failed one to failedOutcome, which sets just the board and the reason. Both renderers test the
 * error first and stop there, since the other fields hold their defaults on a failure. The order
 * in which outcomeOf appends warnings matters: fabWarnings marks where the fab package's end, and
 * textLines places the fab line by that index.
 */
#include "app/boardoutcome.h"

#include "app/jsonline.h"
#include "base/printabletext.h"

#include <string_view>

namespace vesk {

namespace {

std::string fabLine(const FabOutputs &fab) {
    return "fab: " + std::to_string(fab.plated) + " plated and " + std::to_string(fab.nonPlated) +
           " non-plated holes; outline from " + fab.outlineSource + "; " +
           std::to_string(fab.nets) + " nets of " + std::to_string(fab.pins) + " pins from " +
           (fab.netsFromNetdef ? "NETDEF" : "the copper") +
           (fab.netsFromNetdef ? ", " + std::to_string(fab.opens) + " opens, " +
                                     std::to_string(fab.shorts) + " shorts"
                               : std::string());
}

} // namespace

BoardOutcome failedOutcome(const std::string &board, std::string reason) {
    BoardOutcome outcome;
    outcome.board = board;
    outcome.error = std::move(reason);
    return outcome;
}

BoardOutcome outcomeOf(const std::string &board, const Result<ConversionWithOutputs> &converted,
                       const AddedOutputs &added) {
    if (!converted)
        return failedOutcome(board, converted.error().message);
    BoardOutcome outcome;
    outcome.board = board;
    const ConversionWithOutputs &done = converted.value();
    const DrillPaths &paths = done.conversion.paths;
    outcome.finPath = paths.FinPath;
    outcome.files = {paths.TxtPath, paths.SrtPath, paths.FinPath};
    // The added paths must follow the three fixed ones: textLines starts its "also" list at
    // addedFrom, which stays at 3.
    outcome.files.insert(outcome.files.end(), done.addedPaths.begin(), done.addedPaths.end());
    outcome.holes = done.conversion.pointCount;
    if (done.fab) {
        outcome.fab = done.fab;
        outcome.warnings = done.fab->warnings;
        // Taken before any other warning is appended, so it is also the index of the first warning
        // that is not the fab package's.
        outcome.fabWarnings = outcome.warnings.size();
    }
    // Hidden files the set left alone: already printable, each naming its file.
    outcome.warnings.insert(outcome.warnings.end(), done.conversion.warnings.begin(),
                            done.conversion.warnings.end());
    // Each hole the Excellon file leaves out, naming it.
    if (added.excellon) {
        for (const DrillFinding &finding : done.findings) {
            // Its text begins "line N: ", given here in the usual FILE:LINE form.
            const std::string_view text = finding.text;
            if (finding.kind == FindingKind::UnsizedHole)
                outcome.warnings.push_back(paths.PcbPath + ":" +
                                           std::string(text.substr(text.find(' ') + 1)));
        }
    }
    // The Gerber layers' warnings each begin with the board's path.
    outcome.warnings.insert(outcome.warnings.end(), done.gerberWarnings.begin(),
                            done.gerberWarnings.end());
    if (added.gerber) {
        // Setting this also tells both renderers that Gerber output was asked for; they show the
        // removed layers under the same test.
        outcome.gerberOutline = printableText(paths.PcbPath) + ": " + done.gerberOutline;
        outcome.removedLayers = done.removedPaths;
    }
    return outcome;
}

ConsoleLines textLines(const BoardOutcome &outcome) {
    if (outcome.error)
        return {{true, *outcome.error}};
    ConsoleLines lines;
    for (std::size_t i = 0; i < outcome.warnings.size(); ++i) {
        // With 2 fab warnings and 3 others, the fab line goes out at i == 2, between the two
        // groups.
        if (i == outcome.fabWarnings && outcome.fab)
            lines.push_back({false, fabLine(*outcome.fab)});
        lines.push_back({true, "warning: " + outcome.warnings[i]});
    }
    // When nothing follows the fab warnings, or there are no warnings, the loop never reaches that
    // index. The two tests exclude each other, so the fab line appears once.
    if (outcome.fab && outcome.fabWarnings == outcome.warnings.size())
        lines.push_back({false, fabLine(*outcome.fab)});
    std::string line = printableText(outcome.finPath) + " created ok, " +
                       std::to_string(outcome.holes) + " drill point" +
                       (outcome.holes == 1 ? "" : "s");
    // Added files a.drl and a.svg give "; also a.drl and a.svg"; with none added the line ends at
    // the point count.
    for (std::size_t i = outcome.addedFrom; i < outcome.files.size(); ++i)
        line += (i == outcome.addedFrom ? "; also " : " and ") + printableText(outcome.files[i]);
    lines.push_back({false, std::move(line)});
    if (outcome.gerberOutline) {
        lines.push_back({false, *outcome.gerberOutline});
        for (const std::string &removed : outcome.removedLayers)
            lines.push_back(
                {false, printableText(removed) + " removed: that layer has no content now"});
    }
    return lines;
}

std::string jsonLineOf(const BoardOutcome &outcome) {
    JsonLine json;
    json.text("board", outcome.board);
    json.boolean("ok", !outcome.error);
    if (outcome.error)
        return json.text("error", *outcome.error).str();
    json.texts("files", outcome.files)
        .number("holes", outcome.holes)
        .number("warnings", outcome.warnings.size())
        .texts("warningTexts", outcome.warnings);
    if (outcome.fab) {
        const FabOutputs &fab = *outcome.fab;
        JsonLine counts;
        counts.number("plated", fab.plated)
            .number("nonPlated", fab.nonPlated)
            .text("outline", fab.outlineSource)
            .number("nets", fab.nets)
            .number("pins", fab.pins)
            .text("netsFrom", fab.netsFromNetdef ? "NETDEF" : "copper");
        // Left out rather than given as 0 when the nets come from the copper, as in fabLine.
        if (fab.netsFromNetdef)
            counts.number("opens", fab.opens).number("shorts", fab.shorts);
        json.object("fab", counts);
    }
    if (outcome.gerberOutline)
        json.text("outline", *outcome.gerberOutline).texts("removed", outcome.removedLayers);
    return json.str();
}

} // namespace vesk
