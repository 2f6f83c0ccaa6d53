#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vesk {

// Runs job(0) to job(count - 1), each once, on the calling thread and up to
// count - 1 threads more. A thread that cannot start (a process limit, no
// memory for its stack) leaves its share to the threads that did, so the
// work is done in every case, on one thread at worst. What a job throws (no
// memory) is thrown again here, on the calling thread, once all have ended,
// rather than ending the program.
template <typename Job> void runOnThreads(std::size_t count, Job job) {
    std::atomic<std::size_t> next{0};
    std::mutex failedLock;
    std::exception_ptr failed;
    const auto work = [&]() noexcept {
        for (std::size_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            try {
                job(k);
            } catch (...) {
                const std::lock_guard<std::mutex> held(failedLock);
                if (!failed)
                    failed = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    if (count > 1)
        threads.reserve(count - 1);
    for (std::size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    for (std::thread &thread : threads)
        thread.join();
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace vesk
