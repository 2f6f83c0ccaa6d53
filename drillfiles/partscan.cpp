#include "drillfiles/partscan.h"

#include "files/threadcount.h"

#include "base/nativepath.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vesk {

namespace {

// Boards this large are scanned in slices at once, one thread a slice.
constexpr std::uint64_t SlicedFrom = std::uint64_t(8) << 20;
constexpr std::uint64_t SliceSize = std::uint64_t(4) << 20;

// Point lines gathered in memory, for a slice of the board scanned on its own.
class SlicePoints final : public BufferedOutput {
public:
    SlicePoints() : BufferedOutput(0) {}
    SlicePoints(SlicePoints &&) = default;
    ItemWriter::Block take() { return {std::move(m_buffer), std::exchange(m_used, 0)}; }
    // Room enough for about n bytes, so that the buffer need not be copied
    // as it grows.
    void reserve(std::size_t n) { m_buffer.grow(n, m_used); }

private:
    void flush() override {} // everything stays in memory
};

struct alignas(64) BoardSlice { // a cache line apart: each is filled by a thread of its own
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    SlicePoints points;
    // Where the first slice's point lines go straight away, rather than to
    // points: its place in the point file is known from the start.
    BufferedOutput *output = nullptr;
    SortedList list;
    ScanOutcome outcome;
    bool opened = false;
};

// Where to cut the board into slices: each cut is the start of a line.
std::vector<std::uint64_t> sliceStarts(const std::string &path, std::uint64_t size) {
    std::vector<std::uint64_t> starts{0};
    const std::uint64_t slices = std::min<std::uint64_t>(conversionThreadCount(), size / SliceSize);
    if (slices < 2)
        return starts;
    std::ifstream in(toFsPath(path), std::ios::binary);
    std::string probe(64 * 1024, '\0');
    for (std::uint64_t i = 1; i < slices; ++i) {
        const std::uint64_t at = size * i / slices;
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

// Holds the slices' threads until all of them have started. A mutex and a
// condition rather than std::latch: under MinGW's library a thread waiting on
// a latch could miss its count reaching zero and sleep for good.
class StartGate {
public:
    void wait() {
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
    void open() {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

void scanSliceOrFail(const std::string &path, BoardSlice &slice, std::atomic<bool> &abandon) {
    auto reader = ItemReader::openRange(path, slice.begin, slice.end);
    if (!reader)
        return;
    if (slice.begin == 0) {
        ItemView header; // checked by the caller
        (void)reader.value()->nextItem(header);
    }
    slice.opened = true;
    // A point line and its entry take about a quarter of the board.
    const auto bytes = static_cast<std::size_t>(slice.end - slice.begin);
    if (slice.output == nullptr)
        slice.points.reserve(bytes / 4);
    slice.list.reserve(bytes / 48);
    reader.value()->setQuoteAlarm(&abandon);
    // A slice's scan is used only when the board converts; a board that
    // fails is scanned again in one piece, lines counted, for its message.
    reader.value()->setLineCounting(false);
    slice.outcome =
        scanRecords(*reader.value(), slice.output != nullptr ? *slice.output : slice.points,
                    slice.list, &abandon);
    if (slice.list.count() > 0)
        (void)slice.list.entry(0); // sorts it here, on this thread
}

// A slice that cannot be scanned (no memory for it) stays unopened, which
// sends the board to the scan in one piece.
void scanSlice(const std::string &path, BoardSlice &slice, std::atomic<bool> &abandon) noexcept {
    try {
        scanSliceOrFail(path, slice, abandon);
    } catch (const std::exception &) {
        slice.opened = false;
    }
}

// Scans every slice at once, each from the start of its line as if no record
// were open there. A slice's result holds only where the slice before it
// really ended outside a record, which stitch() checks. The last slice, and
// any whose thread cannot start, is scanned on this thread.
void scanSlices(const std::string &path, std::vector<BoardSlice> &slices) {
    std::atomic<bool> abandon = false;
    // No slice is scanned until every thread has started: starting one maps
    // its stack, which waits while running scans fault their memory in.
    StartGate gate;
    std::vector<std::thread> threads;
    threads.reserve(slices.size() - 1);
    std::vector<BoardSlice *> scannedHere;
    scannedHere.reserve(slices.size());
    scannedHere.push_back(&slices.back());
    for (std::size_t i = 0; i + 1 < slices.size(); ++i) {
        BoardSlice &slice = slices[i];
        try {
            threads.emplace_back([&] {
                gate.wait();
                scanSlice(path, slice, abandon);
            });
        } catch (const std::exception &) {
            scannedHere.push_back(&slice);
        }
    }
    gate.open();
    for (BoardSlice *slice : scannedHere)
        scanSlice(path, *slice, abandon);
    for (std::thread &thread : threads)
        thread.join();
}

// How many slices, from the first, make up the scan of one pass; 0 when the
// slices cannot stand for it and the board must be scanned in one piece.
std::size_t slicesToStitch(const std::vector<BoardSlice> &slices) {
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const ScanOutcome &o = slices[i].outcome;
        const bool last = i + 1 == slices.size();
        // A cut inside a record, or inside a quoted text, would read its
        // rest as records of their own.
        if (!slices[i].opened || o.end == ScanOutcome::End::Abandoned ||
            (!last && !o.ctrlZ && (o.end == ScanOutcome::End::InsideRecord || o.inQuote)))
            return 0;
        if (o.end != ScanOutcome::End::AtFileEnd || o.ctrlZ || last)
            return i + 1;
    }
    return 0;
}

// The slices' points and entries, for a board whose scan ended at "ENDPCB".
// The point file is written on a thread of its own while the entries are
// sorted and written.
ScanOutcome stitch(std::vector<BoardSlice> &slices, std::size_t used, ItemWriter &points,
                   SortedList &list) {
    std::size_t count = 0;
    std::vector<ItemWriter::Block> blocks;
    blocks.reserve(used);
    for (std::size_t i = 0; i < used; ++i) {
        BoardSlice &slice = slices[i];
        blocks.push_back(slice.points.take());
        count += slice.outcome.count;
        list.adopt(std::move(slice.list));
    }
    points.writeInBackground(std::move(blocks));
    ScanOutcome outcome = std::move(slices[used - 1].outcome);
    outcome.count = count;
    return outcome;
}

} // namespace

ScanOutcome scanBoard(ItemReader &board, ItemWriter &points, SortedList &list) {
    std::error_code ec;
    const std::string &path = board.path();
    const std::uint64_t size = std::filesystem::file_size(toFsPath(path), ec);
    if (!ec && size >= SlicedFrom) {
        const std::vector<std::uint64_t> starts = sliceStarts(path, size);
        if (starts.size() > 1) {
            std::vector<BoardSlice> slices(starts.size());
            for (std::size_t i = 0; i < starts.size(); ++i) {
                slices[i].begin = starts[i];
                slices[i].end = i + 1 < starts.size() ? starts[i + 1] : size;
            }
            slices.front().output = &points;
            scanSlices(path, slices);
            if (const std::size_t used = slicesToStitch(slices);
                used > 0 && slices[used - 1].outcome.end == ScanOutcome::End::AtEndRecord)
                return stitch(slices, used, points, list);
            points.restart(); // the first slice's lines are written again
        }
    }
    list.clear();
    return scanRecords(board, points, list);
}

} // namespace vesk
