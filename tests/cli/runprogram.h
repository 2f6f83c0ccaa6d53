#pragma once

// Starts vesk-drill with its standard output and error going to files, so a
// test sees exactly what a user would.

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <optional>
#include <pwd.h>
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

// Starts vesk-drill as the unprivileged user nobody, for the checks that a
// superuser would pass through (permission bits do not stop root). The output
// files are opened before the user changes, so only the board and its
// directory need be open to nobody. Returns -1 where there is no such user.
inline pid_t startDrillAsNobody(const std::vector<std::string> &args, const fs::path &outFile,
                                const fs::path &errFile) {
    const passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr)
        return -1;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    std::vector<std::string> copies = args;
    std::string program = VESK_DRILL_PROGRAM;
    std::vector<char *> argv{program.data()};
    for (std::string &arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The program is opened while still root and started from that handle:
    // the build tree may lie in a folder nobody cannot enter (root's home).
    const int self = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (self < 0 || out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
        _exit(127);
    fexecve(self, argv.data(), environ);
    _exit(127);
}

inline int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs vesk-drill to its end; its output files go to logDir, which must not
// be a directory the test lists.
inline DrillRun runDrill(const std::vector<std::string> &args, const fs::path &logDir,
                         bool asNobody = false) {
    const fs::path outFile = logDir / "stdout";
    const fs::path errFile = logDir / "stderr";
    DrillRun run;
    const pid_t pid =
        asNobody ? startDrillAsNobody(args, outFile, errFile) : startDrill(args, outFile, errFile);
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

    // Lets other users into the scratch directory, to read what it holds.
    void openToAll() const {
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    }

    fs::path work() const { return m_root / "work"; }
    fs::path log() const { return m_root / "log"; }

private:
    fs::path m_root;
};

} // namespace clitest
