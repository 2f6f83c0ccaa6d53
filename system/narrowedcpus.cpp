/*
 * Runs work on a thread of its own, bound to the lowest-numbered allowed CPUs; joining before the
 * return lets the lambda use the caller's locals and set narrowed without a lock.
 */
#include "system/narrowedcpus.h"

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace vesk {

#ifdef __linux__
bool runOnNarrowedCpus(unsigned cpus, const std::function<void()> &work) {
    bool narrowed = false;
    std::thread thread([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
            return;
        cpu_set_t first;
        CPU_ZERO(&first);
        unsigned taken = 0;
        // With CPUs 2, 3 and 6 allowed, cpus = 2 picks 2 and 3; cpus = 4 ends with taken at 3, and
        // work is not run.
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &first);
                ++taken;
            }
        }
        // pid 0 is this thread alone: the rest of the process keeps its mask.
        if (taken < cpus || sched_setaffinity(0, sizeof first, &first) != 0)
            return;
        narrowed = true;
        work();
    });
    thread.join();
    return narrowed;
}
#else
bool runOnNarrowedCpus(unsigned, const std::function<void()> &) {
    return false;
}
#endif

} // namespace vesk
