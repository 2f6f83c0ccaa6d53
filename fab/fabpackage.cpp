/*
 * Checks a board's plating, outline and nets, and turns the results into report sections,
 * warnings, counts and the files to write beside the board. makeFabOutputs classifies the holes
 * first, since the outline, net, drill and readme steps after it share one HolePlatings, one layer
 * count and one Netlist. The report sections are complete before the package is put together,
 * because the package's drill report ends with them. Bad plating overrides, a refused drill file
 * or netlist, or a failed archive return an error in place of the outputs.
 */
#include "fab/fabpackage.h"

#include "base/nativepath.h"
#include "base/printabletext.h"
#include "fab/copperconnect.h"
#include "fab/gerberjob.h"
#include "fab/ipcd356.h"
#include "fab/outlineloops.h"
#include "fab/sha256.h"

#include <cmath>
#include <sstream>
#include <tuple>

namespace vesk {

namespace {

// Rounds to hundredths of a mil and drops trailing zeros: 12.345678 gives "12.35" and 100.0 gives
// "100".
std::string number(double mil) {
    std::ostringstream out;
    out << std::round(mil * 100) / 100;
    return out.str();
}

void line(std::string &out, std::string_view text) {
    out += text;
    out += "\r\n";
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

} // namespace

// Counts top and bottom even when they are empty, then adds one for each inner layer on which a
// pad, track or arc lies. A board with tracks on two different inner layers gives 4, however many
// tracks each holds.
int copperLayerCount(const BoardModel &model) {
    bool inner[6] = {};
    const auto mark = [&](int layer) {
        // The layer number itself is the index into inner, so LastMidCopper must stay below the
        // array's size of 6; other layers are passed over.
        if (layer >= boardlayer::FirstMidCopper && layer <= boardlayer::LastMidCopper)
            inner[layer] = true;
    };
    for (const PadView pad : model.pads())
        mark(pad.layer());
    for (const TrackView track : model.tracks())
        mark(track.layer());
    for (const ArcView arc : model.arcs())
        mark(arc.layer());
    int count = 2;
    for (const bool used : inner)
        count += used ? 1 : 0;
    return count;
}

Result<FabOutputs> makeFabOutputs(const BoardModel &model, const BoardDrill &drill,
                                  const FabOptions &options, std::string_view stem,
                                  const std::string &drillReport, const std::string &drillMap) {
    FabOutputs out;
    const std::string &boardPath = model.boardPath();
    const std::string boardName = fromFsPath(toFsPath(boardPath).filename());
    const std::string platingName = fromFsPath(toFsPath(options.platingPath).filename());
    // An error in the overrides stops here, before any output is made, since the hole classes
    // below depend on them.
    auto overrides = parsePlatingOverrides(options.platingText, options.platingPath);
    if (!overrides)
        return overrides.error();
    // plating.holes runs parallel to drill.holes; the loops below read both with the same index.
    const HolePlatings plating = classifyHoles(drill, overrides.value(), options.platingPath);
    out.plated = plating.plated;
    out.nonPlated = plating.nonPlated;
    out.warnings = plating.warnings;
    const int layers = copperLayerCount(model);

    // The loops serve twice: for the outline check here and for the board's width and height in
    // the job file.
    const OutlineLoops loops = findOutlineLoops(model);
    const OutlineCheck outline = checkOutline(loops, model, drill);
    out.outlineSource = outline.source;

    // The joined copper is an input of the netlist, so it has to be worked out first.
    const CopperConnection copper = connectCopper(model);
    const Netlist netlist = buildNetlist(model, copper);
    out.nets = netlist.netCount;
    out.pins = netlist.pinCount;
    out.opens = netlist.opens.size();
    out.shorts = netlist.shorts.size();
    out.netsFromNetdef = netlist.fromNetdef;

    // The report's sections.
    std::string &r = out.reportSections;
    line(r, "");
    line(r, "Plating");
    line(r,
         plural(plating.plated, "plated hole", "plated holes") + ", " +
             plural(plating.nonPlated, "non-plated hole", "non-plated holes") +
             (options.platingText.empty() ? "" : "; overrides from " + printableText(platingName)));
    for (std::size_t i = 0; i < drill.holes.size(); ++i) {
        if (!plating.holes[i].plated)
            line(r, printableText(nonPlatedLine(drill.holes[i], plating.holes[i], platingName)));
    }
    for (const std::string &w : plating.warnings)
        line(r, "warning: " + printableText(w));
    line(r, "");
    line(r, "Outline");
    line(r, "from " + outline.source);
    // Outline warnings get the board's path in front for the user but not in the report; the
    // netlist's own warnings further down are passed on as they are.
    for (const std::string &w : outline.warnings) {
        line(r, "warning: " + w);
        out.warnings.push_back(boardPath + ": " + w);
    }
    line(r, "");
    line(r, "Nets");
    line(r, std::string("from ") +
                (netlist.fromNetdef ? "the board's NETDEF blocks" : "the copper") + ": " +
                plural(netlist.netCount, "net", "nets") + " of two pins or more, " +
                plural(netlist.pinCount, "pin", "pins") + " in them");
    for (const std::string &w : netlist.warnings) {
        line(r, "warning: " + printableText(w));
        out.warnings.push_back(w);
    }
    // Opens and shorts compare the copper with the nets the board declares. Where the nets were
    // read from the copper itself there is no second source to compare with, so the section is
    // left out.
    if (netlist.fromNetdef) {
        line(r, "");
        line(r, "Opens and shorts");
        if (netlist.opens.empty() && netlist.shorts.empty())
            line(r, "none: the copper joins every net's pins and no two nets");
        for (const NetOpen &open : netlist.opens) {
            std::string text = "open: net " + printableText(open.net) + ": ";
            // The last pin is set off from those before it: pins A, B and C read "A at (...), B at
            // (...) apart from C at (...)". open.places must hold a place for each pin.
            for (std::size_t i = 0; i < open.pins.size(); ++i)
                text += (i == 0                      ? ""
                         : i + 1 == open.pins.size() ? " apart from "
                                                     : ", ") +
                        printableText(open.pins[i]) + " at (" + number(open.places[i].x) + ", " +
                        number(open.places[i].y) + ")";
            line(r, text);
            out.warnings.push_back(boardPath + ": " + text);
        }
        for (const NetShort &s : netlist.shorts) {
            const std::string text = "short: nets " + printableText(s.first) + " and " +
                                     printableText(s.second) + " joined at (" + number(s.at.x) +
                                     ", " + number(s.at.y) + ")";
            line(r, text);
            out.warnings.push_back(boardPath + ": " + text);
        }
    }

    std::vector<FabDrillFile> drills;
    // The drill files go beside the board and, further down, into the archive as well, so drills
    // is kept after this block.
    if (options.package) {
        auto made =
            fabDrillFiles(drill, plating, options.order, options.split, stem, layers, boardPath);
        if (!made)
            return made.error();
        drills = std::move(made).value();
        for (const FabDrillFile &file : drills)
            out.files.push_back({file.name, file.text});
    }
    std::string ipc;
    // Made once for both uses: a file beside the board when the netlist was asked for, and an
    // entry of the package. The input only points at locals of this function, which outlive the
    // call.
    if (options.netlist || options.package) {
        IpcInput input;
        input.jobName = std::string(stem);
        input.model = &model;
        input.drill = &drill;
        input.plating = &plating;
        input.netlist = &netlist;
        input.copperLayers = layers;
        auto text = ipcD356Text(input);
        if (!text)
            return text.error();
        ipc = std::move(text).value();
        if (options.netlist)
            out.files.push_back({std::string(stem) + ".ipc", ipc});
    }
    // Without a package the work ends here, with the sections, warnings and counts already filled
    // in.
    if (!options.package)
        return out;

    // The package: the Gerber layers, the drill files, the job file that
    // names them, the netlist, the report and map, the readme and the
    // manifest, in that order.
    std::vector<ZipEntry> entries = options.gerberLayers;
    // The drill files must be in entries before the job file is made, because its text is built
    // from the entries present at that time.
    for (const FabDrillFile &file : drills)
        entries.push_back({file.name, file.text});
    GerberJobInput job;
    job.projectName = std::string(stem);
    job.copperLayers = layers;
    job.smallestTrack = smallestCopperWidths(model);
    // Takes the extent's two values in order, width first and then height.
    std::tie(job.widthMil, job.heightMil) = outlineExtent(loops);
    const std::string jobName = std::string(stem) + ".gbrjob";
    // The job text is made before push_back adds its entry, so the list it sees holds the Gerber
    // layers and drill files but not the job file itself.
    entries.push_back({jobName, gerberJobText(job, entries)});
    entries.push_back({std::string(stem) + ".ipc", ipc});
    // r refers to out.reportSections, which gets no more lines after this point, so the packaged
    // report carries the same sections as the caller's.
    entries.push_back({std::string(stem) + ".drr", drillReport + r});
    entries.push_back({std::string(stem) + ".svg", drillMap});

    // The readme's text, built with CR LF lines like the report; it can name the files above
    // because their names are settled by now.
    std::string m;
    line(m, "# Fab package of " + printableAscii(boardName));
    line(m, "");
    line(m, "- Board file: " + printableAscii(boardName) + ", SHA-256 " +
                sha256Hex(options.boardBytes));
    line(m, "- Units: the board's mil (1/1000 inch); the Gerber and drill files are in inches, "
            "the netlist in 1/10000 inch. Origin: the board's own 0,0.");
    line(m, "- Copper layers: " + std::to_string(layers));
    line(m, "- Gerber layers, each with its function in its header and in the job file:");
    for (const ZipEntry &layer : options.gerberLayers)
        line(m, "  - " + printableAscii(layer.name));
    if (options.gerberLayers.empty())
        line(m, "  - (no Gerber layers in this package)");
    for (const FabDrillFile &file : drills)
        line(m,
             "- Drill: " + printableAscii(file.name) + ", " + plural(file.holes, "hole", "holes"));
    // The job format has no key for the smallest hole, so it is said here.
    if (const std::string hole = smallestHole(drill); !hole.empty())
        line(m, "- Smallest drilled hole: " + hole + " mil (" + millimetresFromMil(hole) + " mm)");
    line(m, "- Gerber job file: " + printableAscii(jobName) +
                " (each file's function, the layer stack, the narrowest track)");
    line(m, "- Netlist: " + printableAscii(std::string(stem) + ".ipc") +
                " (IPC-D-356A), nets from " +
                (netlist.fromNetdef ? "the board's NETDEF blocks" : "the copper"));
    line(m, "- Drill report and map: " + printableAscii(std::string(stem) + ".drr") + ", " +
                printableAscii(std::string(stem) + ".svg"));
    line(m, "- Checksums: MANIFEST.sha256, of every other file (sha256sum -c MANIFEST.sha256)");
    line(m, "- Outline: " + outline.source);
    line(m, "");
    line(m, "## Assumptions");
    line(m, "");
    line(m, "- Plating: a hole is plated unless " + printableAscii(platingName) +
                " says npth, or its pad's copper is not larger than the hole.");
    line(m, "- Component comments are not printed; text is drawn in a stroke font.");
    line(m, "- Solder mask and tented vias: as the Gerber layers give them.");
    for (std::size_t i = 0; i < drill.holes.size(); ++i) {
        if (!plating.holes[i].plated)
            line(m, "- Non-plated: " + printableAscii(nonPlatedLine(
                                           drill.holes[i], plating.holes[i], platingName)));
    }
    line(m, "");
    line(m, "## Open questions");
    line(m, "");
    // These are the same three lists that the loops below print, so "None." never stands beside a
    // question.
    if (outline.warnings.empty() && netlist.opens.empty() && netlist.shorts.empty())
        line(m, "- None.");
    for (const std::string &w : outline.warnings)
        line(m, "- " + printableAscii(w));
    for (const NetOpen &open : netlist.opens)
        line(m, "- Open net " + printableAscii(open.net));
    for (const NetShort &s : netlist.shorts)
        line(m, "- Short between " + printableAscii(s.first) + " and " + printableAscii(s.second) +
                    " at (" + number(s.at.x) + ", " + number(s.at.y) + ")");
    // Added before the manifest is built, so that the readme gets a checksum too.
    entries.push_back({"README-FAB.md", m});

    // One line per entry in the form sha256sum reads: the hash, two spaces, the name. The lines
    // end in a bare LF, as a CR could be taken for part of the file name.
    std::string manifest;
    for (const ZipEntry &entry : entries)
        manifest += sha256Hex(entry.bytes) + "  " + entry.name + "\n";
    // Added after the loop, since the manifest cannot contain its own hash; an entry pushed later
    // than the loop would go unlisted.
    entries.push_back({"MANIFEST.sha256", manifest});
    auto zip = zipArchive(entries);
    if (!zip)
        return Error{ErrorKind::WriteFailed, boardPath + ": the package: " + zip.error().message};
    out.files.push_back({std::string(stem) + "-fab.zip", std::move(zip).value()});
    return out;
}

} // namespace vesk
