#pragma once

// Starts vesk-drill with its standard output and error going to files, so a
// test sees exactly what a user would.

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clitest {

namespace fs = std::filesystem;

struct DrillRun {
    int status = -1; // the exit status, or -1 when it did not exit by itself
    std::string out;
    std::string err;
};

inline std::optional<std::string> readBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Starts vesk-drill with args; returns its process id, or -1.
inline pid_t startDrill(const std::vector<std::string> &args, const fs::path &outFile,
                        const fs::path &errFile) {
    std::vector<char *> argv;
    std::string program = VESK_DRILL_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string &arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

inline int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs vesk-drill to its end; its output files go to logDir, which must not
// be a directory the test lists.
inline DrillRun runDrill(const std::vector<std::string> &args, const fs::path &logDir) {
    const fs::path outFile = logDir / "stdout";
    const fs::path errFile = logDir / "stderr";
    DrillRun run;
    const pid_t pid = startDrill(args, outFile, errFile);
    if (pid < 0)
        return run;
    run.status = waitFor(pid);
    run.out = readBytes(outFile).value_or("");
    run.err = readBytes(errFile).value_or("");
    return run;
}

// A fresh directory for one test, with a place for the program's output
// beside the directory the test works in.
class Scratch {
public:
    Scratch() {
        std::string name = (fs::temp_directory_path() / "vesk-cli-XXXXXX").string();
        if (mkdtemp(name.data()) != nullptr)
            m_root = name;
        fs::create_directories(m_root / "work");
        fs::create_directories(m_root / "log");
    }
    ~Scratch() {
        std::error_code ec;
        // A test may leave a read-only directory behind when it fails.
        for (const auto &entry : fs::recursive_directory_iterator(m_root, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_root, ec);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    fs::path work() const { return m_root / "work"; }
    fs::path log() const { return m_root / "log"; }

private:
    fs::path m_root;
};

} // namespace clitest
