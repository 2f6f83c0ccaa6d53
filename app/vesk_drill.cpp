// vesk-drill: converts boards to NC drill files from the command line, with
// the same engine as the window's "create nc drill file" button.

#include "base/nativepath.h"
#include "conversion/addedoutputs.h"
#include "conversion/filetable.h"
#include "platform/system/commandline.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view Usage =
    "Usage: vesk-drill BOARD... [--excellon] [--report] [--map] [--order=sorted|shortest]\n"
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
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every board converted, 1 when any failed, 2 for a\n"
    "usage error.\n";

int usageError(std::string_view message) {
    std::cerr << "vesk-drill: " << message << "\n"
              << "Try 'vesk-drill --help' for more information.\n";
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> boards;
    vesk::AddedOutputs added;
    bool optionsEnded = false;
    for (const std::string &argument : vesk::commandLineArguments(argc, argv)) {
        const std::string_view arg = argument;
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            std::cout << Usage;
            return 0;
        } else if (!optionsEnded && (arg == "-V" || arg == "--version")) {
            std::cout << "vesk-drill " << VESK_VERSION << "\n";
            return 0;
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
                return usageError("--order takes sorted or shortest, not '" + std::string(order) +
                                  "'");
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            return usageError("unknown option '" + std::string(arg) + "'");
        } else {
            boards.emplace_back(arg);
        }
    }
    if (boards.empty())
        return usageError("no board given");

    vesk::FileTable files;
    int status = 0;
    for (const std::string &board : boards) {
        const std::filesystem::path path = vesk::toFsPath(board);
        const std::string parent = vesk::fromFsPath(path.parent_path());
        const std::string directory = parent.empty() ? std::string(".") : parent;
        const std::string name = vesk::fromFsPath(path.filename());
        const auto converted = vesk::ConvertBoardWithOutputs(files, directory, name, added);
        if (!converted) {
            std::cout.flush();
            std::cerr << "vesk-drill: " << converted.error().message << "\n";
            status = 1;
            continue;
        }
        const auto &done = converted.value().conversion;
        // One line for each hole the Excellon file leaves out, naming it.
        if (added.excellon) {
            std::cout.flush();
            for (const vesk::DrillFinding &finding : converted.value().findings) {
                // Its text begins "line N: ", given here in the usual FILE:LINE form.
                const std::string_view text = finding.text;
                if (finding.kind == vesk::FindingKind::UnsizedHole)
                    std::cerr << "vesk-drill: warning: " << done.paths.PcbPath << ":"
                              << text.substr(text.find(' ') + 1) << "\n";
            }
        }
        std::cout << done.paths.FinPath << " created ok, " << done.pointCount << " drill point"
                  << (done.pointCount == 1 ? "" : "s");
        const std::vector<std::string> &also = converted.value().addedPaths;
        for (std::size_t i = 0; i < also.size(); ++i)
            std::cout << (i == 0 ? "; also " : " and ") << also[i];
        std::cout << "\n";
    }
    return status;
}
