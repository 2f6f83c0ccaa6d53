#include "conversion/drillconversion.h"

#include "platform/system/usablecpus.h"

#include "conversion/bytecopy.h"

#include "base/nativepath.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace vesk {

namespace {

constexpr std::string_view Header = "PCB FILE 4";

// A board's text for a message: at most 40 characters, control bytes
// shown as \xNN so that a NUL or an escape sequence never reaches a terminal.
std::string quoted(std::string_view text) {
    constexpr std::size_t Shown = 40;
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text.substr(0, Shown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 15];
        } else {
            out += c;
        }
    }
    if (text.size() > Shown)
        out += "...";
    out += '"';
    return out;
}

std::string at(const std::string &path, std::size_t line) {
    return path + ":" + std::to_string(line) + ": ";
}

// A number's plain form; most numbers in a board already stand in it.
std::string_view plainNumber(const ItemView &item, std::string &scratch) {
    const std::string_view number = item.text;
    if (item.plain)
        return number;
    scratch.resize(number.size() + 1);
    scratch.resize(normalizeNumber(number, scratch.data()));
    return scratch;
}

bool matches(const ItemView &item, std::string_view text, std::string &scratch) {
    switch (item.kind) {
    case ItemKind::Text:
        return item.text == text;
    case ItemKind::Number:
        return plainNumber(item, scratch) == text;
    case ItemKind::Empty:
        break;
    }
    return text.empty();
}

std::string describe(const ItemView &item) {
    switch (item.kind) {
    case ItemKind::Empty:
        return "an empty item";
    case ItemKind::Text:
        return "the text " + quoted(item.text);
    case ItemKind::Number:
        break;
    }
    return "the number " + std::string(item.text);
}

// One coordinate field of a record, kept in its plain form while the rest of
// the record is read.
class Coordinate {
public:
    bool isNumber = false;
    std::size_t line = 0;
    std::string found; // what stood there instead of a number

    void take(const ItemView &item, std::string &scratch) {
        line = item.line;
        isNumber = item.kind == ItemKind::Number;
        if (!isNumber) {
            found = describe(item);
            return;
        }
        const std::string_view number = plainNumber(item, scratch);
        m_size = number.size();
        if (m_size <= sizeof m_short) {
            copyBytes(m_short, number);
        } else {
            m_long.assign(number);
        }
    }
    std::string_view plain() const {
        return m_size <= sizeof m_short ? std::string_view(m_short, m_size) : m_long;
    }

private:
    char m_short[32];
    std::size_t m_size = 0;
    std::string m_long;
};

// The written form of a plain number: its sign position, its digits, a blank.
inline char *writtenNumber(char *out, std::string_view plain) {
    if (plain.front() != '-')
        *out++ = ' ';
    out = copyBytes(out, plain);
    *out++ = ' ';
    return out;
}

// Equality with a keyword, compared in place rather than through a call.
template <std::size_t N> bool isText(std::string_view text, const char (&keyword)[N]) {
    return text.size() == N - 1 && std::memcmp(text.data(), keyword, N - 1) == 0;
}

bool endsWithExtension(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size())
        return false;
    const auto tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

} // namespace

DrillPaths DeriveDrillPaths(std::string_view directory, std::string_view fileName) {
    DrillPaths paths;
    paths.PcbPath.reserve(directory.size() + fileName.size() + 1);
    paths.PcbPath.append(directory);
    paths.PcbPath += static_cast<char>(std::filesystem::path::preferred_separator);
    paths.PcbPath.append(fileName);
    const std::string_view stem =
        std::string_view(paths.PcbPath)
            .substr(0, paths.PcbPath.size() - std::min<std::size_t>(3, paths.PcbPath.size()));
    paths.TxtPath = std::string(stem) + "txt";
    const std::string_view txtStem =
        std::string_view(paths.TxtPath).substr(0, paths.TxtPath.size() - 3);
    paths.SrtPath = std::string(txtStem) + "srt";
    paths.FinPath = std::string(txtStem) + "fin";
    return paths;
}

Status checkBoardFileName(std::string_view directory, std::string_view fileName) {
    const std::string where = std::string(directory);
    if (fileName.empty())
        return Error{ErrorKind::BadArgument, where + ": no board file is selected"};
    const std::string path = DeriveDrillPaths(directory, fileName).PcbPath;
    if (fileName.size() < 5 || fileName[fileName.size() - 4] != '.')
        return Error{ErrorKind::BadArgument,
                     path + ": a board file's name must end in a three-letter extension such as "
                            ".pcb, so that its drill files can be named beside it"};
    for (const std::string_view derived : {".txt", ".srt", ".fin"}) {
        if (endsWithExtension(fileName, derived))
            return Error{ErrorKind::BadArgument,
                         path + ": has the extension of a derived file; converting it would "
                                "overwrite the board itself"};
    }
    return {};
}

namespace {

// Point lines gathered in memory, for a part of the board scanned on its own.
class MemorySink final : public BufferedOutput {
public:
    MemorySink() : BufferedOutput(0) {}
    MemorySink(MemorySink &&) = default;
    std::string_view bytes() const { return {m_buffer.data(), m_used}; }
    // Room enough for about n bytes, so that the buffer need not be copied
    // as it grows.
    void reserve(std::size_t n) { m_buffer.grow(n, m_used); }

private:
    void flush() override {} // everything stays in memory
};

// How a scan of the records ended, with line numbers counted from the start
// of what the scan read.
struct ScanOutcome {
    enum class End { AtEndRecord, AtFileEnd, InsideRecord, NotANumber, TooManyPoints };
    End end = End::AtFileEnd;
    std::size_t count = 0;
    std::size_t lines = 0;      // line ends passed
    std::size_t errorLine = 0;  // where the scan stopped, for the errors
    std::size_t recordLine = 0; // where the record it stopped in begins
    const char *record = "";
    const char *coordinate = ""; // for NotANumber: "x" or "y", and what stood there
    std::string found;
    bool ctrlZ = false;
};

// Scans records from where board stands: writes one point line per drilled
// pad and via to sink and adds its sorted entry to list.
ScanOutcome scanRecords(ItemReader &board, MemorySink &points, SortedList &list) {
    ScanOutcome outcome;
    std::string scratch;
    Coordinate x;
    Coordinate y;
    const auto emit = [&]() -> bool {
        // The point line is x and y in their written forms. Its sorted entry
        // is the same without the blank for x's sign; a negative x keeps its
        // minus.
        const std::string_view xPlain = x.plain();
        const std::string_view yPlain = y.plain();
        char *const start = points.room(xPlain.size() + yPlain.size() + 6);
        char *end = writtenNumber(writtenNumber(start, xPlain), yPlain);
        const std::size_t entryStart = xPlain.front() == '-' ? 0 : 1;
        if (!list.add(std::string_view(start + entryStart,
                                       static_cast<std::size_t>(end - start) - entryStart)))
            return false;
        *end++ = '\r';
        *end++ = '\n';
        points.wrote(end);
        ++outcome.count;
        return true;
    };
    const auto finish = [&](ScanOutcome::End end) {
        outcome.end = end;
        outcome.lines = board.line() - 1;
        outcome.ctrlZ = board.endedByCtrlZ();
        if (outcome.errorLine == 0)
            outcome.errorLine = board.line();
        return outcome;
    };

    // Outside a record only keywords count, and every keyword begins with
    // one of these letters: lines without any are passed over unread.
    static const ItemReader::ByteSet keywordStarts = ItemReader::lineSkipSet("CEF");
    ItemView item;
    ItemView value;
    for (;;) {
        board.skipLinesWithout(keywordStarts);
        if (!board.nextItem(item))
            return finish(ScanOutcome::End::AtFileEnd);
        if (item.kind != ItemKind::Text || item.text.size() > 6)
            continue;
        const std::string_view keyword = item.text;
        if (isText(keyword, "ENDPCB"))
            return finish(ScanOutcome::End::AtEndRecord);
        const bool pad = isText(keyword, "CP") || isText(keyword, "FP");
        const bool via = isText(keyword, "CV") || isText(keyword, "FV");
        if (!pad && !via)
            continue;
        outcome.record =
            pad ? (keyword[0] == 'C' ? "CP" : "FP") : (keyword[0] == 'C' ? "CV" : "FV");
        outcome.recordLine = item.line;
        // x and y, then (for a pad) five fields passed over and the layer.
        if (!board.nextItem(value))
            return finish(ScanOutcome::End::InsideRecord);
        x.take(value, scratch);
        if (!board.nextItem(value))
            return finish(ScanOutcome::End::InsideRecord);
        y.take(value, scratch);
        bool drilled = via;
        if (pad) {
            if (!board.skipItems(5) || !board.nextItem(value))
                return finish(ScanOutcome::End::InsideRecord);
            drilled =
                value.plain ? value.text == std::string_view("13") : matches(value, "13", scratch);
        }
        if (!drilled)
            continue;
        if (!x.isNumber || !y.isNumber) {
            const Coordinate &bad = x.isNumber ? y : x;
            outcome.errorLine = bad.line;
            outcome.coordinate = x.isNumber ? "y" : "x";
            outcome.found = bad.found;
            return finish(ScanOutcome::End::NotANumber);
        }
        if (!emit())
            return finish(ScanOutcome::End::TooManyPoints);
    }
}

// Threads at most for one conversion; more gained nothing measurable.
constexpr unsigned MaxThreads = 12;
// Boards this large are scanned in parts at once, one thread a part.
constexpr std::uint64_t ParallelFrom = std::uint64_t(8) << 20;
constexpr std::uint64_t PartSize = std::uint64_t(4) << 20;
// So many points are written out in pieces at once.
constexpr std::size_t ParallelWriteFrom = 200000;

// Where to cut the board into parts: each cut is the start of a line.
std::vector<std::uint64_t> partStarts(const std::string &path, std::uint64_t size) {
    std::vector<std::uint64_t> starts{0};
    const unsigned threads = std::max(1u, std::min(MaxThreads, usableCpuCount()));
    const std::uint64_t parts = std::min<std::uint64_t>(threads, size / PartSize);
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
        // Cut before a line that holds only a pad or via keyword: in any
        // board as boards are written, no record is open there.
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

struct alignas(64) Part { // a cache line apart: each is filled by a thread of its own
    MemorySink points;
    SortedList list;
    ScanOutcome outcome;
    bool opened = false;
};

// Scans every part at once, each from the start of its line as if no record
// were open there; the first part after the header, which the caller has
// checked. A part's result holds only where the part before it really ended
// outside a record, which the caller checks.
void scanParts(const std::string &path, const std::vector<std::uint64_t> &starts,
               std::uint64_t size, std::vector<Part> &parts) {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : size;
        threads.emplace_back([&path, &part = parts[i], begin = starts[i], end] {
            auto reader = ItemReader::openRange(path, begin, end);
            if (!reader)
                return;
            if (begin == 0) {
                ItemView header;
                (void)reader.value()->nextItem(header);
            }
            part.opened = true;
            // A point line and its entry take about a quarter of the board.
            const auto bytes = static_cast<std::size_t>(end - begin);
            part.points.reserve(bytes / 4);
            part.list.reserve(bytes / 48);
            part.outcome = scanRecords(*reader.value(), part.points, part.list);
            if (part.list.count() > 0)
                (void)part.list.entry(0); // sorts it here, on this thread
        });
    }
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

Result<std::size_t> ExtractDrillPoints(FileTable &files, const DrillPaths &paths,
                                       SortedList &list) {
    list.clear();
    const auto boardNumber = files.FreeFileNumber();
    if (!boardNumber)
        return boardNumber.error();
    if (Status opened = files.OpenForInput(boardNumber.value(), paths.PcbPath); !opened)
        return opened.error();
    const auto pointNumber = files.FreeFileNumber();
    if (!pointNumber) {
        files.AbandonFile(boardNumber.value());
        return pointNumber.error();
    }
    if (Status opened = files.OpenForOutput(pointNumber.value(), paths.TxtPath); !opened) {
        files.AbandonFile(boardNumber.value());
        return opened.error();
    }
    ItemReader &board = *files.reader(boardNumber.value());
    ItemWriter &points = *files.writer(pointNumber.value());
    const auto fail = [&](std::string message) -> Error {
        files.AbandonFile(pointNumber.value());
        files.AbandonFile(boardNumber.value());
        list.clear();
        return Error{ErrorKind::BadBoard, std::move(message)};
    };

    ItemView header;
    if (!board.nextItem(header))
        return fail(paths.PcbPath + ": the file is empty; it is not a \"PCB FILE 4\" board");
    std::string scratch;
    if (!matches(header, Header, scratch))
        return fail(at(paths.PcbPath, header.line) + "not a \"PCB FILE 4\" board: it begins with " +
                    describe(header));

    // A large board is cut into parts at line starts, and the parts are
    // scanned at once. Should a record run across a cut (or a part fail to
    // open), the board is scanned again in one piece.
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(toFsPath(paths.PcbPath), ec);
    std::vector<std::uint64_t> starts{0};
    if (!ec && size >= ParallelFrom)
        starts = partStarts(paths.PcbPath, size);
    ScanOutcome outcome;
    std::size_t lineBase = 0;
    std::size_t count = 0;
    bool inParts = starts.size() > 1;
    std::vector<Part> parts;
    std::size_t lastPart = 0;
    if (inParts) {
        parts.resize(starts.size());
        scanParts(paths.PcbPath, starts, size, parts);
        for (lastPart = 0; lastPart < parts.size(); ++lastPart) {
            const ScanOutcome &o = parts[lastPart].outcome;
            const bool last = lastPart + 1 == parts.size();
            if (!parts[lastPart].opened ||
                (o.end == ScanOutcome::End::InsideRecord && !o.ctrlZ && !last)) {
                inParts = false;
                break;
            }
            if (o.end != ScanOutcome::End::AtFileEnd || o.ctrlZ || last)
                break;
        }
    }
    if (inParts) {
        for (std::size_t i = 0; i <= lastPart; ++i) {
            Part &part = parts[i];
            points.writeRaw(part.points.bytes());
            count += part.outcome.count;
            list.adopt(std::move(part.list));
            if (i < lastPart)
                lineBase += part.outcome.lines;
        }
        outcome = std::move(parts[lastPart].outcome);
    } else {
        list.clear();
        MemorySink lines;
        outcome = scanRecords(board, lines, list);
        points.writeRaw(lines.bytes());
        count = outcome.count;
    }

    const auto line = [&](std::size_t local) {
        return std::to_string(lineBase + local);
    };
    switch (outcome.end) {
    case ScanOutcome::End::AtEndRecord:
        files.AbandonFile(boardNumber.value()); // read only: nothing to put in place
        return count;
    case ScanOutcome::End::AtFileEnd:
        return fail(paths.PcbPath + ":" + line(outcome.errorLine) +
                    ": the board ends without \"ENDPCB\"");
    case ScanOutcome::End::InsideRecord:
        return fail(paths.PcbPath + ":" + line(outcome.errorLine) + ": the board ends inside the " +
                    outcome.record + " record that begins on line " + line(outcome.recordLine));
    case ScanOutcome::End::NotANumber:
        return fail(paths.PcbPath + ":" + line(outcome.errorLine) + ": the " + outcome.coordinate +
                    " coordinate of the " + outcome.record + " record of line " +
                    line(outcome.recordLine) + " is " + outcome.found + ", not a number");
    case ScanOutcome::End::TooManyPoints:
        break;
    }
    return fail(paths.PcbPath + ": more drill points than one conversion can hold");
}

Status SortAndFinish(FileTable &files, const DrillPaths &paths, SortedList &list) {
    const auto failWith = [&](Error error) -> Status {
        files.AbandonAllFiles();
        list.clear();
        return error;
    };
    const auto sortedNumber = files.FreeFileNumber();
    if (!sortedNumber)
        return failWith(sortedNumber.error());
    if (Status opened = files.OpenForOutput(sortedNumber.value(), paths.SrtPath); !opened)
        return failWith(opened.error());
    ItemWriter &sorted = *files.writer(sortedNumber.value());
    const auto finalNumber = files.FreeFileNumber();
    if (!finalNumber)
        return failWith(finalNumber.error());
    if (Status opened = files.OpenForOutput(finalNumber.value(), paths.FinPath); !opened)
        return failWith(opened.error());
    ItemWriter &drill = *files.writer(finalNumber.value());

    // Every entry is x, a blank, then y's sign position, digits and a blank.
    // The sorted file holds the entries as lines; the final file gives each
    // coordinate a line of its own in the same written form.
    const auto writeEntry = [](std::string_view entry, auto &sortedOut, auto &finalOut) {
        char *line = copyBytes(sortedOut.room(entry.size() + 2), entry);
        *line++ = '\r';
        *line++ = '\n';
        sortedOut.wrote(line);

        std::size_t gap = 0;
        while (entry[gap] != ' ')
            ++gap;
        char *lines = finalOut.room(entry.size() + 5);
        if (entry.front() != '-')
            *lines++ = ' ';
        lines = copyBytes(lines, entry.substr(0, gap + 1));
        *lines++ = '\r';
        *lines++ = '\n';
        lines = copyBytes(lines, entry.substr(gap + 1));
        *lines++ = '\r';
        *lines++ = '\n';
        finalOut.wrote(lines);
    };
    if (list.count() >= ParallelWriteFrom) {
        // Many points: each piece of the order is written straight to its
        // place in the files, on a thread of its own. A first round measures
        // the pieces, so that every place is known before writing begins.
        const std::size_t threads = std::max(1u, std::min(MaxThreads, usableCpuCount()));
        // A cache line each, so the threads' counting does not collide.
        struct alignas(64) PieceSize {
            std::uint64_t sorted = 0;
            std::uint64_t final = 0;
        };
        std::vector<PieceSize> sizes(threads);
        std::vector<std::unique_ptr<ItemWriter::RegionWriter>> sortedRegions(threads);
        std::vector<std::unique_ptr<ItemWriter::RegionWriter>> finalRegions(threads);
        Status opening;
        const auto measure = [&](std::size_t piece, std::string_view entry) {
            sizes[piece].sorted += entry.size() + 2;
            sizes[piece].final += entry.size() + 4 + (entry.front() != '-' ? 1 : 0);
        };
        const auto ready = [&](std::size_t pieces) {
            for (std::size_t piece = 0; piece < pieces && opening.ok(); ++piece) {
                auto sortedRegion = sorted.openRegion(sorted.skipRegion(sizes[piece].sorted));
                auto finalRegion = drill.openRegion(drill.skipRegion(sizes[piece].final));
                if (!sortedRegion)
                    opening = sortedRegion.error();
                else if (!finalRegion)
                    opening = finalRegion.error();
                else {
                    sortedRegions[piece] = std::move(sortedRegion).value();
                    finalRegions[piece] = std::move(finalRegion).value();
                }
            }
            return opening.ok();
        };
        const std::size_t pieces = list.forEachInOrderInPieces(
            threads, measure, ready, [&](std::size_t piece, std::string_view entry) {
                writeEntry(entry, *sortedRegions[piece], *finalRegions[piece]);
            });
        if (!opening)
            return failWith(opening.error());
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            for (auto *region : {sortedRegions[piece].get(), finalRegions[piece].get()}) {
                if (Status finished = region->finish(); !finished)
                    return failWith(finished.error());
            }
        }
    } else {
        list.forEachInOrder([&](std::string_view entry) { writeEntry(entry, sorted, drill); });
    }
    list.clear();
    // Only now do the point, sorted and final files take their places, so a
    // failure anywhere above leaves all three as they were. All three are
    // finished first; the renames, which the file system may make wait for
    // the data, then run at once.
    std::vector<ItemWriter *> outputs;
    for (int number = 1; number <= FileTable::MaxFiles; ++number) {
        if (ItemWriter *output = files.writer(number)) {
            if (Status finished = output->finishWriting(); !finished)
                return failWith(finished.error());
            outputs.push_back(output);
        }
    }
    std::vector<Status> placed(outputs.size());
    {
        std::vector<std::thread> renames;
        for (std::size_t i = 0; i < outputs.size(); ++i)
            renames.emplace_back([&, i] { placed[i] = outputs[i]->commit(); });
        for (std::thread &rename : renames)
            rename.join();
    }
    for (const Status &status : placed) {
        if (!status)
            return failWith(status.error());
    }
    if (Status closed = files.CloseAllFiles(); !closed)
        return failWith(closed.error());
    return {};
}

Result<DrillConversion> ConvertBoard(FileTable &files, std::string_view directory,
                                     std::string_view fileName) {
    if (Status name = checkBoardFileName(directory, fileName); !name)
        return name.error();
    DrillConversion conversion;
    conversion.paths = DeriveDrillPaths(directory, fileName);
    SortedList list;
    auto extracted = ExtractDrillPoints(files, conversion.paths, list);
    if (!extracted)
        return extracted.error();
    conversion.pointCount = extracted.value();
    if (Status finished = SortAndFinish(files, conversion.paths, list); !finished)
        return finished.error();
    return conversion;
}

} // namespace vesk
