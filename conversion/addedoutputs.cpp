#include "conversion/addedoutputs.h"

#include "board/boarddrill.h"
#include "board/boardmodel.h"
#include "fab/drillmapsvg.h"
#include "fab/drillplan.h"
#include "fab/drillreport.h"
#include "fab/excellon.h"
#include "fab/plating.h"
#include "files/failureguard.h"

#include "fab/owngerber.h"

#include "base/nativepath.h"
#include "system/ownfile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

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

Result<std::string> wholeFile(const std::string &path) {
    std::ifstream in(toFsPath(path), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return Error{ErrorKind::CannotOpen, path + ": cannot be read"};
    return bytes;
}

// The fab package and the netlist of the board, from its one model.
Result<FabOutputs> makeFab(const DrillPaths &paths, const BoardModel &model,
                           const BoardDrill &drill, const DrillPlan &plan,
                           const AddedOutputs &added, std::vector<ZipEntry> gerberLayers,
                           const std::string &report) {
    FabOptions options;
    options.gerberLayers = std::move(gerberLayers);
    options.package = added.fab;
    options.netlist = added.netlist;
    options.split = added.fabDrill;
    options.order = added.order;
    options.platingPath = platingPathFor(paths.PcbPath);
    auto plating = readPlatingFile(options.platingPath);
    if (!plating)
        return plating.error();
    options.platingText = std::move(plating).value();
    if (added.fab) {
        auto bytes = wholeFile(paths.PcbPath);
        if (!bytes)
            return bytes.error();
        options.boardBytes = std::move(bytes).value();
    }
    const std::string stem = paths.TxtPath.substr(0, paths.TxtPath.size() - 4);
    const std::string stemName = fromFsPath(toFsPath(stem).filename());
    return makeFabOutputs(model, drill, options, stemName, report, drillMapSvg(drill, plan, {}));
}

// The Gerber layers, each into its output as it is written, so that no
// layer's text is held whole; each output is added to the set in the
// layers' order.
class LayerOutputs final : public GerberLayerSink {
public:
    LayerOutputs(const DrillPaths &paths, DrillOutputs &outputs, ConversionWithOutputs &done)
        : m_paths(paths), m_outputs(outputs), m_done(done) {}

    Result<std::function<void(std::string_view)>> open(std::string_view extension) override {
        const std::string path = addedOutputPath(m_paths, extension);
        auto output = m_outputs.add(path);
        if (!output)
            return output.error();
        m_done.addedPaths.push_back(path);
        ItemWriter *writer = output.value();
        return std::function<void(std::string_view)>(
            [writer](std::string_view bytes) { writer->writeRaw(bytes); });
    }

private:
    const DrillPaths &m_paths;
    DrillOutputs &m_outputs;
    ConversionWithOutputs &m_done;
};

// Files named beside the three files (never the board itself) into the set.
Status addBesideBoard(const DrillPaths &paths, std::string_view fileName,
                      const std::vector<ZipEntry> &files, DrillOutputs &outputs,
                      ConversionWithOutputs &done) {
    // The point file's name is as long as the board's.
    const std::string directory = paths.TxtPath.substr(0, paths.TxtPath.size() - fileName.size());
    for (const ZipEntry &file : files) {
        if (file.name.size() == fileName.size() &&
            std::equal(file.name.begin(), file.name.end(), fileName.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return Error{ErrorKind::BadArgument,
                         paths.PcbPath + ": has the name of an added output; writing it "
                                         "would overwrite the board itself"};
        const std::string path = directory + file.name;
        auto output = outputs.add(path);
        if (!output)
            return output.error();
        output.value()->writeRaw(file.bytes);
        done.addedPaths.push_back(path);
    }
    return {};
}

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

    // The sorted and final files first, so that the list's memory is given
    // back before the model takes its own.
    Status sorted = outputs.openSortedAndFinal(paths.SrtPath, paths.FinPath);
    if (sorted)
        sorted = outputs.writeSortedEntries(list);
    list.clear();
    if (!sorted)
        return fail(sorted.error());

    // A reading of its own: what it finds never reaches the three files.
    if (added.betweenReadings)
        added.betweenReadings();
    // The holes' memory is made on a thread of its own while the model is
    // read: touched for the first time, a million holes cost tens of
    // milliseconds. Where no thread starts or no memory is left, the
    // holes are made as they are derived.
    std::vector<DrillHole> room;
    std::jthread making;
    try {
        making = std::jthread([&room, holes = conversion.pointCount] {
            try {
                room.resize(holes);
            } catch (const std::bad_alloc &) {
                room = {};
            }
        });
    } catch (const std::system_error &) {
    }
    // The board model: one reading of every record, for every added output;
    // only the Gerber layers, the fab package and the netlist read more of
    // it than the holes.
    const bool wholeModel = added.gerber || added.fab || added.netlist;
    auto model =
        readBoardModel(paths.PcbPath, wholeModel ? ModelContent::Everything : ModelContent::Holes);
    if (making.joinable())
        making.join();
    if (!model)
        return fail(model.error());
    const Result<BoardDrill> board = deriveBoardDrill(model.value(), 0, std::move(room));
    const auto identityAfter = fileIdentity(toFsPath(paths.PcbPath));
    if (board.value().holes.size() != conversion.pointCount || !identityBefore || !identityAfter ||
        !(identityBefore.value() == identityAfter.value()))
        return fail(Error{ErrorKind::BadBoard,
                          paths.PcbPath + ": changed while it was being converted; every file is "
                                          "kept as it was: convert it again"});
    // Without them the model's memory is given back here.
    if (!wholeModel)
        model.value() = BoardModel();
    // One plan for every output: the shortest order is computed once, and
    // only when asked for.
    const DrillPlan plan = planDrilling(board.value(), added.order);
    // The added outputs after the sorted and final files, then all in place
    // at once; the set knows its first three outputs by their places in it.
    // An output written piece by piece as its writer makes it.
    const auto addOutputFrom = [&](std::string_view extension, const auto &write) -> Status {
        const std::string path = addedOutputPath(paths, extension);
        auto output = outputs.add(path);
        if (!output)
            return output.error();
        ItemWriter &writer = *output.value();
        if (Status written = write([&writer](std::string_view bytes) { writer.writeRaw(bytes); });
            !written)
            return written;
        done.addedPaths.push_back(path);
        return {};
    };
    const auto addOutput = [&](std::string_view extension, const std::string &text) -> Status {
        return addOutputFrom(extension, [&text](const TextSink &sink) -> Status {
            sink(text);
            return {};
        });
    };
    // The Gerber layers, for the files beside the board and for the fab
    // package: those with content go into the set; a layer file of this
    // tool's that has none now goes once the set is in place, another
    // program's file of that name stays. The fab package needs the layers'
    // texts; without it each layer is written into its file as it is made.
    std::optional<GerberSet> layers;
    if (added.fab) {
        auto made = makeGerberSet(model.value(), added.gerberOptions);
        if (!made)
            return fail(made.error());
        layers = std::move(made).value();
    }
    // The report, written beside the board and packed in the fab package.
    const std::string report = added.report || added.fab || added.netlist
                                   ? drillReportText(board.value(), plan)
                                   : std::string();
    // The fab package and the netlist, made beside the other outputs from
    // the same model.
    std::optional<FabOutputs> fab;
    if (added.fab || added.netlist) {
        std::vector<ZipEntry> gerberLayers;
        if (layers) {
            const std::string stem = paths.TxtPath.substr(0, paths.TxtPath.size() - 4);
            const std::string stemName = fromFsPath(toFsPath(stem).filename());
            for (const GerberLayerFile &file : layers->files)
                gerberLayers.push_back({stemName + "." + file.extension, file.text});
        }
        auto made = makeFab(paths, model.value(), board.value(), plan, added, gerberLayers, report);
        if (!made)
            return fail(made.error());
        fab = std::move(made).value();
    }
    // With the merged drill file the package writes BOARD.drl itself.
    const bool plainExcellon =
        added.excellon && !(added.fab && added.fabDrill == FabDrillSplit::Merged);
    const auto addAll = [&]() -> Status {
        if (plainExcellon) {
            // Refused where its readers would misread it; the set then stays old.
            if (Status written = addOutputFrom("drl",
                                               [&](const TextSink &sink) {
                                                   return writeExcellonFile(board.value(), plan,
                                                                            paths.PcbPath, sink);
                                               });
                !written)
                return written;
        }
        if (added.report) {
            const std::string sections = fab ? fab->reportSections : std::string();
            if (Status written = addOutput("drr", report + sections); !written)
                return written;
        }
        if (added.map) {
            const DrillMapOptions map{.drillingPath = plan.order == DrillOrder::Shortest};
            if (Status written = addOutputFrom("svg",
                                               [&](const TextSink &sink) -> Status {
                                                   writeDrillMapSvgTo(board.value(), plan, map,
                                                                      sink);
                                                   return {};
                                               });
                !written)
                return written;
        }
        if (fab) {
            if (Status written = addBesideBoard(paths, fileName, fab->files, outputs, done);
                !written)
                return written;
        }
        if (added.gerber && layers) {
            for (const GerberLayerFile &file : layers->files) {
                if (Status written = addOutput(file.extension, file.text); !written)
                    return written;
            }
        } else if (added.gerber) {
            LayerOutputs layerOutputs(paths, outputs, done);
            auto made = makeGerberSet(model.value(), added.gerberOptions, &layerOutputs);
            if (!made)
                return made.error();
            layers = std::move(made).value();
        }
        return {};
    };
    if (Status written = addAll(); !written)
        return fail(written.error());
    if (Status committed = outputs.commit(); !committed)
        return fail(committed.error());
    std::vector<std::string> staleLayers;
    if (added.gerber) {
        for (const std::string &extension : layers->unwritten) {
            const std::string path = addedOutputPath(paths, extension);
            std::error_code ec;
            if (!std::filesystem::exists(toFsPath(path), ec))
                continue;
            if (isOwnGerberFile(path))
                staleLayers.push_back(path);
            else
                done.gerberWarnings.push_back(path + ": another program's file, kept as it is; "
                                                     "the board has nothing for that layer");
        }
        done.gerberOutline = layers->outline;
        done.gerberWarnings.insert(done.gerberWarnings.begin(), layers->warnings.begin(),
                                   layers->warnings.end());
    }
    // The set is in place and still claimed: no stale layer stays beside it.
    for (const std::string &path : staleLayers) {
        std::error_code ec;
        if (isOwnGerberFile(path) && std::filesystem::remove(toFsPath(path), ec))
            done.removedPaths.push_back(path);
        else if (ec)
            done.gerberWarnings.push_back(
                path + ": a layer of an earlier run, cannot be removed: " + ec.message());
    }
    done.warnings = drillWarnings(plan);
    done.findings = plan.findings;
    done.unsizedHoles = plan.unsized.size();
    done.sortedTravelInch = plan.sortedTravelInch;
    done.shortestTravelInch = plan.shortestTravelInch;
    if (fab) {
        fab->files.clear();
        done.fab = std::move(fab);
    }
    return done;
}

} // namespace

Result<ConversionWithOutputs> convertBoardWithOutputs(FileTable &files, std::string_view directory,
                                                      std::string_view fileName,
                                                      const AddedOutputs &added) {
    if (Status name = checkBoardFileName(directory, fileName); !name)
        return name.error();
    const DrillPaths paths = added.outputDirectory.empty()
                                 ? deriveDrillPaths(directory, fileName)
                                 : deriveDrillPaths(directory, fileName, added.outputDirectory);
    // The engine's edge: no memory, no thread, are errors like any other.
    return guardFailures(files, paths.PcbPath,
                         [&] { return convertWithOutputs(files, paths, fileName, added); });
}

} // namespace vesk
