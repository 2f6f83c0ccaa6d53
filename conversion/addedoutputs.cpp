#include "conversion/addedoutputs.h"

#include "conversion/boardholes.h"
#include "conversion/drillmapsvg.h"
#include "conversion/drillplan.h"
#include "conversion/drillreport.h"
#include "conversion/excellon.h"
#include "conversion/failureguard.h"

#include "base/nativepath.h"
#include "platform/system/ownfile.h"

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

std::string AddedOutputPath(const DrillPaths &paths, std::string_view extension) {
    return paths.TxtPath.substr(0, paths.TxtPath.size() - 3) + std::string(extension);
}

namespace {

Status addFurtherOutputs(const DrillPaths &paths, std::string_view fileName,
                         const FurtherOutputs &further, DrillOutputs &outputs,
                         ConversionWithOutputs &done);

// The one pipeline: the three files, and on the same reading of the board
// whatever else is asked for, all replaced as one set.
Result<ConversionWithOutputs> convertWithOutputs(FileTable &files, const DrillPaths &paths,
                                                 std::string_view fileName,
                                                 const AddedOutputs &added,
                                                 const FurtherOutputMaker *further = nullptr) {
    const bool anyAdded = added.any() || further != nullptr;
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
        anyAdded ? fileIdentity(toFsPath(paths.PcbPath)) : Result<FileIdentity>(FileIdentity{});
    SortedList list;
    DrillOutputs outputs(files);
    auto extracted = ExtractDrillPoints(files, paths, list, outputs);
    if (!extracted)
        return extracted.error();
    conversion.pointCount = extracted.value();
    conversion.warnings = outputs.warnings();
    if (!anyAdded) {
        if (Status finished = SortAndFinish(outputs, paths, list); !finished)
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
    auto board = ReadBoardDrill(paths.PcbPath);
    if (!board)
        return fail(board.error());
    const auto identityAfter = fileIdentity(toFsPath(paths.PcbPath));
    if (board.value().holes.size() != conversion.pointCount || !identityBefore || !identityAfter ||
        !(identityBefore.value() == identityAfter.value()))
        return fail(Error{ErrorKind::BadBoard,
                          paths.PcbPath + ": changed while it was being converted; every file is "
                                          "kept as it was: convert it again"});
    DrillPlan plan = PlanDrilling(board.value(), added.order);
    // The report gives the travel of both orders, whichever the .drl takes.
    if (added.report && added.order == DrillOrder::Sorted)
        plan.shortestTravelInch =
            PlanDrilling(board.value(), DrillOrder::Shortest).shortestTravelInch;
    // The sorted and final files, then the added outputs, then all in place
    // at once; the set knows its first three outputs by their places in it.
    const auto addOutput = [&](std::string_view extension, const std::string &text) -> Status {
        const std::string path = AddedOutputPath(paths, extension);
        auto output = outputs.add(path);
        if (!output)
            return output.error();
        output.value()->writeRaw(text);
        done.addedPaths.push_back(path);
        return {};
    };
    const auto addAll = [&]() -> Status {
        FurtherOutputs furtherOutputs;
        if (further != nullptr) {
            auto made = (*further)(paths, board.value(), plan);
            if (!made)
                return made.error();
            furtherOutputs = std::move(made).value();
        }
        if (added.excellon) {
            // Refused where its readers would misread it; the set then stays old.
            auto drl = ExcellonFile(board.value(), plan, paths.PcbPath);
            if (!drl)
                return drl.error();
            if (Status written = addOutput("drl", drl.value()); !written)
                return written;
        }
        if (added.report) {
            if (Status written = addOutput("drr", DrillReportText(board.value(), plan) +
                                                      furtherOutputs.reportSections);
                !written)
                return written;
        }
        if (added.map) {
            const DrillMapOptions map{.drillingPath = plan.order == DrillOrder::Shortest};
            if (Status written = addOutput("svg", DrillMapSvg(board.value(), plan, map)); !written)
                return written;
        }
        if (Status written = addFurtherOutputs(paths, fileName, furtherOutputs, outputs, done);
            !written)
            return written;
        return {};
    };
    if (Status finished = SortAndFinish(outputs, paths, list, addAll); !finished)
        return fail(finished.error());
    done.warnings = DrillWarnings(plan);
    done.findings = plan.findings;
    done.unsizedHoles = plan.unsized.size();
    done.sortedTravelInch = plan.sortedTravelInch;
    done.shortestTravelInch = plan.shortestTravelInch;
    return done;
}

} // namespace

Result<ConversionWithOutputs> ConvertBoardWithOutputs(FileTable &files, std::string_view directory,
                                                      std::string_view fileName,
                                                      const AddedOutputs &added) {
    if (Status name = checkBoardFileName(directory, fileName); !name)
        return name.error();
    const DrillPaths paths = DeriveDrillPaths(directory, fileName);
    // The engine's edge: no memory, no thread, are errors like any other.
    return guardFailures(files, paths.PcbPath,
                         [&] { return convertWithOutputs(files, paths, fileName, added); });
}

} // namespace vesk

// The outputs the layers above make from the same board, into the same set.
namespace vesk {

namespace {

Status addFurtherOutputs(const DrillPaths &paths, std::string_view fileName,
                         const FurtherOutputs &further, DrillOutputs &outputs,
                         ConversionWithOutputs &done) {
    const std::string directory = paths.PcbPath.substr(0, paths.PcbPath.size() - fileName.size());
    for (const auto &[name, bytes] : further.files) {
        if (name.size() == fileName.size() &&
            std::equal(name.begin(), name.end(), fileName.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return Error{ErrorKind::BadArgument,
                         paths.PcbPath + ": has the name of an added output; writing it "
                                         "would overwrite the board itself"};
        const std::string path = directory + name;
        auto output = outputs.add(path);
        if (!output)
            return output.error();
        output.value()->writeRaw(bytes);
        done.addedPaths.push_back(path);
    }
    return {};
}

} // namespace

Result<ConversionWithOutputs> ConvertBoardWithOutputs(FileTable &files, std::string_view directory,
                                                      std::string_view fileName,
                                                      const AddedOutputs &added,
                                                      const FurtherOutputMaker &further) {
    if (Status name = checkBoardFileName(directory, fileName); !name)
        return name.error();
    const DrillPaths paths = DeriveDrillPaths(directory, fileName);
    const FurtherOutputMaker *maker = further ? &further : nullptr;
    return guardFailures(files, paths.PcbPath,
                         [&] { return convertWithOutputs(files, paths, fileName, added, maker); });
}

} // namespace vesk
