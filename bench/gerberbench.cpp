// vesk-drill --gerber against the plain conversion of the same board, both
// as whole processes, alternated pair by pair in the same run, with each
// one's own peak memory; the goal is the Gerber set within 4 times the
// plain conversion.
//
//   vesk-gerberbench [--pairs N] [POINTS...]   (default 3 pairs, 1000000)

#include "boardgenerator.h"

#include "drillrun.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vesk::bench::ProcessRun;

ProcessRun runDrill(std::vector<std::string> args) {
    return vesk::bench::runProgram(VESK_DRILL, std::move(args));
}

} // namespace

int main(int argc, char **argv) {
    const vesk::bench::BenchArguments arguments = vesk::bench::benchArguments(argc, argv, 3);
    const int pairs = arguments.pairs;
    const std::vector<unsigned long long> &sizes = arguments.sizes;
    const vesk::bench::BenchFolder folder("vesk-gerberbench");
    const std::string &board = folder.board();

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
    return failures == 0 ? 0 : 1;
}
