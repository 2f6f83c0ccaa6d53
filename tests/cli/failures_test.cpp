// vesk-drill when the system fails it: no memory, no threads, a board that
// is not a file, writes past a size limit, a rename refused, a full standard
// output, a stop signal, two runs on the same outputs. Each row says how the
// run ends and proves the three derived files one whole set: all as they
// were, or all new, and nothing left beside them.

#include "runprogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VESK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_UNDER_ASAN 1
#endif
#endif

namespace {

using namespace clitest;

const char *const Extensions[] = {"txt", "srt", "fin"};

std::string smallBoard() {
    return "PCB FILE 4\r\nCV\r\n 1200  3400\r\nCV\r\n 900  -50\r\nENDPCB\r\n";
}

// Its outputs are larger than any message, so that a size limit between
// them leaves room for the error on standard error.
std::string mediumBoard() {
    std::string text = "PCB FILE 4\r\n";
    for (int i = 0; i < 500; ++i)
        text += "CV\r\n " + std::to_string(1000 + i * 7) + "  " + std::to_string(5000 - i) + "\r\n";
    return text + "ENDPCB\r\n";
}

// Large enough to be scanned in slices and written in pieces, on threads.
const std::string &largeBoard() {
    static const std::string board = [] {
        std::string text = "PCB FILE 4\r\n";
        std::uint32_t state = 11;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return std::to_string(state >> 12);
        };
        for (int i = 0; i < 300000; ++i)
            text +=
                (i % 2 == 0 ? "CV\r\n " + next() + "  " + next() + " \r\n"
                            : "CP\r\n " + next() + "  -" + next() + "  60  60  0  1  0  13\r\n");
        return text + "ENDPCB\r\n";
    }();
    return board;
}

std::string oldContent(const char *extension) {
    return std::string("old ") + extension + " file\r\n";
}

// Sets or clears the immutable flag; false where the file system or the
// user's rights do not allow it.
bool setImmutable(const fs::path &path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

enum class Expect { OldSet, NewSet };

// The three outputs' sizes from an undisturbed run, for the size limits.
struct Sizes {
    std::uintmax_t txt = 0, srt = 0, fin = 0;
};

enum class Board { Small, Medium, Large };

struct Row {
    const char *name;
    Board board = Board::Small;
    // Makes the failure: may edit the launch, the board, the directory.
    std::function<std::string(Launch &, const fs::path &board, const Sizes &)> arrange;
    int status = 1;
    std::string reason;        // words the message must hold
    std::string named = "pcb"; // the extension of the file it must name
    Expect expect = Expect::OldSet;
    const char *skip = nullptr; // why the row cannot run here, if it cannot
};

void PrintTo(const Row &row, std::ostream *out) {
    *out << row.name;
}

// A size limit between two outputs' sizes: the larger one's write fails.
Row fileSizeRow(const char *name, Board board, std::uintmax_t Sizes::*below,
                std::uintmax_t Sizes::*above, const char *named) {
    Row row;
    row.name = name;
    row.board = board;
    row.arrange = [below, above](Launch &launch, const fs::path &, const Sizes &sizes) {
        launch.ignoreFileSizeSignal = true;
        launch.limits.push_back({RLIMIT_FSIZE, (sizes.*below + sizes.*above) / 2});
        return std::string();
    };
    row.reason = "cannot be written: File too large";
    row.named = named;
    return row;
}

// As a user of its own, with one process (thread) allowed.
std::string oneProcess(Launch &launch, const fs::path &board) {
    if (geteuid() != 0)
        return "a process limit needs a user of its own, and only root can switch users";
    const OtherUser user = unusedUser();
    if (chown(board.parent_path().c_str(), user.uid, user.gid) != 0)
        return "the work directory cannot be given to a user of its own";
    launch.uid = user.uid;
    launch.gid = user.gid;
    launch.limits.push_back({RLIMIT_NPROC, 1});
    return {};
}

const std::vector<Row> &rows() {
    static const std::vector<Row> table = [] {
        std::vector<Row> t;
        t.push_back(fileSizeRow("FinalFileOverTheSizeLimit", Board::Medium, &Sizes::txt,
                                &Sizes::fin, "fin"));
        t.push_back(fileSizeRow("PointFileOverTheSizeLimit", Board::Medium, &Sizes::srt,
                                &Sizes::txt, "txt"));
        t.push_back(fileSizeRow("FinalFileWrittenInPiecesOverTheSizeLimit", Board::Large,
                                &Sizes::txt, &Sizes::fin, "fin"));
        {
            Row row;
            row.name = "EveryFileOverTheSizeLimit";
            row.board = Board::Medium;
            row.arrange = [](Launch &launch, const fs::path &, const Sizes &sizes) {
                launch.ignoreFileSizeSignal = true;
                launch.limits.push_back({RLIMIT_FSIZE, sizes.srt / 2});
                return std::string();
            };
            row.reason = "cannot be written: File too large";
            row.named = "txt";
            t.push_back(row);
        }
        {
            Row row;
            row.name = "SortedFileCannotBeReplaced";
            row.arrange = [](Launch &, const fs::path &board, const Sizes &) {
                const fs::path sorted = fs::path(board).replace_extension("srt");
                return setImmutable(sorted, true)
                           ? std::string()
                           : std::string("the file system or the user's rights allow no "
                                         "immutable file here");
            };
            row.reason = "cannot be replaced: Operation not permitted";
            row.named = "srt";
            t.push_back(row);
        }
        {
            Row row;
            row.name = "StandardOutputIsFull";
            row.arrange = [](Launch &launch, const fs::path &, const Sizes &) {
                launch.out = "/dev/full";
                return std::string();
            };
            row.reason = "cannot be written: No space left on device";
            row.named = "";
            row.expect = Expect::NewSet;
            t.push_back(row);
        }
        for (const auto &[name, board] :
             {std::pair{"OneProcessAllowedOnASmallBoard", Board::Small},
              std::pair{"OneProcessAllowedOnALargeBoard", Board::Large}}) {
            Row row;
            row.name = name;
            row.board = board;
            row.arrange = [](Launch &launch, const fs::path &board, const Sizes &) {
                return oneProcess(launch, board);
            };
            row.status = 0;
            row.expect = Expect::NewSet;
            t.push_back(row);
        }
        {
            Row row;
            row.name = "BoardIsAFifo";
            row.arrange = [](Launch &, const fs::path &board, const Sizes &) {
                fs::remove(board);
                return mkfifo(board.c_str(), 0644) == 0 ? std::string()
                                                        : std::string("no FIFO can be made here");
            };
            row.reason = "is not a regular file";
            t.push_back(row);
        }
        // Rejecting a board reads no more of it than the decision needs, and
        // reading holds no more than the buffer, whatever the line lengths.
        {
            Row row;
            row.name = "MemoryLimitOnABoardWithoutLineEnds";
            row.arrange = [](Launch &launch, const fs::path &board, const Sizes &) {
                writeBytes(board, "");
                fs::resize_file(board, std::uintmax_t(2) << 30); // holes read as NUL bytes
                launch.limits.push_back({RLIMIT_AS, rlim_t(256) << 20});
                return std::string();
            };
            row.reason = "not a \"PCB FILE 4\" board";
            t.push_back(row);
        }
        {
            Row row;
            row.name = "MemoryLimitOnAHeaderAndThenNoLineEnd";
            row.arrange = [](Launch &launch, const fs::path &board, const Sizes &) {
                writeBytes(board, "PCB FILE 4\r\n");
                fs::resize_file(board, std::uintmax_t(256) << 20);
                launch.limits.push_back({RLIMIT_AS, rlim_t(256) << 20});
                return std::string();
            };
            row.reason = "the board ends without \"ENDPCB\"";
            t.push_back(row);
        }
        return t;
    }();
    return table;
}

class SystemFailure : public ::testing::TestWithParam<Row> {};

TEST_P(SystemFailure, EndsAsTheRowSaysWithOneWholeSet) {
    const Row &row = GetParam();
#ifdef VESK_UNDER_ASAN
    if (std::string(row.name).starts_with("OneProcessAllowed"))
        GTEST_SKIP() << "AddressSanitizer starts threads of its own, which one process forbids";
    if (std::string(row.name).starts_with("MemoryLimit"))
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    Scratch scratch;
    if (!scratch.openToAll())
        GTEST_SKIP() << "the temporary directory lies where other users cannot reach it";
    const std::string boardBytes = row.board == Board::Large    ? largeBoard()
                                   : row.board == Board::Medium ? mediumBoard()
                                                                : smallBoard();

    // The new set, from an undisturbed run in a directory of its own.
    const fs::path referenceDir = scratch.work() / "reference";
    fs::create_directory(referenceDir);
    writeBytes(referenceDir / "board.pcb", boardBytes);
    const DrillRun reference = runDrill({(referenceDir / "board.pcb").string()}, scratch.log());
    ASSERT_EQ(reference.status, 0) << reference.err;
    std::vector<std::string> fresh;
    Sizes sizes;
    for (const char *extension : Extensions)
        fresh.push_back(readBytes(referenceDir / (std::string("board.") + extension)).value());
    sizes = {fresh[0].size(), fresh[1].size(), fresh[2].size()};

    const fs::path dir = scratch.work() / "run";
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms::all, fs::perm_options::add);
    const fs::path board = dir / "board.pcb";
    writeBytes(board, boardBytes);
    for (const char *extension : Extensions)
        writeBytes(dir / (std::string("board.") + extension), oldContent(extension));
    const auto before = namesIn(dir);

    Launch launch;
    launch.args = {board.string()};
    if (const std::string why = row.arrange(launch, board, sizes); !why.empty())
        GTEST_SKIP() << why;
    const DrillRun run = clitest::run(launch, scratch.log());
    setImmutable(dir / "board.srt", false);

    EXPECT_EQ(run.status, row.status) << run.err;
    if (row.status == 0) {
        EXPECT_EQ(run.err, "");
    } else {
        const std::string named =
            row.named.empty() ? "standard output" : (dir / ("board." + row.named)).string();
        EXPECT_EQ(run.err.rfind("vesk-drill: " + named + ":", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(namesIn(dir), before) << "the run leaves no file beside the set";
    for (int i = 0; i < 3; ++i) {
        const fs::path path = dir / (std::string("board.") + Extensions[i]);
        EXPECT_EQ(readBytes(path),
                  row.expect == Expect::NewSet ? fresh[i] : oldContent(Extensions[i]))
            << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SystemFailure, ::testing::ValuesIn(rows()),
                         [](const auto &info) { return std::string(info.param.name); });

// SIGTERM, SIGINT or SIGHUP while the outputs are being written: the program
// removes its temporary files and exits with 128 plus the signal's number;
// the outputs are all old, or all new when the signal came during the renames.
class StopSignal : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(StopSignal, RemovesItsTemporaryFilesAndExitsWithItsStatus) {
    const auto [signal, status] = GetParam();
    Scratch scratch;
    const fs::path board = scratch.work() / "big.pcb";
    writeBytes(board, largeBoard());
    const std::vector<std::string> known = {"big.fin", "big.pcb", "big.srt", "big.txt"};
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        for (const char *extension : Extensions)
            writeBytes(scratch.work() / (std::string("big.") + extension), oldContent(extension));
        const pid_t pid =
            startDrill({board.string()}, scratch.log() / "stdout", scratch.log() / "stderr");
        ASSERT_GT(pid, 0);
        // Waits for the first temporary file, then stops the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!caught && std::chrono::steady_clock::now() < deadline) {
            for (const auto &entry : fs::directory_iterator(scratch.work())) {
                if (entry.path().filename().string().ends_with(".vesk-tmp")) {
                    caught = kill(pid, signal) == 0;
                    break;
                }
            }
            int ignored = 0;
            if (!caught && waitpid(pid, &ignored, WNOHANG) == pid)
                break; // done before a temporary file was seen: again
        }
        if (!caught)
            continue;
        EXPECT_EQ(waitAtMost(pid, std::chrono::seconds(30)), status);
        EXPECT_EQ(namesIn(scratch.work()), known) << "no temporary file is left";
        std::vector<std::string> now;
        bool allOld = true;
        for (const char *extension : Extensions) {
            now.push_back(readBytes(scratch.work() / (std::string("big.") + extension)).value());
            allOld = allOld && now.back() == oldContent(extension);
        }
        if (!allOld) {
            const DrillRun again = runDrill({board.string()}, scratch.log());
            ASSERT_EQ(again.status, 0) << again.err;
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(now[static_cast<std::size_t>(i)] ==
                            readBytes(scratch.work() / (std::string("big.") + Extensions[i])))
                    << Extensions[i]
                    << ": a stop during the renames still leaves the whole new set";
        }
    }
    EXPECT_TRUE(caught) << "the run never showed a temporary file to stop it at";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(std::pair{SIGTERM, 143}, std::pair{SIGINT, 130},
                                           std::pair{SIGHUP, 129}),
                         [](const auto &info) {
                             return std::string(info.param.first == SIGTERM  ? "Sigterm"
                                                : info.param.first == SIGINT ? "Sigint"
                                                                             : "Sighup");
                         });

// b.pcb and b.PCB make the same three files: converted at once, the runs
// take turns, and the files are one whole set of one of them.
TEST(SameOutputs, TwoRunsAtOnceNeverMixTheirSets) {
    Scratch scratch;
    const fs::path lower = scratch.work() / "b.pcb";
    const fs::path upper = scratch.work() / "b.PCB";
    writeBytes(lower, largeBoard());
    writeBytes(upper, "PCB FILE 4\r\nCV\r\n 7  7\r\nENDPCB\r\n");
    std::vector<std::vector<std::string>> sets;
    for (const fs::path &board : {lower, upper}) {
        const fs::path alone = scratch.work() / "alone";
        fs::create_directories(alone);
        fs::copy_file(board, alone / "b.pcb", fs::copy_options::overwrite_existing);
        ASSERT_EQ(runDrill({(alone / "b.pcb").string()}, scratch.log()).status, 0);
        std::vector<std::string> set;
        for (const char *extension : Extensions)
            set.push_back(readBytes(alone / (std::string("b.") + extension)).value());
        sets.push_back(set);
        fs::remove_all(alone);
    }
    for (int round = 0; round < 5; ++round) {
        const pid_t first =
            startDrill({lower.string()}, scratch.log() / "out1", scratch.log() / "err1");
        const pid_t second =
            startDrill({upper.string()}, scratch.log() / "out2", scratch.log() / "err2");
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        const auto firstStatus = waitAtMost(first, std::chrono::seconds(30));
        const auto secondStatus = waitAtMost(second, std::chrono::seconds(30));
        // A run that finds the set taken waits for it, or says so.
        for (const auto &[status, err] :
             {std::pair{firstStatus, readBytes(scratch.log() / "err1").value_or("")},
              std::pair{secondStatus, readBytes(scratch.log() / "err2").value_or("")}}) {
            EXPECT_TRUE(status == 0 ||
                        (status == 1 && err.find("another conversion is writing the same files") !=
                                            std::string::npos))
                << err;
        }
        std::vector<std::string> now;
        for (const char *extension : Extensions)
            now.push_back(readBytes(scratch.work() / (std::string("b.") + extension)).value());
        EXPECT_TRUE(now == sets[0] || now == sets[1]) << "round " << round << ": a mixed set";
        EXPECT_EQ(namesIn(scratch.work()),
                  (std::vector<std::string>{"b.PCB", "b.fin", "b.pcb", "b.srt", "b.txt"}));
    }
}

} // namespace
