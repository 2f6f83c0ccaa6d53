// vesk-drill: converts boards to NC drill files from the command line, with
// the same engine as the window's "create nc drill file" button.

#include "app/boardoutcome.h"
#include "app/boardplan.h"
#include "app/boardworkers.h"
#include "app/console.h"
#include "base/nativepath.h"
#include "conversion/addedoutputs.h"
#include "files/failureguard.h"
#include "files/filetable.h"
#include "system/commandline.h"
#include "system/endingsignals.h"
#include "system/terminal.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view Usage =
    "Usage: vesk-drill BOARD... [--excellon] [--report] [--map] [--order=sorted|shortest]\n"
    "                 [--fab] [--fab-drill=apart|merged] [--netlist]\n"
    "                 [--gerber [--mask-expansion=MIL] [--open-vias]]\n"
    "                 [--out-dir=DIR] [-j N] [--json]\n"
    "Converts each \"PCB FILE 4\" board into an NC drill file. Beside BOARD it\n"
    "writes the point file (.txt), the sorted file (.srt) and the final drill\n"
    "file (.fin), and the outputs the options add; all of them are replaced\n"
    "together, whole or not at all.\n"
    "\n"
    "  --excellon     also write BOARD.drl, an Excellon drill file (inch, decimal)\n"
    "  --report       also write BOARD.drr, a drill report: the tools, the hole\n"
    "                 counts, the travel and warnings about the holes\n"
    "  --map          also write BOARD.svg, a drill map: the holes to scale, a\n"
    "                 colour per tool, a legend and the warnings\n"
    "  --order=ORDER  the order of the holes in BOARD.drl: sorted (as in the\n"
    "                 final file, the default) or shortest (a short path,\n"
    "                 which the map then draws)\n"
    "  --fab          also write the fab package: BOARD-PTH.drl and, when it has\n"
    "                 holes, BOARD-NPTH.drl (non-plated: by BOARD.plating's\n"
    "                 \"npth X Y\" lines, and pads whose copper is not larger\n"
    "                 than their hole), and BOARD-fab.zip with the drill files,\n"
    "                 the netlist, the report, the map and a readme\n"
    "  --fab-drill=merged  the package's holes in one file, BOARD.drl\n"
    "  --netlist      also write BOARD.ipc, the IPC-D-356A netlist for the bare\n"
    "                 board's test, its nets checked against the copper\n"
    "  --gerber       also write the Gerber layers that have content (RS-274X\n"
    "                 with X2 attributes): BOARD.gtl, .g1 to .g4, .gbl (copper),\n"
    "                 .gts, .gbs (solder mask), .gtp, .gbp (paste), .gto, .gbo\n"
    "                 (legend) and .gko (outline); a layer it wrote earlier\n"
    "                 that has no content now is removed\n"
    "  --mask-expansion=MIL\n"
    "                 how far each solder mask opening reaches beyond its pad,\n"
    "                 in mil (default 4)\n"
    "  --open-vias    open the solder mask over vias (by default they are covered)\n"
    "  --out-dir=DIR  write every output into DIR (made when missing) instead of\n"
    "                 beside each board, so boards in read-only folders convert;\n"
    "                 a board whose outputs would replace another's of the same\n"
    "                 run (one name from two folders) is refused\n"
    "  -j N, --jobs=N convert N boards at a time (1 to 16, default 1); each\n"
    "                 board's lines come together when it is done\n"
    "  --json         one JSON object a line per board instead of the text\n"
    "                 lines: board, ok or error, files, holes, warnings\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every board converted, 1 when any failed or the\n"
    "output could not be written, 2 for a usage error, 128 plus the signal's\n"
    "number when stopped by SIGINT, SIGTERM or SIGHUP.\n";

// Called while the arguments are checked, before a progress line or board output exists, so the
// hint can go straight to standard error under the message. The caller returns the 2 as the exit
// status.
int usageError(vesk::Console &console, std::string_view message) {
    console.error(message);
    std::fputs("Try 'vesk-drill --help' for more information.\n", stderr);
    return 2;
}

// A progress line is worth its redrawing from so many boards on.
constexpr std::size_t ProgressFrom = 6;

// At most so many boards at once: each holds files of its own open, and
// the temporary ones are named for removal on an ending signal.
constexpr unsigned MostJobs = 16;

// -j's number: a whole number from 1 to MostJobs.
std::optional<unsigned> jobCount(std::string_view text) {
    unsigned jobs = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    // from_chars stops at the first character that is no digit, so "4x" gives 4 with end short of
    // the text and is refused. Empty text and a number too large for unsigned set failed; 0 and 17
    // fail the range.
    if (failed != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > MostJobs)
        return std::nullopt;
    return jobs;
}

// DIR without the separators that end it, so that its files' names read
// plainly; the root stays itself.
std::string withoutEndingSeparators(std::string directory) {
    // Where the platform's own separator is a backslash, both it and the slash count. The cast is
    // needed because that constant may be a wide character.
    const auto isSeparator = [](char c) {
        return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
    };
    // "out//" becomes "out" and "/" stays. Empty text passes through unchanged, and main refuses
    // it.
    while (directory.size() > 1 && isSeparator(directory.back()))
        directory.pop_back();
    return directory;
}

// Every output of the run goes to DIR, made when missing.
vesk::Status makeOutputDirectory(const std::string &directory) {
    std::error_code ec;
    const std::filesystem::path path = vesk::toFsPath(directory);
    // Tested first so that an existing file of that name gets a message of its own instead of the
    // system's.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec))
        return vesk::Error{vesk::ErrorKind::BadArgument, directory + ": is not a directory"};
    // Makes missing parents as well. It returns false for a folder that already exists, so success
    // is judged by ec and not by the return value.
    std::filesystem::create_directories(path, ec);
    if (ec)
        return vesk::Error{vesk::ErrorKind::CannotOpen,
                           directory + ": cannot be made: " + ec.message()};
    return {};
}

} // namespace

int main(int argc, char **argv) {
    vesk::removeFilesOnEndingSignals();
    vesk::Console console(stdout, stderr);
    std::vector<std::string> boards;
    // Options may stand before, between or after the boards, since nothing is converted until all
    // arguments are read. When an option with a value is repeated, the last one holds.
    vesk::AddedOutputs added;
    bool json = false;
    unsigned jobs = 1;
    bool optionsEnded = false;
    const std::vector<std::string> arguments = vesk::commandLineArguments(argc, argv);
    // Starts at 0 and takes each item as an option or a board, so the list must come without the
    // program's own name. The index is needed because two options may take the following item as
    // their value.
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view arg = arguments[at];
        // From here on each argument is a board, a second "--" included, so a board whose name
        // begins with a dash can be given.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            // Usage ends in a newline and line adds one, so the last character is dropped. Help is
            // given as soon as it is reached: an error in an earlier argument wins, and later
            // arguments are not looked at.
            console.line(Usage.substr(0, Usage.size() - 1));
            return console.finish(0);
        } else if (!optionsEnded && (arg == "-V" || arg == "--version")) {
            console.line(std::string("vesk-drill ") + VESK_VERSION);
            return console.finish(0);
        } else if (!optionsEnded && arg == "--excellon") {
            added.excellon = true;
        } else if (!optionsEnded && arg == "--report") {
            added.report = true;
        } else if (!optionsEnded && arg == "--map") {
            added.map = true;
        } else if (!optionsEnded && arg.starts_with("--order=")) {
            const std::string_view order = arg.substr(8);
            if (order == "sorted")
                added.order = vesk::DrillOrder::Sorted;
            else if (order == "shortest")
                added.order = vesk::DrillOrder::Shortest;
            else
                return usageError(console, "--order takes sorted or shortest, not '" +
                                               std::string(order) + "'");
        } else if (!optionsEnded && arg == "--fab") {
            added.fab = true;
        } else if (!optionsEnded && arg == "--netlist") {
            added.netlist = true;
        } else if (!optionsEnded && arg.starts_with("--fab-drill=")) {
            const std::string_view split = arg.substr(12);
            if (split == "merged")
                added.fabDrill = vesk::FabDrillSplit::Merged;
            else if (split == "apart")
                added.fabDrill = vesk::FabDrillSplit::PlatedApart;
            else
                return usageError(console, "--fab-drill takes apart or merged, not '" +
                                               std::string(split) + "'");
        } else if (!optionsEnded && (arg.starts_with("--out-dir=") || arg == "--out-dir")) {
            // "--out-dir=x" gives "x" from position 10. Plain "--out-dir" has 9 characters, and
            // substr(10) would throw, so the start is held to the size and gives empty text.
            std::string_view directory = arg.substr(std::min<std::size_t>(10, arg.size()));
            // The separate form takes the next argument whatever it looks like, and ++at keeps it
            // from being read again as an option or a board. As the last argument it leaves the
            // directory empty.
            if (arg == "--out-dir" && at + 1 < arguments.size())
                directory = arguments[++at];
            added.outputDirectory = withoutEndingSeparators(std::string(directory));
            // An empty directory must not get through: planBoards and the test below read it as no
            // --out-dir at all.
            if (added.outputDirectory.empty())
                return usageError(console, "--out-dir takes a directory");
        } else if (!optionsEnded && arg == "--json") {
            json = true;
        } else if (!optionsEnded &&
                   (arg.starts_with("-j") || arg.starts_with("--jobs=") || arg == "--jobs")) {
            // "-j4" and "--jobs=4" both give "4". Plain "--jobs" has 6 characters, so its start is
            // held to 6 for the same reason as with --out-dir.
            std::string_view count =
                arg.substr(arg.starts_with("-j") ? 2 : std::min<std::size_t>(7, arg.size()));
            // With no argument after it, count stays empty, which jobCount refuses.
            if ((arg == "-j" || arg == "--jobs") && at + 1 < arguments.size())
                count = arguments[++at];
            const std::optional<unsigned> parsed = jobCount(count);
            if (!parsed)
                return usageError(console, "-j takes a number of boards from 1 to " +
                                               std::to_string(MostJobs) + ", not '" +
                                               std::string(count) + "'");
            jobs = *parsed;
        } else if (!optionsEnded && arg == "--gerber") {
            added.gerber = true;
        } else if (!optionsEnded && arg == "--open-vias") {
            added.gerberOptions.openVias = true;
        } else if (!optionsEnded && arg.starts_with("--mask-expansion=")) {
            const std::string_view text = arg.substr(17);
            const vesk::Result<vesk::Mil> expansion = vesk::Mil::fromText(text);
            // The Gerber files give sizes to a thousandth of a mil.
            if (!expansion || expansion.value() < vesk::Mil{} ||
                expansion.value() > vesk::Mil::whole(1000) ||
                expansion.value().micromil % 1000 != 0)
                return usageError(console, "--mask-expansion takes a length in mil from 0 to 1000 "
                                           "with at most three decimals, not '" +
                                               std::string(text) + "'");
            added.gerberOptions.maskExpansion = expansion.value();
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            return usageError(console, "unknown option '" + std::string(arg) + "'");
        } else {
            boards.emplace_back(arg);
        }
    }
    if (boards.empty())
        return usageError(console, "no board given");
    if (!added.outputDirectory.empty()) {
        // Made before the plan and the workers, so a folder that cannot be made ends the run with
        // one message instead of one for each board. It gives status 1, not the 2 of a usage
        // error.
        if (const vesk::Status made = makeOutputDirectory(added.outputDirectory); !made) {
            console.error(made.error().message);
            return console.finish(1);
        }
    }

    const std::vector<vesk::PlannedBoard> planned = vesk::planBoards(boards, added.outputDirectory);
    // turns[i] belongs to planned[i]: the workers get just an index, and it must mean the same
    // board in both. The queue keeps a reference to this vector, so it must stay unchanged while
    // the boards run.
    std::vector<std::string> turns;
    for (const vesk::PlannedBoard &board : planned)
        turns.push_back(board.turn);
    // Counts the planned boards, without repeats. Refused boards also pass through console.board,
    // so the count can reach the total.
    if (planned.size() >= ProgressFrom && vesk::standardErrorIsTerminal())
        console.showProgress(planned.size());
    // Set from several threads. It goes only from false to true, so the order in which they set it
    // does not matter.
    std::atomic<bool> anyFailed{false};
    // Runs on the worker threads. They share planned, added and json, which are no longer changed,
    // while outcome belongs to one call and console does its own locking.
    vesk::runBoards(turns, jobs, [&](std::size_t index, vesk::FileTable &files) {
        const vesk::PlannedBoard &board = planned[index];
        vesk::BoardOutcome outcome;
        // What the engine reports by exception is an error like any other.
        try {
            // A refused board never reaches the converter, so the outputs of the earlier board
            // stay as they are.
            if (board.refusal) {
                outcome = vesk::failedOutcome(board.board, *board.refusal);
            } else {
                const auto converted = vesk::guardFailures(files, board.board, [&] {
                    return vesk::convertBoardWithOutputs(files, board.directory, board.name, added);
                });
                outcome = vesk::outcomeOf(board.board, converted, added);
            }
        } catch (const std::exception &failure) {
            // runBoards requires that convert does not throw, so the exception ends here as a
            // failed outcome. The board is put in front because what() need not name it.
            outcome = vesk::failedOutcome(board.board, board.board + ": " + failure.what());
        }
        if (outcome.error)
            anyFailed = true;
        // In JSON a failure goes to standard output too, so a reader finds one object for each
        // planned board. As text, errors and warnings go to standard error. Either way the lines
        // go over in a single call, which keeps them together.
        if (json)
            console.board({{false, vesk::jsonLineOf(outcome)}});
        else
            console.board(vesk::textLines(outcome));
    });
    // Failed boards do not stop the others; they show up here as status 1. finish may still turn a
    // 0 into 1 when standard output could not be written.
    return console.finish(anyFailed ? 1 : 0);
}
