#include "conversion/addedoutputs.h"

#include "conversion/boardholes.h"
#include "conversion/drillmapsvg.h"
#include "conversion/drillplan.h"
#include "conversion/drillreport.h"
#include "conversion/excellon.h"
#include "conversion/failureguard.h"

#include "board/boardmodel.h"
#include "fab/owngerber.h"

#include "base/nativepath.h"
#include "platform/system/ownfile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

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
    if (added.gerber) {
        for (const std::string_view extension : GerberExtensions) {
            if (hasExtension(fileName, extension))
                return Error{ErrorKind::BadArgument,
                             paths.PcbPath + ": has the extension of a Gerber layer; writing "
                                             "the layers would overwrite the board itself"};
        }
    }

    // Both readings must be of the same bytes: a board saved or checked out
    // meanwhile would give outputs of two boards.
    const Result<FileIdentity> identityBefore =
        added.any() ? fileIdentity(toFsPath(paths.PcbPath)) : Result<FileIdentity>(FileIdentity{});
    SortedList list;
    DrillOutputs outputs(files);
    auto extracted = ExtractDrillPoints(files, paths, list, outputs);
    if (!extracted)
        return extracted.error();
    conversion.pointCount = extracted.value();
    conversion.warnings = outputs.warnings();
    if (!added.any()) {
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
    // The board model, read once for every output made from it, inside the
    // check that the board stayed the same bytes.
    std::optional<BoardModel> model;
    if (added.gerber) {
        auto read = readBoardModel(paths.PcbPath);
        if (!read)
            return fail(read.error());
        model.emplace(std::move(read).value());
    }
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
    // The Gerber layers with content go into the set; a layer file of this
    // tool's that has none now goes once the set is in place, another
    // program's file of that name stays.
    std::vector<std::string> staleLayers;
    const auto addGerber = [&]() -> Status {
        auto layers = makeGerberSet(*model, added.gerberOptions);
        if (!layers)
            return layers.error();
        for (const GerberLayerFile &file : layers.value().files) {
            if (Status written = addOutput(file.extension, file.text); !written)
                return written;
        }
        for (const std::string &extension : layers.value().unwritten) {
            const std::string path = AddedOutputPath(paths, extension);
            std::error_code ec;
            if (!std::filesystem::exists(toFsPath(path), ec))
                continue;
            if (isOwnGerberFile(path))
                staleLayers.push_back(path);
            else
                done.gerberWarnings.push_back(path + ": another program's file, kept as it is; "
                                                     "the board has nothing for that layer");
        }
        done.gerberOutline = layers.value().outline;
        done.gerberWarnings.insert(done.gerberWarnings.begin(), layers.value().warnings.begin(),
                                   layers.value().warnings.end());
        return {};
    };
    const auto addAll = [&]() -> Status {
        if (added.excellon) {
            // Refused where its readers would misread it; the set then stays old.
            auto drl = ExcellonFile(board.value(), plan, paths.PcbPath);
            if (!drl)
                return drl.error();
            if (Status written = addOutput("drl", drl.value()); !written)
                return written;
        }
        if (added.report) {
            if (Status written = addOutput("drr", DrillReportText(board.value(), plan)); !written)
                return written;
        }
        if (added.map) {
            const DrillMapOptions map{.drillingPath = plan.order == DrillOrder::Shortest};
            if (Status written = addOutput("svg", DrillMapSvg(board.value(), plan, map)); !written)
                return written;
        }
        if (added.gerber) {
            if (Status written = addGerber(); !written)
                return written;
        }
        return {};
    };
    if (Status finished = SortAndFinish(outputs, paths, list, addAll); !finished)
        return fail(finished.error());
    // The set is in place and still claimed: no stale layer stays beside it.
    for (const std::string &path : staleLayers) {
        std::error_code ec;
        if (isOwnGerberFile(path) && std::filesystem::remove(toFsPath(path), ec))
            done.removedPaths.push_back(path);
        else if (ec)
            done.gerberWarnings.push_back(path +
                                          ": a layer of an earlier run, cannot be "
                                          "removed: " +
                                          ec.message());
    }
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
