/*
 * Shares boards out among worker threads so that two with the same non-empty turn never run
 * together. The threads use one queue behind one mutex: each takes a board, converts it and hands
 * its turn back through done, which wakes the waiting threads. A thread leaves its loop when every
 * board has been started.
 */
#include "app/boardworkers.h"

#include "files/workerthreads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>

namespace vesk {

namespace {

// Which board goes next: the first not yet started whose turn is free.
class BoardQueue {
public:
    explicit BoardQueue(const std::vector<std::string> &turns)
        : m_turns(turns), m_started(turns.size(), false) {}

    // The next board, waiting while every board left waits for its turn;
    // nothing once all have started.
    std::optional<std::size_t> take() {
        std::unique_lock<std::mutex> held(m_lock);
        for (;;) {
            bool left = false;
            // With turns A, A, B and two workers, the first takes board 0; the second passes over
            // board 1 while A is busy and takes board 2.
            for (std::size_t i = m_first; i < m_turns.size(); ++i) {
                if (m_started[i])
                    continue;
                left = true;
                if (!m_turns[i].empty() && m_busy.count(m_turns[i]) != 0)
                    continue;
                m_started[i] = true;
                if (!m_turns[i].empty())
                    m_busy.insert(m_turns[i]);
                // Skips just the unbroken run of started boards at the front; those started
                // further on are passed over by the m_started test.
                while (m_first < m_turns.size() && m_started[m_first])
                    ++m_first;
                return i;
            }
            if (!left)
                return std::nullopt;
            // Releases the lock while asleep. The scan starts afresh after each wake, so a wake
            // without a free turn does no harm.
            m_changed.wait(held);
        }
    }

    void done(std::size_t board) {
        {
            const std::lock_guard<std::mutex> held(m_lock);
            m_busy.erase(m_turns[board]);
        }
        m_changed.notify_all();
    }

private:
    const std::vector<std::string> &m_turns;
    std::vector<bool> m_started;
    std::size_t m_first = 0;
    std::set<std::string> m_busy;
    std::mutex m_lock;
    std::condition_variable m_changed;
};

} // namespace

void runBoards(const std::vector<std::string> &turns, unsigned workers,
               const std::function<void(std::size_t, FileTable &)> &convert) {
    BoardQueue queue(turns);
    // Never more threads than boards, and at least one even for 0 workers or no boards.
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(workers, turns.size()));
    runOnThreads(threads, [&](std::size_t) {
        FileTable files;
        while (const std::optional<std::size_t> board = queue.take()) {
            // Its turn is free again whatever convert does.
            const struct Done {
                BoardQueue &queue;
                std::size_t board;
                ~Done() { queue.done(board); }
            } done{queue, *board};
            convert(*board, files);
        }
    });
}

} // namespace vesk
