// vesk-drill on a shelf of boards: every output into one folder, boards
// converted at once with their lines whole, JSON lines a reader we did not
// write parses, and the progress line only where a person watches.

#include "runprogram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace clitest;

// A board of its own for each k: k + 1 pads, and the unsized via that
// --excellon warns of, so every board tells several lines.
std::string boardNumber(int k) {
    std::string records = FabRecords;
    for (int pad = 0; pad <= k; ++pad)
        records += "CP\r\n" + std::to_string(2000 + 100 * pad) + " " + std::to_string(300 * k) +
                   " 70 70 1 35 1 13\r\n" + std::to_string(3 + pad) + "\r\n";
    return boardOf(records);
}

// Every file in dir and its bytes, hidden files included.
std::map<std::string, std::string> filesIn(const fs::path &dir) {
    std::map<std::string, std::string> files;
    for (const std::string &name : namesIn(dir))
        files[name] = readBytes(dir / name).value_or("<unreadable>");
    return files;
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

// Runs the program with its standard output and error on one file, as a
// terminal shows them, so the order of the lines of both is seen.
std::string runMerged(const std::vector<std::string> &args, const fs::path &file, int &status) {
    std::vector<std::string> copies = args;
    std::vector<char *> argv{const_cast<char *>(VESK_DRILL_PROGRAM)};
    for (std::string &arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string path = file.string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
            _exit(127);
        execv(VESK_DRILL_PROGRAM, argv.data());
        _exit(127);
    }
    status = waitAtMost(pid, std::chrono::seconds(60)).value_or(-1);
    return readBytes(file).value_or("");
}

// The lines of a run cut into each board's lines: a board's end is its
// success line or its error.
std::multiset<std::vector<std::string>> boardsOf(const std::string &output) {
    std::multiset<std::vector<std::string>> boards;
    std::vector<std::string> board;
    for (const std::string &line : linesOf(output)) {
        board.push_back(line);
        const bool warning = line.rfind("vesk-drill: warning: ", 0) == 0;
        if (line.find(" created ok, ") != std::string::npos ||
            (line.rfind("vesk-drill: ", 0) == 0 && !warning)) {
            boards.insert(board);
            board.clear();
        }
    }
    if (!board.empty())
        boards.insert(board); // lines after the last board's end: a fault
    return boards;
}

TEST(DrillArchive, ReadOnlyBoardFolderConvertsIntoTheOutputFolder) {
    Scratch scratch;
    Launch launch;
    // Permission bits do not stop root: the program then runs as nobody.
    if (geteuid() == 0) {
        const auto user = nobody();
        if (!user)
            GTEST_SKIP() << "the tests run as root and there is no user nobody to run as";
        if (!scratch.openToAll())
            GTEST_SKIP() << "the temporary directory lies where user nobody cannot reach it";
        launch.uid = user->uid;
        launch.gid = user->gid;
    }
    const fs::path shelf = scratch.work() / "shelf";
    const fs::path out = scratch.work() / "out";
    const fs::path beside = scratch.work() / "beside";
    for (const fs::path &dir : {shelf, out, beside}) {
        fs::create_directory(dir);
        fs::permissions(dir, fs::perms::all);
    }
    // The plating file is read beside the board: its hole goes apart.
    for (const fs::path &dir : {shelf, beside}) {
        writeBytes(dir / "fab.pcb", boardOf(FabRecords));
        writeBytes(dir / "fab.plating", "npth 1150 1825\n");
    }
    const auto shelfBefore = filesIn(shelf);
    fs::permissions(shelf, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    const std::vector<std::string> options = {"--excellon", "--report", "--map", "--fab",
                                              "--netlist"};

    launch.args = options;
    launch.args.push_back((shelf / "fab.pcb").string());
    const DrillRun refused = clitest::run(launch, scratch.log());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("cannot be written: Permission denied"), std::string::npos)
        << refused.err;

    launch.args.insert(launch.args.begin(), "--out-dir=" + out.string());
    const DrillRun run = clitest::run(launch, scratch.log());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string base = (out / "fab").string();
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), base + ".fin created ok, 4 drill points; also " + base + ".drl and " +
                                base + ".drr and " + base + ".svg and " + base + "-PTH.drl and " +
                                base + "-NPTH.drl and " + base + ".ipc and " + base + "-fab.zip");
    fs::permissions(shelf, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(filesIn(shelf), shelfBefore) << "the board's folder is as it was";

    // The same bytes as beside the board, and nothing hidden left in out:
    // its set's lock, record and backups came and went there.
    launch.args = options;
    launch.args.push_back((beside / "fab.pcb").string());
    EXPECT_EQ(clitest::run(launch, scratch.log()).status, 0);
    auto made = filesIn(beside);
    made.erase("fab.pcb");
    made.erase("fab.plating");
    EXPECT_EQ(filesIn(out), made);
    EXPECT_EQ(made.size(), 10u);

    // Converted again, the set in out is replaced whole, as beside a board.
    const DrillRun again = clitest::run(launch, scratch.log());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(filesIn(out), made);
}

TEST(DrillArchive, BoardsOfOneOutputNameAreNotMixed) {
    Scratch scratch;
    const fs::path a = scratch.work() / "a";
    const fs::path b = scratch.work() / "b";
    const fs::path out = scratch.work() / "made" / "out"; // made when missing
    fs::create_directories(a);
    fs::create_directories(b);
    writeBytes(a / "x.pcb", boardNumber(1));
    writeBytes(b / "x.pcb", boardNumber(2));
    writeBytes(a / "X.PCB", boardNumber(3));
    writeBytes(b / "y.pcb", boardNumber(4));

    // Two boards of one name into one folder: the first converts, the
    // second is refused naming both, and the first's files stay its own;
    // the same board named again is converted once.
    const std::string ax = (a / "x.pcb").string();
    const std::string bx = (b / "x.pcb").string();
    const DrillRun run = runDrill({"--out-dir", out.string() + "/", ax, bx,
                                   (a / ".." / "a" / "x.pcb").string(), (b / "y.pcb").string()},
                                  scratch.log());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, (out / "x.fin").string() + " created ok, 6 drill points\n" +
                           (out / "y.fin").string() + " created ok, 9 drill points\n");
    EXPECT_EQ(run.err, "vesk-drill: " + bx + ": not converted: its outputs (" +
                           (out / "x.txt").string() + ", " + (out / "x.srt").string() + ", " +
                           (out / "x.fin").string() + " and the others) would replace those of " +
                           ax + " in this run; give it an --out-dir of its own\n");
    ASSERT_EQ(runDrill({ax}, scratch.log()).status, 0);
    for (const char *extension : {"txt", "srt", "fin"})
        EXPECT_EQ(readBytes(out / (std::string("x.") + extension)),
                  readBytes(a / (std::string("x.") + extension)))
            << extension;

    // Beside the boards, names that differ only in case are one set of
    // files where names ignore case: the second is refused too.
    const DrillRun cased = runDrill({ax, (a / "X.PCB").string()}, scratch.log());
    EXPECT_EQ(cased.status, 1);
    EXPECT_NE(cased.err.find("would replace those of " + ax +
                             " in this run; their names differ only in case"),
              std::string::npos)
        << cased.err;
    EXPECT_FALSE(fs::exists(a / "X.TXT"));
}

TEST(DrillArchive, BoardsAtOnceGiveTheFilesAndLinesOfOneAtATime) {
    Scratch scratch;
    const fs::path shelf = scratch.work() / "shelf";
    fs::create_directories(shelf);
    std::vector<std::string> boards;
    for (int k = 0; k < 10; ++k) {
        const fs::path board = shelf / ("board" + std::to_string(k) + ".pcb");
        writeBytes(board, boardNumber(k));
        boards.push_back(board.string());
    }
    // A failed board's error is one board's lines too.
    writeBytes(shelf / "broken.pcb", "PCB FILE 5\r\n");
    boards.insert(boards.begin() + 4, (shelf / "broken.pcb").string());

    std::map<std::string, std::map<std::string, std::string>> made;
    std::map<std::string, std::multiset<std::vector<std::string>>> told;
    std::string inOrder;
    for (const std::string jobs : {"1", "4", "16"}) {
        const fs::path out = scratch.work() / ("out" + jobs);
        std::vector<std::string> args = {
            "-j", jobs, "--out-dir=" + out.string(), "--excellon", "--report", "--map", "--fab"};
        args.insert(args.end(), boards.begin(), boards.end());
        int status = -1;
        const std::string output = runMerged(args, scratch.log() / ("merged" + jobs), status);
        EXPECT_EQ(status, 1) << output;
        made[jobs] = filesIn(out);
        told[jobs] = boardsOf(replaced(output, out.string(), "OUT"));
        if (jobs == "1")
            inOrder = replaced(output, out.string(), "OUT");
    }
    EXPECT_EQ(made["1"].size(), 80u);
    EXPECT_EQ(told["1"].size(), 11u);
    for (const char *jobs : {"4", "16"}) {
        EXPECT_EQ(made[jobs], made["1"]) << "-j " << jobs;
        EXPECT_EQ(told[jobs], told["1"]) << "-j " << jobs;
    }
    // One at a time, the boards come in the order given, as they always did.
    std::size_t at = 0;
    for (const std::string &board : boards) {
        const std::string stem = fs::path(board).stem().string();
        const std::size_t found = inOrder.find(stem + ".", at);
        ASSERT_NE(found, std::string::npos) << stem;
        at = found;
    }
}

// A file name of the test's own, holding a quote, a backslash, a control
// byte and a byte that is not UTF-8.
const std::string OddName = std::string("q\"b\\s\x01") + "\xff" + ".pcb";

TEST(DrillArchive, JsonLinesParseAndTellEachBoard) {
    if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    Scratch scratch;
    const fs::path out = scratch.work() / "out";
    writeBytes(scratch.work() / OddName, boardOf(FabRecords));
    writeBytes(scratch.work() / "good.pcb", boardNumber(2));
    const std::string missing = (scratch.work() / "missing.pcb").string();
    const fs::path stdoutFile = scratch.log() / "json";
    Launch launch;
    launch.args = {"--json",
                   "-j2",
                   "--excellon",
                   "--fab",
                   "--out-dir=" + out.string(),
                   (scratch.work() / OddName).string(),
                   missing,
                   (scratch.work() / "good.pcb").string()};
    launch.out = stdoutFile;
    const DrillRun run = clitest::run(launch, scratch.log());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "") << "warnings and errors are in the objects";
    EXPECT_EQ(linesOf(run.out).size(), 3u) << run.out;

    // Each line by itself, through Python's own reader; what it read, in
    // a form plain to compare, the boards in the order given.
    const fs::path script = scratch.log() / "read.py";
    writeBytes(script, "import json, sys\n"
                       "rows = [json.loads(line) for line in open(sys.argv[1], 'rb')]\n"
                       "rows.sort(key=lambda r: r['board'])\n"
                       "for r in rows:\n"
                       "    if r['ok']:\n"
                       "        print(r['board'], 'ok', r['holes'], r['warnings'],\n"
                       "              len(r['warningTexts']), r['fab']['plated'],\n"
                       "              ' '.join(f.rsplit('/', 1)[1] for f in r['files']))\n"
                       "    else:\n"
                       "        print(r['board'], 'failed', r['error'].startswith(r['board']))\n");
    const fs::path read = scratch.log() / "read";
    const std::string command =
        "python3 '" + script.string() + "' '" + stdoutFile.string() + "' > '" + read.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << run.out;
    const std::string dir = scratch.work().string() + "/";
    const std::string shownOdd = "q\"b\\s\\x01\\xff";
    EXPECT_EQ(readBytes(read).value_or(""),
              dir +
                  "good.pcb ok 7 2 2 7 good.txt good.srt good.fin good.drl good-PTH.drl "
                  "good-fab.zip\n" +
                  missing + " failed True\n" + dir + shownOdd + ".pcb ok 4 2 2 4 " + shownOdd +
                  ".txt " + shownOdd + ".srt " + shownOdd + ".fin " + shownOdd + ".drl " +
                  shownOdd + "-PTH.drl " + shownOdd + "-fab.zip\n");
}

// The program with its standard error on a terminal of the test's own;
// what the terminal got.
std::optional<std::string> errorOnATerminal(Launch launch, const fs::path &logDir) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return std::nullopt;
    const char *name = ptsname(master);
    if (name == nullptr)
        return std::nullopt;
    launch.out = logDir / "stdout";
    launch.err = name;
    const pid_t pid = start(launch);
    std::string got;
    const auto drain = [&] {
        char buffer[4096];
        for (;;) {
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 0) <= 0)
                return;
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                return;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    };
    for (;;) {
        drain();
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    drain();
    close(master);
    return got;
}

TEST(DrillArchive, AProgressLineOnlyOnATerminal) {
    Scratch scratch;
    Launch launch;
    for (int k = 0; k < 8; ++k) {
        const fs::path board = scratch.work() / ("board" + std::to_string(k) + ".pcb");
        writeBytes(board, boardNumber(k));
        launch.args.push_back(board.string());
    }
    const DrillRun run = clitest::run(launch, scratch.log());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(linesOf(run.out).size(), 8u);

    const auto terminal = errorOnATerminal(launch, scratch.log());
    if (!terminal)
        GTEST_SKIP() << "no terminal to be had";
    EXPECT_NE(terminal->find("vesk-drill: 0 of 8 boards done"), std::string::npos) << *terminal;
    EXPECT_NE(terminal->find("vesk-drill: 7 of 8 boards done"), std::string::npos) << *terminal;
    // Blanked at the end: the terminal's last line is empty again.
    EXPECT_EQ(terminal->substr(terminal->rfind('\r', terminal->size() - 2)),
              "\r" + std::string(30, ' ') + "\r");

    // A handful of boards go by too fast to need one.
    launch.args.resize(5);
    const auto few = errorOnATerminal(launch, scratch.log());
    ASSERT_TRUE(few);
    EXPECT_EQ(*few, "");
}

struct UsageRow {
    std::vector<std::string> args;
    int status;
    std::string message;
};

TEST(DrillArchive, BadCountsAndFoldersAreRefusedBeforeAnyBoard) {
    Scratch scratch;
    writeBytes(scratch.work() / "file", "");
    const std::string board = (scratch.work() / "x.pcb").string();
    writeBytes(board, boardNumber(0));
    const std::vector<UsageRow> rows = {
        {{"-j", "0", board}, 2, "vesk-drill: -j takes a number of boards from 1 to 16, not '0'"},
        {{"-j17", board}, 2, "vesk-drill: -j takes a number of boards from 1 to 16, not '17'"},
        {{"--jobs=two", board}, 2, "vesk-drill: -j takes a number of boards from 1 to 16, not"},
        {{board, "-j"}, 2, "vesk-drill: -j takes a number of boards from 1 to 16, not ''"},
        {{"--out-dir=", board}, 2, "vesk-drill: --out-dir takes a directory"},
        {{board, "--out-dir"}, 2, "vesk-drill: --out-dir takes a directory"},
        {{"--jobs", "-1", board},
         2,
         "vesk-drill: -j takes a number of boards from 1 to 16, not '-1'"},
        {{"--out-dir=" + (scratch.work() / "file").string(), board},
         1,
         "vesk-drill: " + (scratch.work() / "file").string() + ": is not a directory\n"},
    };
    for (const UsageRow &row : rows) {
        const DrillRun run = runDrill(row.args, scratch.log());
        EXPECT_EQ(run.status, row.status) << row.args[0];
        EXPECT_EQ(run.err.rfind(row.message, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(namesIn(scratch.work()), (std::vector<std::string>{"file", "x.pcb"}));
}

} // namespace
