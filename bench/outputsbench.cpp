// The added outputs as whole processes against the plain conversion of the
// same board, in the same run, alternated pair by pair: vesk-drill
// --excellon --report --map (the sorted order) and --excellon
// --order=shortest, each as a ratio to the plain run's seconds, with their
// peak memory. The goals on 1,000,000 points: the first within 4 times the
// plain conversion and 120 MiB, the second within 25 times.
//
//   vesk-outputsbench [--pairs N] [POINTS...]   (default 1000000)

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

// medianSeconds and peakMiB are the runs' own, found by their type.
bool failed(const std::vector<ProcessRun> &runs) {
    return vesk::bench::anyFailed(runs);
}

} // namespace

int main(int argc, char **argv) {
    const vesk::bench::BenchArguments arguments = vesk::bench::benchArguments(argc, argv, 3);
    const int pairs = arguments.pairs;
    const std::vector<unsigned long long> &sizes = arguments.sizes;
    const vesk::bench::BenchFolder folder("vesk-outputsbench");
    const std::string &board = folder.board();

    std::printf("| points | plain s | plain MiB | excellon report map s | ratio | MiB | within 4 "
                "and 120 MiB | excellon shortest s | ratio | MiB | within 25 |\n"
                "|---:|---:|---:|---:|---:|---:|:---:|---:|---:|---:|:---:|\n");
    int status = 0;
    for (const unsigned long long points : sizes) {
        {
            std::ofstream out(board, std::ios::binary);
            vesk::bench::generateBoard(out, points, 42);
        }
        runDrill({board}); // the files exist from here on, as for a user converting again
        std::vector<ProcessRun> plain;
        std::vector<ProcessRun> all;
        std::vector<ProcessRun> shortest;
        for (int pair = 0; pair < pairs; ++pair) {
            plain.push_back(runDrill({board}));
            all.push_back(runDrill({"--excellon", "--report", "--map", board}));
            shortest.push_back(runDrill({"--excellon", "--order=shortest", board}));
        }
        if (failed(plain) || failed(all) || failed(shortest)) {
            std::fprintf(stderr, "vesk-outputsbench: vesk-drill failed on %llu points\n", points);
            status = 1;
            continue;
        }
        const double base = medianSeconds(plain);
        const double allRatio = medianSeconds(all) / base;
        const double shortestRatio = medianSeconds(shortest) / base;
        std::printf("| %llu | %.3f | %.0f | %.3f | %.1f | %.0f | %s | %.3f | %.1f | %.0f | %s |\n",
                    points, base, peakMiB(plain), medianSeconds(all), allRatio, peakMiB(all),
                    allRatio <= 4 && peakMiB(all) <= 120 ? "yes" : "NO", medianSeconds(shortest),
                    shortestRatio, peakMiB(shortest), shortestRatio <= 25 ? "yes" : "NO");
        std::fflush(stdout);
    }
    return status;
}
