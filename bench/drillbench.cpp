// Converts synthetic boards with the vesk-drill program, as a whole process,
// and sets each run against the I/O floor measured next to it: a plain read
// of the board and a durable write of the same output bytes (each file
// written beside its target, flushed to disk, renamed over it, then the
// directory flushed), as the converter's own outputs are written.
//
// Runs and floors alternate, pair by pair, and every run replaces the files
// of the run before it, as a user converting a board again does; a first,
// unmeasured run makes them. The table gives medians with their ranges, on
// all the CPUs the bench may use and on two of them.
//
//   vesk-bench [--pairs N] [POINTS...]   (default 10000 100000 1000000 4000000)

#include "boardgenerator.h"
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
#include <functional>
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
    int status = -1;
};

// A run of vesk-drill on board, timed from its start to its end, with its
// peak memory: the launcher's report of it (see launch()).
ProcessRun runDrill(const std::string &board) {
    ProcessRun run;
    int report[2];
    if (pipe(report) != 0)
        return run;
    const char *argv[] = {"vesk-bench", "--run", board.c_str(), nullptr};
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
    if (std::sscanf(line.c_str(), "%lf %ld %d", &run.seconds, &peakKiB, &run.status) != 3)
        run.status = -1;
    run.peakMiB = double(peakKiB) / 1024.0;
    return run;
}

// The launcher of one run, started as "vesk-bench --run BOARD": it forks
// vesk-drill from its own small memory and prints the run's seconds, peak
// KiB and exit status. A program started straight from the bench would be
// charged the bench's own peak (the outputs it holds for the floor): the
// system counts the memory a child was started from in the child's peak.
int launch(const char *board) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0)
            dup2(quiet, 1);
        execl(VESK_DRILL, VESK_DRILL, board, static_cast<char *>(nullptr));
        _exit(127);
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

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1 << 20));
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The least any converter must do: read every byte of the board, write every
// byte of its three outputs in place of the old ones; flushed, as durable
// outputs are, when flush is set.
double ioFloor(const fs::path &board, const std::vector<std::string> &outputs, const fs::path &dir,
               bool flush) {
    const auto start = Clock::now();
    std::vector<char> buffer(1 << 20);
    if (const int in = open(board.c_str(), O_RDONLY); in >= 0) {
        while (read(in, buffer.data(), buffer.size()) > 0) {
        }
        close(in);
    }
    for (std::size_t n = 0; n < outputs.size(); ++n) {
        const fs::path target = dir / ("floor" + std::to_string(n));
        const fs::path temporary = dir / (".floor" + std::to_string(n) + ".tmp");
        const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0)
            continue;
        writeAll(out, outputs[n]);
        if (flush)
            fsync(out);
        close(out);
        std::rename(temporary.c_str(), target.c_str());
    }
    if (flush) {
        if (const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY); d >= 0) {
            fsync(d);
            close(d);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Spread {
    double median = 0;
    double least = 0;
    double most = 0;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

struct Row {
    Spread drill;
    Spread floor;
    Spread ratio;
    Spread flush; // what flushing adds to the floor
    double peakMiB = 0;
    bool failed = false;
};

// pairs rounds of the floor and a run, alternating which goes first; the
// unflushed floor rides along to show what the flushes cost.
Row measure(const fs::path &board, const std::vector<std::string> &outputs, const fs::path &dir,
            int pairs) {
    std::vector<double> drill, floor, ratio, flush, peak;
    Row row;
    for (int r = 0; r < pairs && !row.failed; ++r) {
        double floorSeconds = 0;
        double plainSeconds = 0;
        ProcessRun run;
        const auto runOnce = [&] {
            run = runDrill(board.string());
            row.failed = run.status != 0;
        };
        if (r % 2 == 0) {
            floorSeconds = ioFloor(board, outputs, dir, true);
            runOnce();
            plainSeconds = ioFloor(board, outputs, dir, false);
        } else {
            plainSeconds = ioFloor(board, outputs, dir, false);
            runOnce();
            floorSeconds = ioFloor(board, outputs, dir, true);
        }
        drill.push_back(run.seconds);
        floor.push_back(floorSeconds);
        ratio.push_back(run.seconds / floorSeconds);
        flush.push_back(floorSeconds - plainSeconds);
        peak.push_back(run.peakMiB);
    }
    if (row.failed)
        return row;
    row.drill = spread(drill);
    row.floor = spread(floor);
    row.ratio = spread(ratio);
    row.flush = spread(flush);
    row.peakMiB = spread(peak).median;
    return row;
}

std::string range(const Spread &s, int decimals) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, s.median, decimals, s.least,
                  decimals, s.most);
    return text;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--run") == 0)
        return launch(argv[2]);
    int pairs = 5;
    std::vector<std::uint64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000, 4000000};

    const fs::path dir = fs::temp_directory_path() / ("vesk-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("medians of %d pairs, (least-most); growth: time against the size before\n", pairs);
    std::printf("%10s %5s %8s %22s %22s %19s %8s %18s %7s\n", "points", "CPUs", "board MB",
                "seconds", "floor s", "ratio", "peak MiB", "flush s", "growth");
    int failures = 0;
    std::vector<double> previous(2, 0);
    for (const std::uint64_t points : sizes) {
        const fs::path board = dir / ("board" + std::to_string(points) + ".pcb");
        {
            std::ofstream out(board, std::ios::binary);
            vesk::bench::generateBoard(out, points, 42);
        }
        const double boardMB = double(fs::file_size(board)) / 1e6;
        // The unmeasured first run: it makes the outputs the measured runs
        // replace, and gives the floor its bytes.
        if (runDrill(board.string()).status != 0) {
            std::fprintf(stderr, "vesk-bench: vesk-drill failed on %s\n", board.c_str());
            ++failures;
            continue;
        }
        std::vector<std::string> outputs;
        for (const char *ext : {".txt", ".srt", ".fin"})
            outputs.push_back(slurp(fs::path(board).replace_extension(ext)));
        ioFloor(board, outputs, dir, true);

        for (const unsigned cpus : {0u, 2u}) {
            Row row;
            const auto work = [&] {
                row = measure(board, outputs, dir, pairs);
            };
            if (cpus == 0)
                work();
            else if (!vesk::runOnNarrowedCpus(cpus, work))
                continue;
            if (row.failed) {
                std::fprintf(stderr, "vesk-bench: vesk-drill failed on %s\n", board.c_str());
                ++failures;
                continue;
            }
            double &before = previous[cpus == 0 ? 0 : 1];
            char growth[16] = "-";
            if (before > 0)
                std::snprintf(growth, sizeof growth, "%.2f", row.drill.median / before);
            before = row.drill.median;
            std::printf(
                "%10llu %5u %8.1f %22s %22s %19s %8.1f %18s %7s\n",
                static_cast<unsigned long long>(points), cpus == 0 ? vesk::usableCpuCount() : cpus,
                boardMB, range(row.drill, 3).c_str(), range(row.floor, 3).c_str(),
                range(row.ratio, 2).c_str(), row.peakMiB, range(row.flush, 3).c_str(), growth);
            std::fflush(stdout);
        }
        for (const char *ext : {".pcb", ".txt", ".srt", ".fin"})
            fs::remove(fs::path(board).replace_extension(ext));
    }
    fs::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
