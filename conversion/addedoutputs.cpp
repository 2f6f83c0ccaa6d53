#include "conversion/addedoutputs.h"

#include "board/boarddrill.h"
#include "board/boardmodel.h"
#include "fab/drillmapsvg.h"
#include "fab/drillplan.h"
#include "fab/drillreport.h"
#include "fab/excellon.h"
#include "files/failureguard.h"

#include "base/nativepath.h"
#include "system/ownfile.h"

#include <algorithm>
#include <cctype>

namespace vesk {

namespace {

bool hasExtension(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size() + 1 || name[name.size() - extension.size() - 1] != '.')
        return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

} // namespace

std::string addedOutputPath(const DrillPaths &paths, std::string_view extension) {
    return paths.TxtPath.substr(0, paths.TxtPath.size() - 3) + std::string(extension);
}

namespace {

// The one pipeline: the three files, and on the same reading of the board
// whatever else is asked for, all replaced as one set.
Result<ConversionWithOutputs> convertWithOutputs(FileTable &files, const DrillPaths &paths,
                                                 std::string_view fileName,
                                                 const AddedOutputs &added) {
    ConversionWithOutputs done;
    DrillConversion &conversion = done.conversion;
    conversion.paths = paths;
    for (const auto &[asked, extension] :
         {std::pair{added.excellon, "drl"}, {added.report, "drr"}, {added.map, "svg"}}) {
        if (asked && hasExtension(fileName, extension))
            return Error{ErrorKind::BadArgument,
                         paths.PcbPath + ": has the extension of an added output; writing it "
                                         "would overwrite the board itself"};
    }

    // Both readings must be of the same bytes: a board saved or checked out
    // meanwhile would give outputs of two boards.
    const Result<FileIdentity> identityBefore =
        added.any() ? fileIdentity(toFsPath(paths.PcbPath)) : Result<FileIdentity>(FileIdentity{});
    SortedList list;
    DrillOutputs outputs(files);
    auto extracted = extractDrillPoints(files, paths, list, outputs);
    if (!extracted)
        return extracted.error();
    conversion.pointCount = extracted.value();
    conversion.warnings = outputs.warnings();
    if (!added.any()) {
        if (Status finished = sortAndFinish(outputs, paths, list); !finished)
            return finished.error();
        return done;
    }
    const auto fail = [&](Error error) -> Error {
        outputs.abandon();
        return error;
    };

    // A reading of its own: what it finds never reaches the three files.
    if (added.betweenReadings)
        added.betweenReadings();
    // The board model: one reading of every record, for every added output.
    auto model = readBoardModel(paths.PcbPath);
    if (!model)
        return fail(model.error());
    const Result<BoardDrill> board = deriveBoardDrill(model.value());
    const auto identityAfter = fileIdentity(toFsPath(paths.PcbPath));
    if (board.value().holes.size() != conversion.pointCount || !identityBefore || !identityAfter ||
        !(identityBefore.value() == identityAfter.value()))
        return fail(Error{ErrorKind::BadBoard,
                          paths.PcbPath + ": changed while it was being converted; every file is "
                                          "kept as it was: convert it again"});
    // One plan for every output: the shortest order is computed once, and
    // only when asked for.
    const DrillPlan plan = planDrilling(board.value(), added.order);
    // The sorted and final files, then the added outputs, then all in place
    // at once; the set knows its first three outputs by their places in it.
    const auto addOutput = [&](std::string_view extension, const std::string &text) -> Status {
        const std::string path = addedOutputPath(paths, extension);
        auto output = outputs.add(path);
        if (!output)
            return output.error();
        output.value()->writeRaw(text);
        done.addedPaths.push_back(path);
        return {};
    };
    const auto addAll = [&]() -> Status {
        if (added.excellon) {
            // Refused where its readers would misread it; the set then stays old.
            auto drl = excellonFile(board.value(), plan, paths.PcbPath);
            if (!drl)
                return drl.error();
            if (Status written = addOutput("drl", drl.value()); !written)
                return written;
        }
        if (added.report) {
            if (Status written = addOutput("drr", drillReportText(board.value(), plan)); !written)
                return written;
        }
        if (added.map) {
            const DrillMapOptions map{.drillingPath = plan.order == DrillOrder::Shortest};
            if (Status written = addOutput("svg", drillMapSvg(board.value(), plan, map)); !written)
                return written;
        }
        return {};
    };
    if (Status finished = sortAndFinish(outputs, paths, list, addAll); !finished)
        return fail(finished.error());
    done.warnings = drillWarnings(plan);
    done.findings = plan.findings;
    done.unsizedHoles = plan.unsized.size();
    done.sortedTravelInch = plan.sortedTravelInch;
    done.shortestTravelInch = plan.shortestTravelInch;
    return done;
}

} // namespace

Result<ConversionWithOutputs> convertBoardWithOutputs(FileTable &files, std::string_view directory,
                                                      std::string_view fileName,
                                                      const AddedOutputs &added) {
    if (Status name = checkBoardFileName(directory, fileName); !name)
        return name.error();
    const DrillPaths paths = deriveDrillPaths(directory, fileName);
    // The engine's edge: no memory, no thread, are errors like any other.
    return guardFailures(files, paths.PcbPath,
                         [&] { return convertWithOutputs(files, paths, fileName, added); });
}

} // namespace vesk
