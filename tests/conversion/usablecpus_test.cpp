#include "files/threadcount.h"
#include "system/narrowedcpus.h"
#include "system/usablecpus.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

// The conversion sizes its threads by this count: under `taskset -c 0,1` it
// must be two, not the machine's cores.
TEST(UsableCpuCount, FollowsANarrowedAffinityMask) {
    const unsigned all = usableCpuCount();
    for (const unsigned cpus : {1u, 2u}) {
        unsigned seen = 0;
        unsigned threads = 0;
        const auto count = [&] {
            seen = usableCpuCount();
            threads = conversionThreadCount();
        };
        if (!runOnNarrowedCpus(cpus, count)) {
            if (cpus == 1)
                GTEST_SKIP() << "this system gives no CPU affinity mask to narrow";
            continue; // only one CPU to run on
        }
        // A cgroup CPU quota may narrow the count below the mask.
        EXPECT_EQ(seen, std::min(cpus, all)) << cpus << " CPUs allowed";
        EXPECT_EQ(threads, seen) << cpus << " CPUs allowed";
    }
}

} // namespace
} // namespace vesk
