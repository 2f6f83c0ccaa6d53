// Reading the board model against the plain conversion of the same board, in
// the same run: both as whole processes, alternated pair by pair, on all
// CPUs and under a two-CPU mask, with the model's peak memory; the whole
// model, and the model of the holes alone that the drill outputs read. The
// goal is a model read within 2 times the plain conversion.
//
//   vesk-modelbench [--pairs N] [POINTS...]   (default 1000000)

#include "board/boardmodel.h"
#include "boardgenerator.h"
#include "drillrun.h"
#include "system/narrowedcpus.h"
#include "system/usablecpus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ProcessRun {
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

// A run started through this program's own launcher (see launch()), which
// reports its seconds and peak memory.
ProcessRun runThroughLauncher(const char *mode, const std::string &board) {
    ProcessRun run;
    int report[2];
    if (pipe(report) != 0)
        return run;
    const char *argv[] = {"vesk-modelbench", mode, board.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], 1);
    posix_spawn_file_actions_addclose(&actions, report[0]);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    std::string line;
    char bytes[128];
    for (ssize_t n = 0; spawned == 0 && (n = read(report[0], bytes, sizeof bytes)) > 0;)
        line.append(bytes, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return run;
    long peakKiB = 0;
    int exitStatus = -1;
    if (std::sscanf(line.c_str(), "%lf %ld %d", &run.seconds, &peakKiB, &exitStatus) == 3)
        run.ok = exitStatus == 0;
    run.peakMiB = double(peakKiB) / 1024.0;
    return run;
}

// "--drill BOARD" forks vesk-drill, "--model BOARD" forks a reading of the
// model ("--holes BOARD" of the holes' model), each from this launcher's small memory, and prints
// the child's seconds, peak KiB and exit status.
int launch(const char *mode, const char *board) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0)
            dup2(quiet, 1);
        if (std::strcmp(mode, "--drill") == 0) {
            execl(VESK_DRILL, VESK_DRILL, board, static_cast<char *>(nullptr));
            _exit(127);
        }
        const auto model = vesk::readBoardModel(
            std::string(board), std::strcmp(mode, "--holes") == 0 ? vesk::ModelContent::Holes
                                                                  : vesk::ModelContent::Everything);
        _exit(model.ok() && model.value().pads().size() > 0 ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.9f %ld %d\n", seconds, usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && (std::strcmp(argv[1], "--drill") == 0 ||
                      std::strcmp(argv[1], "--model") == 0 || std::strcmp(argv[1], "--holes") == 0))
        return launch(argv[1], argv[2]);
    const vesk::bench::BenchArguments arguments = vesk::bench::benchArguments(argc, argv, 5);
    const int pairs = arguments.pairs;
    const std::vector<unsigned long long> &sizes = arguments.sizes;
    const vesk::bench::BenchFolder folder("vesk-modelbench");
    const std::string &board = folder.board();
    std::printf("| points | board MB | model | CPUs | plain conversion s | model read s | ratio | "
                "goal 2 | model peak MiB |\n|---:|---:|:---|---:|---:|---:|---:|:---:|---:|\n");
    int failures = 0;
    for (const unsigned long long points : sizes) {
        {
            std::ofstream out(board, std::ios::binary);
            vesk::bench::generateBoard(out, points, 42);
        }
        const double boardMB = double(fs::file_size(board)) / 1e6;
        for (const char *const content : {"--model", "--holes"})
            for (const unsigned cpus : {0u, 2u}) {
                std::vector<double> plain;
                std::vector<double> model;
                std::vector<double> ratio;
                double peak = 0;
                bool failed = false;
                const auto work = [&] {
                    // Unmeasured: the outputs exist from here on, as for a user
                    // converting again, and the board is in the cache.
                    failed = !runThroughLauncher("--drill", board).ok ||
                             !runThroughLauncher(content, board).ok;
                    for (int pair = 0; pair < pairs && !failed; ++pair) {
                        const ProcessRun p = runThroughLauncher("--drill", board);
                        const ProcessRun m = runThroughLauncher(content, board);
                        failed = !p.ok || !m.ok;
                        plain.push_back(p.seconds);
                        model.push_back(m.seconds);
                        ratio.push_back(m.seconds / p.seconds);
                        peak = std::max(peak, m.peakMiB);
                    }
                };
                if (cpus == 0)
                    work();
                else if (!vesk::runOnNarrowedCpus(cpus, work))
                    continue;
                if (failed) {
                    std::fprintf(stderr, "vesk-modelbench: a run failed on %s\n", board.c_str());
                    ++failures;
                    continue;
                }
                const double r = vesk::bench::median(ratio);
                std::printf("| %llu | %.1f | %s | %u | %.3f | %.3f | %.2f | %s | %.1f |\n", points,
                            boardMB, content[2] == 'm' ? "whole" : "holes",
                            cpus == 0 ? vesk::usableCpuCount() : cpus, vesk::bench::median(plain),
                            vesk::bench::median(model), r, r <= 2 ? "yes" : "NO", peak);
                std::fflush(stdout);
            }
    }
    return failures == 0 ? 0 : 1;
}
