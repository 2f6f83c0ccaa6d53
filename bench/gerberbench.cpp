// vesk-drill --gerber against the plain conversion of the same board, both
// as whole processes, alternated pair by pair in the same run; the goal is
// the Gerber set within 4 times the plain conversion.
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

// Seconds for one run of vesk-drill with args, or -1 when it failed.
double runDrill(std::vector<std::string> args) {
    return vesk::bench::runProgram(VESK_DRILL, std::move(args)).seconds;
}

using vesk::bench::median;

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

    std::printf("| drilled points | plain run s | --gerber run s | ratio | goal | within |\n"
                "|---:|---:|---:|---:|---:|:---:|\n");
    int failures = 0;
    for (const unsigned long long points : sizes) {
        {
            std::ofstream out(board, std::ios::binary);
            vesk::bench::generateBoard(out, points, 42);
        }
        std::vector<double> plain, gerber;
        for (int i = 0; i < pairs; ++i) {
            plain.push_back(runDrill({board}));
            gerber.push_back(runDrill({"--gerber", board}));
        }
        const double p = median(plain), g = median(gerber);
        if (p < 0 || g < 0) {
            std::printf("| %llu | failed | | | | |\n", points);
            ++failures;
            continue;
        }
        const double ratio = g / p;
        std::printf("| %llu | %.3f | %.3f | %.2f | 4 | %s |\n", points, p, g, ratio,
                    ratio <= 4 ? "yes" : "no");
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return failures == 0 ? 0 : 1;
}
