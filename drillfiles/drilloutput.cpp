/*
 * Opens a conversion's output files as one set, fills the sorted and final ones from the sorted
 * list, and puts all of them in place or drops them together. Adding the first output claims the
 * set; entries are written next, and commit() or abandon() ends it. A small list goes through one
 * EntryWriter into the two ItemWriters. A large one is measured in pieces first, after which each
 * piece gets a pair of RegionWriters over the same two temporary files. An EntryWriter must be
 * settled before its outputs are finished, since they learn only then how far it has written.
 */
#include "drillfiles/drilloutput.h"

#include "drillfiles/writtenform.h"
#include "files/threadcount.h"

#include "base/nativepath.h"
#include "system/filesync.h"

#include <cerrno>
#include <fstream>
#include <memory>
#include <utility>

namespace vesk {

namespace {

// So many points are written out in pieces at once.
constexpr std::size_t InPiecesFrom = 200000;

// Fills one gap of a writer's temporary file, on a thread of its own.
class RegionWriter final : public BufferedOutput {
public:
    static Result<std::unique_ptr<RegionWriter>> open(const ItemWriter &output,
                                                      std::uint64_t offset) {
        std::ofstream stream;
        // This has to come before open(), as libstdc++ ignores it on an open file. BufferedOutput
        // already gathers the bytes, so a second buffer would only copy them again.
        stream.rdbuf()->pubsetbuf(nullptr, 0);
        errno = 0;
        // Opening for reading as well keeps what the file holds; with out alone the open would
        // truncate it and lose the other regions' bytes.
        stream.open(output.temporaryPath(), std::ios::binary | std::ios::in | std::ios::out);
        if (!stream || !stream.seekp(static_cast<std::streamoff>(offset)))
            return Error{ErrorKind::WriteFailed,
                         output.path() + ": cannot be written: " + lastSystemReason()};
        return std::make_unique<RegionWriter>(output.path(), output.temporaryPath(),
                                              std::move(stream));
    }
    RegionWriter(std::string path, std::filesystem::path temporary, std::ofstream stream)
        : BufferedOutput(std::size_t(1) << 18), m_path(std::move(path)),
          m_temporary(std::move(temporary)), m_stream(std::move(stream)) {}
    ~RegionWriter() = default;

    // Everything written is in the file, or the reason why not.
    Status finish() {
        // The order matters: buffered bytes go to the stream first, then the disk is started on
        // what is still unsent, and the close comes last because it can fail too. A failure of an
        // earlier flush() also surfaces here.
        flush();
        if (m_unsent > 0 && !m_failed)
            startWritingToDisk(m_temporary);
        if (!m_failed) {
            errno = 0;
            m_stream.close();
            if (m_stream.fail()) {
                m_failed = true;
                m_reason = lastSystemReason();
            }
        }
        if (m_failed)
            return Error{ErrorKind::WriteFailed, m_path + ": cannot be written: " + m_reason};
        return {};
    }

private:
    void flush() override {
        // Once a write has failed no other is tried, so m_reason keeps the first cause.
        if (m_used > 0 && !m_failed) {
            errno = 0;
            m_stream.write(m_buffer.data(), static_cast<std::streamsize>(m_used));
            if (!m_stream) {
                m_failed = true;
                m_reason = lastSystemReason(); // before anything else can change errno
            }
            // The disk takes the file a few megabytes at a time while the rest
            // is written, rather than all of it at the flush before the rename.
            m_unsent += m_used;
            if (m_unsent >= SentEvery && !m_failed) {
                startWritingToDisk(m_temporary);
                m_unsent = 0;
            }
        }
        // Emptied even after a failure, so that the thread can go on filling the buffer; those
        // bytes are dropped and finish() returns the error.
        m_used = 0;
    }

    static constexpr std::size_t SentEvery = std::size_t(4) << 20;
    std::string m_path;
    std::filesystem::path m_temporary;
    std::size_t m_unsent = 0;
    std::ofstream m_stream;
    std::string m_reason;
    bool m_failed = false;
};

// Writes entries' lines to the sorted and the final output. Short entries
// go through pointers of its own, into blocks of room asked for at a time,
// not a line at a time; settle() tells the outputs where the lines end.
class EntryWriter {
public:
    EntryWriter(BufferedOutput &sorted, BufferedOutput &final)
        : m_sorted(&sorted), m_final(&final) {}

    void write(ShortEntry entry) {
        // The pointers start out null and are null again after settle(), and null >= null holds,
        // so the first short entry after either takes fresh room.
        if (m_sortedAt >= m_sortedLimit || m_finalAt >= m_finalLimit) [[unlikely]]
            takeRoom();
        m_sortedAt = writeSortedLine(m_sortedAt, entry);
        m_finalAt = writeFinalLines(m_finalAt, entry);
    }
    void write(std::string_view entry) {
        // The short lines written so far must be counted before room is asked for again, or this
        // entry would not follow them. It also drops the block, so the next short entry takes a
        // new one.
        settle();
        m_sorted->wrote(writeSortedLine(m_sorted->room(sortedLineSize(entry)), entry));
        m_final->wrote(writeFinalLines(m_final->room(finalLinesSize(entry)), entry));
    }
    // Needed after the last entry as well. With nothing outstanding it does nothing, so a repeated
    // call is harmless.
    void settle() {
        if (m_sortedAt != nullptr) {
            m_sorted->wrote(m_sortedAt);
            m_final->wrote(m_finalAt);
        }
        m_sortedAt = m_sortedLimit = m_finalAt = m_finalLimit = nullptr;
    }

private:
    static constexpr std::size_t Block = std::size_t(1) << 14;

    void takeRoom() {
        settle();
        m_sortedAt = m_sorted->room(Block);
        // Below this limit more than ShortSortedRoom of the 16384 bytes remain, so a single check
        // before a short entry covers its whole line.
        m_sortedLimit = m_sortedAt + (Block - ShortSortedRoom);
        m_finalAt = m_final->room(Block);
        m_finalLimit = m_finalAt + (Block - ShortFinalRoom);
    }

    BufferedOutput *m_sorted;
    BufferedOutput *m_final;
    char *m_sortedAt = nullptr;
    char *m_sortedLimit = nullptr;
    char *m_finalAt = nullptr;
    char *m_finalLimit = nullptr;
};

// Each piece of the order is written straight to its place in the files, on
// a thread of its own. A first round measures the pieces, so that every place
// is known before writing begins.
Status writeInPieces(SortedList &list, ItemWriter &sorted, ItemWriter &drill) {
    const std::size_t threads = conversionThreadCount();
    // A cache line each, so the threads' counting does not collide.
    struct alignas(64) PieceSize {
        std::uint64_t sorted = 0;
        std::uint64_t final = 0;
    };
    // These arrays have one slot per thread and are indexed by piece, so there must never be more
    // pieces than threads.
    std::vector<PieceSize> sizes(threads);
    std::vector<std::unique_ptr<RegionWriter>> sortedRegions(threads);
    std::vector<std::unique_ptr<RegionWriter>> finalRegions(threads);
    std::vector<EntryWriter> writers;
    writers.reserve(threads);
    Status opening;
    const auto measure = [&](std::size_t piece, const auto &entry) {
        PieceSize &size = sizes[piece];
        size.sorted += sortedLineSize(entry);
        size.final += finalLinesSize(entry);
    };
    // Runs between measuring and writing. Regions are reserved in piece order, so that the pieces
    // follow one another in the file as they do in the list, and writers[piece] matches its
    // regions because one is appended for each piece in turn.
    const auto ready = [&](std::size_t pieces) {
        for (std::size_t piece = 0; piece < pieces && opening.ok(); ++piece) {
            auto sortedRegion = RegionWriter::open(sorted, sorted.skipRegion(sizes[piece].sorted));
            auto finalRegion = RegionWriter::open(drill, drill.skipRegion(sizes[piece].final));
            if (!sortedRegion)
                opening = sortedRegion.error();
            else if (!finalRegion)
                opening = finalRegion.error();
            else {
                sortedRegions[piece] = std::move(sortedRegion).value();
                finalRegions[piece] = std::move(finalRegion).value();
                writers.emplace_back(*sortedRegions[piece], *finalRegions[piece]);
            }
        }
        // The reason for a failure stays in opening, which is returned once the call on the list
        // is over.
        return opening.ok();
    };
    const std::size_t pieces = list.forEachInOrderInPieces(
        threads, measure, ready,
        [&](std::size_t piece, const auto &entry) { writers[piece].write(entry); });
    if (!opening)
        return opening;
    // Settling comes before finish(), whose flush writes only the bytes that were reported through
    // wrote().
    for (EntryWriter &writer : writers)
        writer.settle();
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        for (RegionWriter *region : {sortedRegions[piece].get(), finalRegions[piece].get()}) {
            if (Status finished = region->finish(); !finished)
                return finished;
        }
    }
    return {};
}

} // namespace

// A moved-from optional still holds a value and a moved-from vector need not be empty, so both are
// cleared; otherwise the destructor of other could abandon files that now belong here.
DrillOutputs::DrillOutputs(DrillOutputs &&other) noexcept
    : m_files(other.m_files), m_outputs(std::move(other.m_outputs)), m_set(std::move(other.m_set)),
      m_boardName(std::move(other.m_boardName)), m_sortedAt(other.m_sortedAt) {
    other.m_outputs.clear();
    other.m_set.reset();
}

DrillOutputs &DrillOutputs::operator=(DrillOutputs &&other) noexcept {
    if (this != &other) {
        // The old outputs are given up while m_files still points to the table that holds their
        // numbers. On self-assignment this would throw away the set itself, hence the test.
        abandon();
        m_files = other.m_files;
        m_outputs = std::move(other.m_outputs);
        m_set = std::move(other.m_set);
        m_boardName = std::move(other.m_boardName);
        m_sortedAt = other.m_sortedAt;
        other.m_outputs.clear();
        other.m_set.reset();
    }
    return *this;
}

Result<ItemWriter *> DrillOutputs::add(const std::string &path) {
    // Only the first output claims the set; later ones join it. m_boardName is read just here, so
    // setting it afterwards has no effect on this set.
    if (!m_set) {
        auto claimed = OutputSet::claim(path, m_boardName);
        if (!claimed)
            return claimed.error();
        m_set.emplace(std::move(claimed).value());
    }
    const auto number = m_files->FreeFileNumber();
    if (!number)
        return number.error();
    if (Status opened = m_files->OpenForOutput(number.value(), path); !opened)
        return opened.error();
    ItemWriter *writer = m_files->writer(number.value());
    // Recorded only once the file is open, so commit() and abandon() deal with no number that
    // failed to open.
    m_outputs.push_back({number.value(), writer});
    return writer;
}

Status DrillOutputs::openPointFile(const std::string &txtPath) {
    if (auto opened = add(txtPath); !opened)
        return opened.error();
    return {};
}

Status DrillOutputs::openSortedAndFinal(const std::string &srtPath, const std::string &finPath) {
    // With only the point file open this is 1, and the final file gets 2; with one further output
    // added before, they are 2 and 3.
    m_sortedAt = m_outputs.size();
    for (const std::string *path : {&srtPath, &finPath}) {
        if (auto opened = add(*path); !opened)
            return opened.error();
    }
    return {};
}

Status DrillOutputs::writeSortedEntries(SortedList &list) {
    ItemWriter &sorted = *m_outputs[m_sortedAt].writer;
    ItemWriter &drill = *m_outputs[m_sortedAt + 1].writer;
    // A list of 199999 entries is written on this thread, one of 200000 in pieces.
    if (list.count() >= InPiecesFrom)
        return writeInPieces(list, sorted, drill);
    EntryWriter writer(sorted, drill);
    list.forEachInOrder([&](const auto &entry) { writer.write(entry); });
    writer.settle();
    return {};
}

Status DrillOutputs::commit() {
    std::vector<ItemWriter *> writers;
    for (const Output &output : m_outputs)
        writers.push_back(output.writer);
    if (!writers.empty()) {
        // All files are put in place before any number is closed. m_set holds a value here,
        // because add() claims it before it records an output.
        if (Status placed = m_set->commit(writers); !placed) {
            abandon();
            return placed;
        }
    }
    Status closed;
    for (const Output &output : m_outputs) {
        // A failed close does not stop the loop, so the remaining numbers are closed too; the
        // first error is the one returned.
        if (Status status = m_files->CloseFile(output.number); !status && closed.ok())
            closed = status;
    }
    m_outputs.clear();
    m_set.reset();
    return closed;
}

// Can be called at any time and more than once: with no outputs left there is nothing to do. The
// claim is let go last, after the files are abandoned.
void DrillOutputs::abandon() {
    for (const Output &output : m_outputs)
        m_files->AbandonFile(output.number);
    m_outputs.clear();
    m_set.reset();
}

} // namespace vesk
