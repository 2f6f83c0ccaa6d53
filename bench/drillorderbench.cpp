// The added outputs on synthetic boards: how long the shortest drilling
// order takes, against its goal (100,000 holes within 1 s, 1,000,000 within
// 10 s), and what vesk-drill --excellon --report --order=shortest costs as a
// whole process next to the plain conversion of the same board, measured in
// the same run.
//
//   vesk-orderbench [POINTS...]   (default 100000 1000000)

#include "boardgenerator.h"
#include "conversion/boardholes.h"
#include "conversion/drillplan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for one run of vesk-drill with args, or -1 when it failed.
double runDrill(std::vector<std::string> args) {
    std::vector<char *> argv;
    std::string program = VESK_DRILL;
    argv.push_back(program.data());
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    std::vector<unsigned long long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {100000, 1000000};
    const fs::path dir =
        fs::temp_directory_path() / ("vesk-orderbench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string board = (dir / "board.pcb").string();

    std::printf("| holes | read s | plan sorted s | plan shortest s | goal s | within | "
                "sorted in | shortest in | cut | plain run s | all outputs run s | ratio |\n"
                "|---:|---:|---:|---:|---:|:---:|---:|---:|---:|---:|---:|---:|\n");
    for (const unsigned long long points : sizes) {
        {
            std::ofstream out(board, std::ios::binary);
            vesk::bench::generateBoard(out, points, 42);
        }
        auto start = Clock::now();
        const auto read = vesk::ReadBoardDrill(board);
        const double readSeconds = since(start);
        if (!read) {
            std::fprintf(stderr, "vesk-orderbench: %s\n", read.error().message.c_str());
            return 1;
        }
        start = Clock::now();
        const vesk::DrillPlan sorted = vesk::PlanDrilling(read.value(), vesk::DrillOrder::Sorted);
        const double sortedSeconds = since(start);
        start = Clock::now();
        const vesk::DrillPlan shortest =
            vesk::PlanDrilling(read.value(), vesk::DrillOrder::Shortest);
        const double shortestSeconds = since(start);
        // The goal is for the order itself: the plan's time beyond the sorted one.
        const double goal = points <= 100000 ? 1.0 : 10.0 * double(points) / 1e6;
        const double orderSeconds = shortestSeconds - sortedSeconds;

        std::vector<double> plain;
        std::vector<double> all;
        runDrill({board}); // the files exist from here on, as for a user converting again
        for (int pair = 0; pair < 3; ++pair) {
            plain.push_back(runDrill({board}));
            all.push_back(runDrill({"--excellon", "--report", "--order=shortest", board}));
        }
        std::printf("| %llu | %.3f | %.3f | %.3f | %.1f | %s | %.1f | %.1f | %.0f %% | %.3f | "
                    "%.3f | %.1f |\n",
                    points, readSeconds, sortedSeconds, shortestSeconds, goal,
                    orderSeconds <= goal ? "yes" : "NO", sorted.sortedTravelInch,
                    shortest.shortestTravelInch,
                    100 * (1 - shortest.shortestTravelInch / shortest.sortedTravelInch),
                    median(plain), median(all), median(all) / median(plain));
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
