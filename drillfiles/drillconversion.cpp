#include "drillfiles/drillconversion.h"

#include "drillfiles/partscan.h"
#include "drillfiles/recordscan.h"
#include "files/failureguard.h"

#include "base/nativepath.h"
#include "system/filesync.h"

#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace vesk {

namespace {

// Old point files this large, and the files beside them, are forgotten.
constexpr std::uintmax_t ForgottenFrom = std::uintmax_t(1) << 20;

// The board's entry in the file table, for as long as it is read. It is only
// read, so closing it puts nothing in place.
class OpenBoard {
public:
    static Result<int> open(FileTable &files, const std::string &path) {
        const auto number = files.FreeFileNumber();
        if (!number)
            return number.error();
        if (Status opened = files.OpenForInput(number.value(), path); !opened)
            return opened.error();
        return number.value();
    }
    OpenBoard(FileTable &files, int number) : m_files(files), m_number(number) {}
    ~OpenBoard() { m_files.AbandonFile(m_number); }
    OpenBoard(const OpenBoard &) = delete;
    OpenBoard &operator=(const OpenBoard &) = delete;
    ItemReader &reader() { return *m_files.reader(m_number); }

private:
    FileTable &m_files;
    int m_number;
};

Result<std::size_t> extract(FileTable &files, const DrillPaths &paths, SortedList &list,
                            DrillOutputs &outputs) {
    const auto number = OpenBoard::open(files, paths.PcbPath);
    if (!number)
        return number.error();
    OpenBoard board(files, number.value());
    // Large files that this conversion replaces give back the memory that
    // holds their content while the board is read, rather than when they
    // are replaced, at the end; the new files' content can then take it.
    std::jthread forgetting;
    std::error_code ec;
    const std::uintmax_t oldSize = std::filesystem::file_size(toFsPath(paths.TxtPath), ec);
    if (!ec && oldSize >= ForgottenFrom) {
        try {
            forgetting = std::jthread([&paths] {
                for (const std::string *path : {&paths.TxtPath, &paths.SrtPath, &paths.FinPath})
                    forgetCachedContent(toFsPath(*path));
            });
        } catch (const std::system_error &) {
        }
    }
    outputs.protectBoard(fromFsPath(toFsPath(paths.PcbPath).filename()));
    if (Status opened = outputs.openPointFile(paths.TxtPath); !opened)
        return opened.error();
    if (Status header = checkHeader(board.reader()); !header)
        return header.error();
    const ScanOutcome outcome = scanBoard(board.reader(), outputs.points(), list);
    if (outcome.end != ScanOutcome::End::AtEndRecord)
        return scanError(outcome, paths.PcbPath);
    return outcome.count;
}

} // namespace

Result<std::size_t> extractDrillPoints(FileTable &files, const DrillPaths &paths, SortedList &list,
                                       DrillOutputs &outputs) {
    list.clear();
    Result<std::size_t> extracted = Error{ErrorKind::BadBoard, {}};
    try {
        extracted = extract(files, paths, list, outputs);
    } catch (const std::bad_alloc &) {
        extracted = Error{ErrorKind::BadBoard,
                          paths.PcbPath + ": there is not enough memory to read the board"};
    }
    if (!extracted) {
        outputs.abandon();
        list.clear();
    }
    return extracted;
}

Status sortAndFinish(DrillOutputs &outputs, const DrillPaths &paths, SortedList &list) {
    Status done = outputs.openSortedAndFinal(paths.SrtPath, paths.FinPath);
    if (done)
        done = outputs.writeSortedEntries(list);
    if (!done) {
        list.clear();
        outputs.abandon();
        return done;
    }
    // The list's memory is given back while the commit waits for the disk.
    std::jthread clearing;
    try {
        clearing = std::jthread([&list] { list.clear(); });
    } catch (const std::system_error &) {
        list.clear();
    }
    return outputs.commit(); // all of the set in place, or none that was not
}

Result<DrillConversion> convertBoard(FileTable &files, std::string_view directory,
                                     std::string_view fileName) {
    if (Status name = checkBoardFileName(directory, fileName); !name)
        return name.error();
    DrillConversion conversion;
    conversion.paths = deriveDrillPaths(directory, fileName);
    return guardFailures(files, conversion.paths.PcbPath, [&]() -> Result<DrillConversion> {
        SortedList list;
        DrillOutputs outputs(files);
        auto extracted = extractDrillPoints(files, conversion.paths, list, outputs);
        if (!extracted)
            return extracted.error();
        conversion.pointCount = extracted.value();
        conversion.warnings = outputs.warnings();
        if (Status finished = sortAndFinish(outputs, conversion.paths, list); !finished)
            return finished.error();
        return conversion;
    });
}

} // namespace vesk
