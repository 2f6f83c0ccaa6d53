// vesk-drill --gerber against the plain conversion of the same board, both
// as whole processes, alternated pair by pair in the same run, with each
// one's own peak memory; the goal is the Gerber set within 4 times the
// plain conversion.
//
//   vesk-gerberbench [--pairs N] [POINTS...]   (default 3 pairs, 1000000)

#include "boardgenerator.h"

#include "drillrun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using vesk::bench::ProcessRun;

ProcessRun runDrill(std::vector<std::string> args) {
    return vesk::bench::runProgram(VESK_DRILL, std::move(args));
}

} // namespace

int main(int argc, char **argv) {
    int pairs = 3;
    std::vector<unsigned long long> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty())
        sizes = {1000000};
    const fs::path dir =
        fs::temp_directory_path() / ("vesk-gerberbench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string board = (dir / "board.pcb").string();

    std::printf("| drilled points | plain run s | plain MiB | --gerber run s | --gerber MiB | "
                "ratio | goal | within |\n"
                "|---:|---:|---:|---:|---:|---:|---:|:---:|\n");
    int failures = 0;
    for (const unsigned long long points : sizes) {
        {
            std::ofstream out(board, std::ios::binary);
            vesk::bench::generateBoard(out, points, 42);
        }
        // The files exist from here on, as for a user converting again.
        runDrill({"--gerber", board});
        std::vector<ProcessRun> plain, gerber;
        for (int i = 0; i < pairs; ++i) {
            plain.push_back(runDrill({board}));
            gerber.push_back(runDrill({"--gerber", board}));
        }
        if (vesk::bench::anyFailed(plain) || vesk::bench::anyFailed(gerber)) {
            std::printf("| %llu | failed | | | | | | |\n", points);
            ++failures;
            continue;
        }
        const double p = vesk::bench::medianSeconds(plain);
        const double g = vesk::bench::medianSeconds(gerber);
        const double ratio = g / p;
        std::printf("| %llu | %.3f | %.0f | %.3f | %.0f | %.2f | 4 | %s |\n", points, p,
                    vesk::bench::peakMiB(plain), g, vesk::bench::peakMiB(gerber), ratio,
                    ratio <= 4 ? "yes" : "no");
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return failures == 0 ? 0 : 1;
}
