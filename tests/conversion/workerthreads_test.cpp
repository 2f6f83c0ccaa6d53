// Work shared out to threads: every job runs once, and what a job throws
// reaches the caller instead of ending the program.

#include "files/workerthreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

namespace vesk {
namespace {

TEST(WorkerThreads, RunsEveryJobOnceAndHandsOnWhatOneThrows) {
    for (const std::size_t count : {0u, 1u, 7u, 64u}) {
        std::vector<std::atomic<int>> runs(count);
        runOnThreads(count, [&](std::size_t k) { ++runs[k]; });
        for (std::size_t k = 0; k < count; ++k)
            EXPECT_EQ(runs[k].load(), 1) << "job " << k << " of " << count;
    }
    std::vector<std::atomic<int>> runs(16);
    EXPECT_THROW(runOnThreads(16,
                              [&](std::size_t k) {
                                  ++runs[k];
                                  if (k == 5)
                                      throw std::bad_alloc();
                              }),
                 std::bad_alloc);
    for (std::size_t k = 0; k < runs.size(); ++k)
        EXPECT_EQ(runs[k].load(), 1) << "job " << k << " still ran";
}

} // namespace
} // namespace vesk
