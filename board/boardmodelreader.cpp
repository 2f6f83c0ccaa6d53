#include "board/boardmodel.h"
#include "board/partreader.h"

#include "base/nativepath.h"
#include "drillfiles/recordscan.h"
#include "files/threadcount.h"
#include "files/workerthreads.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

namespace vesk {

namespace {

// Boards this large are read in parts at once, one thread a part.
constexpr std::uint64_t PartsFrom = std::uint64_t(8) << 20;
constexpr std::uint64_t PartSize = std::uint64_t(4) << 20;
// Parts a thread, at most: the threads take them one after another, so that
// a thread the system lets wait holds up no more than a small part.
constexpr std::uint64_t PartsPerThread = 4;

// Where to cut the board: before a line that holds only a pad or via
// keyword, where in any board as boards are written no record is open (the
// conversion cuts its scan at the same kind of line).
std::vector<std::uint64_t> partStarts(const std::string &path, std::uint64_t size) {
    std::vector<std::uint64_t> starts{0};
    const std::uint64_t parts =
        std::min<std::uint64_t>(conversionThreadCount() * PartsPerThread, size / PartSize);
    if (parts < 2)
        return starts;
    std::ifstream in(toFsPath(path), std::ios::binary);
    std::string probe(64 * 1024, '\0');
    for (std::uint64_t i = 1; i < parts; ++i) {
        const std::uint64_t at = size * i / parts;
        if (!in.seekg(static_cast<std::streamoff>(at)))
            break;
        in.read(probe.data(), static_cast<std::streamsize>(probe.size()));
        const std::string_view got(probe.data(), static_cast<std::size_t>(in.gcount()));
        in.clear();
        std::size_t line = got.find_first_of("\r\n");
        while (line != std::string_view::npos && line + 1 < got.size()) {
            line += (got[line] == '\r' && got[line + 1] == '\n') ? 2 : 1;
            const std::size_t end = got.find_first_of("\r\n", line);
            if (end == std::string_view::npos || end + 1 >= got.size())
                break;
            const std::string_view text = got.substr(line, end - line);
            if (text == "CP" || text == "FP" || text == "CV" || text == "FV") {
                if (at + line > starts.back())
                    starts.push_back(at + line);
                break;
            }
            line = end;
        }
    }
    return starts;
}

// Room for the records a part of so many bytes holds on boards as they are
// written; only what is used is ever touched, and a board of other records
// only grows its lists.
void reserveFor(BoardPart &part, std::uint64_t bytes) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX / 2));
    part.pads.reserve(n / 6);
    part.tracks.reserve(n / 3);
    part.components.reserve(n / 5);
    part.arcs.reserve(n / 400);
    part.vias.reserve(n / 400);
    part.strings.reserve(n / 1000);
    part.arena.reserve(n / 200);
}

struct ReadPart {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    BoardPart part;
    PartOutcome outcome;
    bool read = false;
};

void readOnePart(const std::string &path, ReadPart &slice, std::atomic<bool> &abandon,
                 ModelContent content) {
    try {
        auto reader = ItemReader::openRange(path, slice.begin, slice.end);
        if (!reader)
            return;
        if (slice.begin == 0) {
            ItemView header; // checked by the caller
            (void)reader.value()->nextItem(header);
        }
        reader.value()->setQuoteAlarm(&abandon);
        reserveFor(slice.part, slice.end - slice.begin);
        slice.outcome = readPart(*reader.value(), slice.part, slice.begin != 0, &abandon, content);
        slice.read = true;
    } catch (const std::exception &) {
        slice.read = false; // the board is read again in one piece
    }
}

// How many parts, from the first, make up the reading of one pass; 0 when
// they cannot stand for it.
std::size_t partsToJoin(const std::vector<ReadPart> &parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const ScanOutcome &o = parts[i].outcome.scan;
        if (!parts[i].read)
            return 0;
        if (o.end == ScanOutcome::End::AtEndRecord)
            return i + 1;
        // Anything but a clean end of its bytes, outside every record and
        // quote, would read the next part's start otherwise than one pass.
        if (o.end != ScanOutcome::End::AtFileEnd || o.ctrlZ || o.inQuote)
            return 0;
    }
    return 0;
}

class Joiner {
public:
    void add(BoardPart &part, PartOutcome &outcome) {
        part.lineBase = m_lines;
        part.starts = m_counts;
        // The component open at the cut, if one was: settled by the part's
        // first COMP or ENDCOMP.
        if (outcome.firstEvent != PartOutcome::Event::None) {
            const std::size_t eventLine = m_lines + outcome.firstEventLine;
            if (m_open != nullptr) {
                closeOpen(global(part, outcome.firstEventCounts),
                          outcome.firstEvent == PartOutcome::Event::End ? eventLine : 0);
            } else if (outcome.firstEvent == PartOutcome::Event::End) {
                m_late.push_back({BoardFindingKind::EndWithoutComponent,
                                  RecordKind::ComponentEnd,
                                  false,
                                  0,
                                  eventLine,
                                  0,
                                  {}});
            }
        }
        for (BoardFinding &finding : part.findings)
            finding.line += m_lines;
        join(m_extent, outcome.extent);
        m_counts = global(part, counts(part));
        if (outcome.endsInComponent) {
            m_open = &part;
            m_openLine = part.lineBase + outcome.openComponentLine;
        }
        m_lines += outcome.lines;
    }
    // After the part that holds "ENDPCB": the findings that only the joining
    // tells go where their lines put them.
    void finish(std::vector<BoardPart> &parts) {
        if (m_open != nullptr)
            closeOpen(m_counts, 0);
        const auto byLine = [](const BoardFinding &a, const BoardFinding &b) {
            return a.line < b.line;
        };
        for (BoardFinding &finding : m_late) {
            std::size_t part = parts.size() - 1;
            while (part > 0 && parts[part].lineBase >= finding.line)
                --part;
            std::vector<BoardFinding> &list = parts[part].findings;
            list.insert(std::upper_bound(list.begin(), list.end(), finding, byLine),
                        std::move(finding));
        }
    }
    BoardExtent extent() const { return m_extent; }
    std::size_t lineBase() const { return m_lines; }

private:
    static RecordCounts global(const BoardPart &part, const RecordCounts &local) {
        RecordCounts out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = part.starts[i] + local[i];
        return out;
    }
    static RecordCounts counts(const BoardPart &part) {
        return {static_cast<std::uint32_t>(part.pads.size()),
                static_cast<std::uint32_t>(part.vias.size()),
                static_cast<std::uint32_t>(part.tracks.size()),
                static_cast<std::uint32_t>(part.arcs.size()),
                static_cast<std::uint32_t>(part.strings.size())};
    }
    void closeOpen(const RecordCounts &at, std::size_t endLine) {
        m_open->tailOpen = true;
        m_open->tailEnd = at;
        m_open->tailEndLine = endLine;
        if (endLine == 0)
            m_late.push_back({BoardFindingKind::ComponentNotClosed,
                              RecordKind::Component,
                              false,
                              0,
                              m_openLine,
                              0,
                              {}});
        m_open = nullptr;
    }
    static void join(BoardExtent &into, const BoardExtent &part) {
        if (part.empty)
            return;
        if (into.empty) {
            into = part;
            return;
        }
        into.minX = std::min(into.minX, part.minX);
        into.minY = std::min(into.minY, part.minY);
        into.maxX = std::max(into.maxX, part.maxX);
        into.maxY = std::max(into.maxY, part.maxY);
    }

    std::size_t m_lines = 0;
    RecordCounts m_counts{};
    BoardPart *m_open = nullptr; // whose last component is open at its end
    std::size_t m_openLine = 0;
    std::vector<BoardFinding> m_late;
    BoardExtent m_extent;
};

BoardModel joined(std::vector<BoardPart> parts, std::vector<PartOutcome> &outcomes,
                  std::string_view boardPath) {
    Joiner joiner;
    std::size_t endLine = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        endLine = joiner.lineBase() + outcomes[i].endLine;
        joiner.add(parts[i], outcomes[i]);
    }
    joiner.finish(parts);
    return BoardModel(std::move(parts), joiner.extent(), std::string(boardPath), endLine);
}

// The board in parts at once, when it is large and the parts can stand for
// one reading; else nothing.
std::optional<BoardModel> readInParts(const std::string &path, std::string_view boardPath,
                                      ModelContent content) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(toFsPath(path), ec);
    if (ec || size < PartsFrom)
        return std::nullopt;
    const std::vector<std::uint64_t> starts = partStarts(path, size);
    if (starts.size() < 2)
        return std::nullopt;
    std::vector<ReadPart> slices(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        slices[i].begin = starts[i];
        slices[i].end = i + 1 < starts.size() ? starts[i + 1] : size;
    }
    std::atomic<bool> abandon = false;
    try {
        std::atomic<std::size_t> next = 0;
        const std::size_t threads = std::min<std::size_t>(conversionThreadCount(), slices.size());
        runOnThreads(threads, [&](std::size_t) {
            for (std::size_t i = next++; i < slices.size(); i = next++)
                readOnePart(path, slices[i], abandon, content);
        });
    } catch (const std::exception &) {
        return std::nullopt;
    }
    const std::size_t used = abandon ? 0 : partsToJoin(slices);
    if (used == 0)
        return std::nullopt;
    std::vector<BoardPart> parts;
    std::vector<PartOutcome> outcomes;
    parts.reserve(used);
    outcomes.reserve(used);
    for (std::size_t i = 0; i < used; ++i) {
        parts.push_back(std::move(slices[i].part));
        outcomes.push_back(std::move(slices[i].outcome));
    }
    slices.clear();
    return joined(std::move(parts), outcomes, boardPath);
}

} // namespace

Result<BoardModel> readBoardModel(ItemReader &reader, std::string_view boardPath,
                                  PartReading reading, ModelContent content) {
    if (Status header = checkHeader(reader); !header)
        return header.error();
    const std::string path(boardPath);
    try {
        if (reading == PartReading::AtOnce) {
            if (std::optional<BoardModel> model = readInParts(reader.path(), boardPath, content))
                return std::move(*model);
        }
        std::vector<BoardPart> parts(1);
        std::error_code ec;
        if (const std::uint64_t size = std::filesystem::file_size(toFsPath(reader.path()), ec); !ec)
            reserveFor(parts[0], size);
        std::vector<PartOutcome> outcomes;
        outcomes.push_back(readPart(reader, parts[0], false, nullptr, content));
        if (outcomes[0].scan.end != ScanOutcome::End::AtEndRecord)
            return scanError(outcomes[0].scan, path);
        return joined(std::move(parts), outcomes, boardPath);
    } catch (const std::bad_alloc &) {
        return Error{ErrorKind::BadBoard, path + ": there is not enough memory to read the board"};
    }
}

Result<BoardModel> readBoardModel(const std::string &boardPath, ModelContent content) {
    auto opened = ItemReader::open(boardPath);
    if (!opened)
        return opened.error();
    return readBoardModel(*opened.value(), boardPath, PartReading::AtOnce, content);
}

} // namespace vesk
