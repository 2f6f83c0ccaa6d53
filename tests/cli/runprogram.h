#pragma once

// Starts vesk-drill with its standard output and error going to files, so a
// test sees exactly what a user would; optionally as another user, under
// resource limits, or with SIGXFSZ ignored.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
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

// The names of the files in dir, sorted.
inline std::vector<std::string> namesIn(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A board of records: the header, records, then "ENDPCB".
inline std::string boardOf(const std::string &records) {
    return "PCB FILE 4\r\n" + records + "ENDPCB\r\n";
}

// Two pad sizes, a via with a size and one without.
inline const std::string FabRecords = "CP\r\n1150 1825 62 62 1 28 1 13\r\n1\r\n"
                                      "CP\r\n1250 1825 62 62 1 40 1 13\r\n2\r\n"
                                      "CV\r\n300 400 40 20\r\n"
                                      "CV\r\n900 -500\r\n";

// How to start the program.
struct Launch {
    std::vector<std::string> args;
    fs::path out;
    fs::path err;
    fs::path program = VESK_DRILL_PROGRAM;
    std::optional<uid_t> uid; // run as this user (and its group, gid)
    gid_t gid = 0;
    std::vector<std::pair<int, rlim_t>> limits; // setrlimit before the start
    bool ignoreFileSizeSignal = false;          // a write past RLIMIT_FSIZE fails with EFBIG
};

// Starts the program; returns its process id, or -1. Between fork and exec
// the child makes only calls that are safe there.
inline pid_t start(const Launch &launch) {
    std::vector<std::string> copies = launch.args;
    std::string program = launch.program.string();
    std::vector<char *> argv{program.data()};
    for (std::string &arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string out = launch.out.string();
    const std::string err = launch.err.string();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The program is opened while still root and started from that handle:
    // the build tree may lie in a folder another user cannot enter (a clone
    // under /root).
    const int self = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (self < 0 || outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
        _exit(127);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    if (launch.ignoreFileSizeSignal)
        std::signal(SIGXFSZ, SIG_IGN);
    for (const auto &[resource, value] : launch.limits) {
        const rlimit limit{value, value};
        if (setrlimit(resource, &limit) != 0)
            _exit(127);
    }
    if (launch.uid &&
        (setgroups(0, nullptr) != 0 || setgid(launch.gid) != 0 || setuid(*launch.uid) != 0))
        _exit(127);
    fexecve(self, argv.data(), environ);
    _exit(127);
}

// Starts vesk-drill with args; returns its process id, or -1.
inline pid_t startDrill(const std::vector<std::string> &args, const fs::path &outFile,
                        const fs::path &errFile) {
    Launch launch;
    launch.args = args;
    launch.out = outFile;
    launch.err = errFile;
    return start(launch);
}

inline int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

inline int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return statusOf(status);
}

// As waitFor, but a program still running after limit is killed: a test
// that would hang fails instead. nullopt then.
inline std::optional<int> waitAtMost(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return statusOf(status);
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitFor(pid);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs the program to its end (at most a minute); its output files go to
// logDir, which must not be a directory the test lists.
inline DrillRun run(Launch launch, const fs::path &logDir) {
    if (launch.out.empty())
        launch.out = logDir / "stdout";
    launch.err = logDir / "stderr";
    DrillRun run;
    const pid_t pid = start(launch);
    if (pid < 0)
        return run;
    run.status = waitAtMost(pid, std::chrono::seconds(60)).value_or(-1);
    if (fs::is_regular_file(launch.out))
        run.out = readBytes(launch.out).value_or("");
    run.err = readBytes(launch.err).value_or("");
    return run;
}

inline DrillRun runDrill(const std::vector<std::string> &args, const fs::path &logDir) {
    Launch launch;
    launch.args = args;
    return run(std::move(launch), logDir);
}

// Whether a user without any rights of its own can reach path: every
// directory above it lets others pass.
inline bool reachableByOthers(const fs::path &path) {
    for (fs::path dir = fs::absolute(path).parent_path();; dir = dir.parent_path()) {
        std::error_code ec;
        const auto perms = fs::status(dir, ec).permissions();
        if (ec || (perms & fs::perms::others_exec) == fs::perms::none)
            return false;
        if (dir == dir.root_path())
            return true;
    }
}

// A fresh directory for one test, with a place for the program's output
// beside the directory the test works in.
class Scratch {
public:
    Scratch() {
        // Some rows run the program as another user, who must reach the
        // directory: a TMPDIR in root's home would shut that user out.
        fs::path base = fs::temp_directory_path();
        if (!reachableByOthers(base / "vesk") && fs::is_directory("/tmp"))
            base = "/tmp";
        std::string name = (base / "vesk-cli-XXXXXX").string();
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

    // Lets other users into the scratch directory, to read what it holds;
    // false when it lies where they cannot reach it all the same.
    bool openToAll() const {
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        return reachableByOthers(m_root / "work");
    }

    fs::path work() const { return m_root / "work"; }
    fs::path log() const { return m_root / "log"; }

private:
    fs::path m_root;
};

// An unprivileged user to run the program as, for the checks a superuser
// would pass through (permission bits and process limits do not stop root).
struct OtherUser {
    uid_t uid;
    gid_t gid;
};

inline std::optional<OtherUser> nobody() {
    const passwd *user = getpwnam("nobody");
    if (user == nullptr)
        return std::nullopt;
    return OtherUser{user->pw_uid, user->pw_gid};
}

// A user id no account and no other process has, so a process limit counts
// the program's own threads alone.
inline OtherUser unusedUser() {
    uid_t uid = 47000 + static_cast<uid_t>(getpid() % 2000);
    while (getpwuid(uid) != nullptr)
        ++uid;
    return OtherUser{uid, uid};
}

} // namespace clitest
