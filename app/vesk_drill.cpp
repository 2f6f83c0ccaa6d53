// vesk-drill: converts boards to NC drill files from the command line, with
// the same engine as the window's "create nc drill file" button.

#include "base/nativepath.h"
#include "base/printabletext.h"
#include "conversion/addedoutputs.h"
#include "files/failureguard.h"
#include "files/filetable.h"
#include "system/commandline.h"
#include "system/endingsignals.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view Usage =
    "Usage: vesk-drill BOARD... [--excellon] [--report] [--map] [--order=sorted|shortest]\n"
    "                 [--fab] [--fab-drill=apart|merged] [--netlist]\n"
    "                 [--gerber [--mask-expansion=MIL] [--open-vias]]\n"
    "Converts each \"PCB FILE 4\" board into an NC drill file. Beside BOARD it\n"
    "writes the point file (.txt), the sorted file (.srt) and the final drill\n"
    "file (.fin), and the outputs the options add; all of them are replaced\n"
    "together, whole or not at all.\n"
    "\n"
    "  --excellon     also write BOARD.drl, an Excellon drill file (inch, decimal)\n"
    "  --report       also write BOARD.drr, a drill report: the tools, the hole\n"
    "                 counts, the travel and warnings about the holes\n"
    "  --map          also write BOARD.svg, a drill map: the holes to scale, a\n"
    "                 colour per tool, a legend and the warnings\n"
    "  --order=ORDER  the order of the holes in BOARD.drl: sorted (as in the\n"
    "                 final file, the default) or shortest (a short path,\n"
    "                 which the map then draws)\n"
    "  --fab          also write the fab package: BOARD-PTH.drl and, when it has\n"
    "                 holes, BOARD-NPTH.drl (non-plated: by BOARD.plating's\n"
    "                 \"npth X Y\" lines, and pads whose copper is not larger\n"
    "                 than their hole), and BOARD-fab.zip with the drill files,\n"
    "                 the netlist, the report, the map and a readme\n"
    "  --fab-drill=merged  the package's holes in one file, BOARD.drl\n"
    "  --netlist      also write BOARD.ipc, the IPC-D-356A netlist for the bare\n"
    "                 board's test, its nets checked against the copper\n"
    "  --gerber       also write the Gerber layers that have content (RS-274X\n"
    "                 with X2 attributes): BOARD.gtl, .g1 to .g4, .gbl (copper),\n"
    "                 .gts, .gbs (solder mask), .gtp, .gbp (paste), .gto, .gbo\n"
    "                 (legend) and .gko (outline); a layer it wrote earlier\n"
    "                 that has no content now is removed\n"
    "  --mask-expansion=MIL\n"
    "                 how far each solder mask opening reaches beyond its pad,\n"
    "                 in mil (default 4)\n"
    "  --open-vias    open the solder mask over vias (by default they are covered)\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every board converted, 1 when any failed or the\n"
    "output could not be written, 2 for a usage error, 128 plus the signal's\n"
    "number when stopped by SIGINT, SIGTERM or SIGHUP.\n";

// Every line goes out whole through stdio; a failed write is remembered with
// its reason, and reported once at the end.
class Output {
public:
    explicit Output(std::FILE *stream) : m_stream(stream) {}
    void line(std::string_view text) {
        if (m_error != 0)
            return;
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), m_stream) != text.size() ||
            std::fputc('\n', m_stream) == EOF)
            m_error = errno != 0 ? errno : EIO;
    }
    // Flushes; false when anything written so far was lost.
    bool flush() {
        errno = 0;
        if ((std::fflush(m_stream) != 0 || std::ferror(m_stream)) && m_error == 0)
            m_error = errno != 0 ? errno : EIO;
        return m_error == 0;
    }
    std::string reason() const { return std::generic_category().message(m_error); }

private:
    std::FILE *m_stream;
    int m_error = 0;
};

// One line on standard error, after what standard output holds so far, so
// that the lines of both keep their order. Control characters in it (a file
// name may hold any) are shown as escapes: no name can forge a line.
void reportError(Output &out, std::string_view message) {
    (void)out.flush();
    const std::string line = "vesk-drill: " + vesk::printableText(message) + "\n";
    std::fputs(line.c_str(), stderr);
}

// The exit status once everything is written: 1 when standard output lost
// anything.
int finish(Output &out, int status) {
    if (!out.flush()) {
        reportError(out, "standard output: cannot be written: " + out.reason());
        return 1;
    }
    return status;
}

int usageError(Output &out, std::string_view message) {
    reportError(out, message);
    std::fputs("Try 'vesk-drill --help' for more information.\n", stderr);
    return 2;
}

// The package's findings, as warnings; then its counts.
void reportFab(Output &out, const vesk::FabOutputs &fab) {
    for (const std::string &warning : fab.warnings)
        reportError(out, "warning: " + warning);
    out.line("fab: " + std::to_string(fab.plated) + " plated and " + std::to_string(fab.nonPlated) +
             " non-plated holes; outline from " + fab.outlineSource + "; " +
             std::to_string(fab.nets) + " nets of " + std::to_string(fab.pins) + " pins from " +
             (fab.netsFromNetdef ? "NETDEF" : "the copper") +
             (fab.netsFromNetdef ? ", " + std::to_string(fab.opens) + " opens, " +
                                       std::to_string(fab.shorts) + " shorts"
                                 : std::string()));
}

} // namespace

int main(int argc, char **argv) {
    vesk::removeFilesOnEndingSignals();
    Output out(stdout);
    std::vector<std::string> boards;
    vesk::AddedOutputs added;
    bool optionsEnded = false;
    for (const std::string &argument : vesk::commandLineArguments(argc, argv)) {
        const std::string_view arg = argument;
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            out.line(Usage.substr(0, Usage.size() - 1));
            return finish(out, 0);
        } else if (!optionsEnded && (arg == "-V" || arg == "--version")) {
            out.line(std::string("vesk-drill ") + VESK_VERSION);
            return finish(out, 0);
        } else if (!optionsEnded && arg == "--excellon") {
            added.excellon = true;
        } else if (!optionsEnded && arg == "--report") {
            added.report = true;
        } else if (!optionsEnded && arg == "--map") {
            added.map = true;
        } else if (!optionsEnded && arg.starts_with("--order=")) {
            const std::string_view order = arg.substr(8);
            if (order == "sorted")
                added.order = vesk::DrillOrder::Sorted;
            else if (order == "shortest")
                added.order = vesk::DrillOrder::Shortest;
            else
                return usageError(out, "--order takes sorted or shortest, not '" +
                                           std::string(order) + "'");
        } else if (!optionsEnded && arg == "--fab") {
            added.fab = true;
        } else if (!optionsEnded && arg == "--netlist") {
            added.netlist = true;
        } else if (!optionsEnded && arg.starts_with("--fab-drill=")) {
            const std::string_view split = arg.substr(12);
            if (split == "merged")
                added.fabDrill = vesk::FabDrillSplit::Merged;
            else if (split == "apart")
                added.fabDrill = vesk::FabDrillSplit::PlatedApart;
            else
                return usageError(out, "--fab-drill takes apart or merged, not '" +
                                           std::string(split) + "'");
        } else if (!optionsEnded && arg == "--gerber") {
            added.gerber = true;
        } else if (!optionsEnded && arg == "--open-vias") {
            added.gerberOptions.openVias = true;
        } else if (!optionsEnded && arg.starts_with("--mask-expansion=")) {
            const std::string_view text = arg.substr(17);
            const vesk::Result<vesk::Mil> expansion = vesk::Mil::fromText(text);
            // The Gerber files give sizes to a thousandth of a mil.
            if (!expansion || expansion.value() < vesk::Mil{} ||
                expansion.value() > vesk::Mil::whole(1000) ||
                expansion.value().micromil % 1000 != 0)
                return usageError(out, "--mask-expansion takes a length in mil from 0 to 1000 "
                                       "with at most three decimals, not '" +
                                           std::string(text) + "'");
            added.gerberOptions.maskExpansion = expansion.value();
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            return usageError(out, "unknown option '" + std::string(arg) + "'");
        } else {
            boards.emplace_back(arg);
        }
    }
    if (boards.empty())
        return usageError(out, "no board given");

    vesk::FileTable files;
    int status = 0;
    for (const std::string &board : boards) {
        const std::filesystem::path path = vesk::toFsPath(board);
        const std::string parent = vesk::fromFsPath(path.parent_path());
        const std::string directory = parent.empty() ? std::string(".") : parent;
        const std::string name = vesk::fromFsPath(path.filename());
        // Whatever the engine reports by exception is an error like any other.
        const auto converted = vesk::guardFailures(files, board, [&] {
            return vesk::convertBoardWithOutputs(files, directory, name, added);
        });
        if (!converted) {
            reportError(out, converted.error().message);
            status = 1;
            continue;
        }
        const auto &done = converted.value().conversion;
        if (converted.value().fab)
            reportFab(out, *converted.value().fab);
        // Hidden files the set left alone: already printable, each naming its file.
        for (const std::string &warning : done.warnings)
            reportError(out, "warning: " + warning);
        // One line for each hole the Excellon file leaves out, naming it.
        if (added.excellon) {
            for (const vesk::DrillFinding &finding : converted.value().findings) {
                // Its text begins "line N: ", given here in the usual FILE:LINE form.
                const std::string_view text = finding.text;
                if (finding.kind == vesk::FindingKind::UnsizedHole)
                    reportError(out, "warning: " + done.paths.PcbPath + ":" +
                                         std::string(text.substr(text.find(' ') + 1)));
            }
        }
        // The Gerber layers' warnings each begin with the board's path.
        for (const std::string &warning : converted.value().gerberWarnings)
            reportError(out, "warning: " + warning);
        std::string line = vesk::printableText(done.paths.FinPath) + " created ok, " +
                           std::to_string(done.pointCount) + " drill point" +
                           (done.pointCount == 1 ? "" : "s");
        const std::vector<std::string> &also = converted.value().addedPaths;
        for (std::size_t i = 0; i < also.size(); ++i)
            line += (i == 0 ? "; also " : " and ") + vesk::printableText(also[i]);
        out.line(line);
        if (added.gerber) {
            out.line(vesk::printableText(done.paths.PcbPath) + ": " +
                     converted.value().gerberOutline);
            for (const std::string &removed : converted.value().removedPaths)
                out.line(vesk::printableText(removed) + " removed: that layer has no content now");
        }
    }
    return finish(out, status);
}
