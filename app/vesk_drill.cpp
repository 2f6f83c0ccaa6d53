// vesk-drill: converts boards to NC drill files from the command line, with
// the same engine as the window's "create nc drill file" button.

#include "base/nativepath.h"
#include "conversion/drillconversion.h"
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
    "Usage: vesk-drill BOARD...\n"
    "Converts each \"PCB FILE 4\" board into an NC drill file. Beside BOARD it\n"
    "writes the point file (.txt), the sorted file (.srt) and the final drill\n"
    "file (.fin), each replaced whole or not at all.\n"
    "\n"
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
        const auto converted = vesk::ConvertBoard(files, directory, name);
        if (!converted) {
            std::cout.flush();
            std::cerr << "vesk-drill: " << converted.error().message << "\n";
            status = 1;
            continue;
        }
        const auto &done = converted.value();
        std::cout << done.paths.FinPath << " created ok, " << done.pointCount << " drill point"
                  << (done.pointCount == 1 ? "" : "s") << "\n";
    }
    return status;
}
