// Converts synthetic boards with the vesk-drill program, as a whole process,
// and sets each run against the I/O floor measured in the same run: a plain
// read of the board plus a plain write of the same output bytes.
//
//   vesk-bench [POINTS...]   (default 10000 100000 1000000 4000000)

#include "boardgenerator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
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

constexpr int Runs = 3;

struct ProcessRun {
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

ProcessRun runDrill(const std::string &board) {
    const char *argv[] = {VESK_DRILL, board.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    ProcessRun run;
    if (posix_spawn(&pid, VESK_DRILL, &actions, nullptr, const_cast<char **>(argv), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The least any converter must do: read every byte of the board, write every
// byte of its three outputs.
double ioFloor(const fs::path &board, const std::vector<std::string> &outputs,
               const fs::path &dir) {
    const auto start = Clock::now();
    std::vector<char> buffer(1 << 20);
    if (FILE *in = std::fopen(board.c_str(), "rb")) {
        while (std::fread(buffer.data(), 1, buffer.size(), in) == buffer.size()) {
        }
        std::fclose(in);
    }
    int n = 0;
    for (const std::string &bytes : outputs) {
        const fs::path target = dir / ("floor" + std::to_string(n++));
        if (FILE *out = std::fopen(target.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::uint64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000, 4000000};

    const fs::path dir = fs::temp_directory_path() / ("vesk-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("%10s %9s %10s %12s %8s %9s %9s %7s\n", "points", "board MB", "seconds", "points/s",
                "MB/s", "peak MiB", "floor s", "ratio");
    int failures = 0;
    for (const std::uint64_t points : sizes) {
        const fs::path board = dir / ("board" + std::to_string(points) + ".pcb");
        {
            std::ofstream out(board, std::ios::binary);
            vesk::bench::generateBoard(out, points, 42);
        }
        const double boardMB = double(fs::file_size(board)) / 1e6;
        ProcessRun best;
        best.seconds = 1e30;
        for (int r = 0; r < Runs; ++r) {
            const ProcessRun run = runDrill(board.string());
            if (run.status != 0) {
                std::fprintf(stderr, "vesk-bench: vesk-drill failed on %s\n", board.c_str());
                ++failures;
                break;
            }
            if (run.seconds < best.seconds)
                best = run;
        }
        std::vector<std::string> outputs;
        for (const char *ext : {".txt", ".srt", ".fin"})
            outputs.push_back(slurp(fs::path(board).replace_extension(ext)));
        double floor = 1e30;
        for (int r = 0; r < Runs; ++r)
            floor = std::min(floor, ioFloor(board, outputs, dir));
        std::printf("%10llu %9.1f %10.3f %12.0f %8.1f %9.1f %9.3f %7.2f\n",
                    static_cast<unsigned long long>(points), boardMB, best.seconds,
                    double(points) / best.seconds, boardMB / best.seconds, best.peakMiB, floor,
                    best.seconds / floor);
        std::fflush(stdout);
        for (const char *ext : {".pcb", ".txt", ".srt", ".fin"})
            fs::remove(fs::path(board).replace_extension(ext));
    }
    fs::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
