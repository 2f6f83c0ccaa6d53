/*
 * Runs a program as a child process with its output discarded, timing it and taking its peak
 * memory, and condenses repeated runs into a median and a peak. A failed run keeps negative
 * seconds, which the median does not filter out, so failures have to be checked for first. The
 * rest reads a bench's arguments and keeps its temporary board folder.
 */
#include "drillrun.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vesk::bench {

ProcessRun runProgram(const std::string &program, std::vector<std::string> args) {
    std::string path = program;
    // These pointers lead into path and args, so both must stay alive and unchanged until the
    // spawn.
    std::vector<char *> argv{path.data()};
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProcessRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    // A signal or a nonzero exit returns the run untouched, its seconds still -1.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = double(usage.ru_maxrss) / 1024; // ru_maxrss is in KiB
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // For an even count this is the upper middle value: of four, index 2. The vector must not be
    // empty.
    return values[values.size() / 2];
}

double medianSeconds(const std::vector<ProcessRun> &runs) {
    std::vector<double> seconds;
    for (const ProcessRun &run : runs)
        seconds.push_back(run.seconds);
    return median(seconds);
}

double peakMiB(const std::vector<ProcessRun> &runs) {
    double peak = 0;
    for (const ProcessRun &run : runs)
        peak = std::max(peak, run.peakMiB);
    return peak;
}

bool anyFailed(const std::vector<ProcessRun> &runs) {
    return std::any_of(runs.begin(), runs.end(),
                       [](const ProcessRun &run) { return run.seconds < 0; });
}

BenchArguments benchArguments(int argc, char **argv, int pairs) {
    BenchArguments arguments;
    arguments.pairs = pairs;
    for (int i = 1; i < argc; ++i) {
        // At least one pair is kept, so --pairs 0 still gives the median a value.
        if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            arguments.pairs = std::max(1, std::atoi(argv[++i]));
        else
            arguments.sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (arguments.sizes.empty())
        arguments.sizes = {1000000};
    return arguments;
}

BenchFolder::BenchFolder(const std::string &bench) {
    namespace fs = std::filesystem;
    // The process id keeps benches running at the same time in separate folders.
    const fs::path dir = fs::temp_directory_path() / (bench + "-" + std::to_string(getpid()));
    fs::create_directories(dir);
    m_dir = dir.string();
    m_board = (dir / "board.pcb").string();
}

BenchFolder::~BenchFolder() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

} // namespace vesk::bench
