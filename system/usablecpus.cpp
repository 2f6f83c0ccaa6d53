/*
 * Takes the CPU count from the affinity mask, or from the hardware when that gives 0, and lets a
 * cgroup quota lower it; 0 from a helper means that it knows no number.
 */
#include "system/usablecpus.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace vesk {

namespace {

#ifdef __linux__
unsigned affinityCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return unsigned(CPU_COUNT(&set));
}

// cgroup v2 "cpu.max": "max 100000" for none, or "QUOTA PERIOD".
unsigned quotaCount() {
    std::ifstream file("/sys/fs/cgroup/cpu.max");
    std::string quota;
    long long period = 0;
    if (!(file >> quota >> period) || quota == "max" || period <= 0)
        return 0;
    long long limit = 0;
    try {
        limit = std::stoll(quota);
    } catch (...) {
        return 0;
    }
    if (limit <= 0)
        return 0;
    // Rounds up: a quota of 150000 in a period of 100000 gives 249999 / 100000 = 2, so a part of a
    // CPU counts as a whole one.
    return unsigned(std::max<long long>(1, (limit + period - 1) / period));
}
#else
unsigned affinityCount() {
    return 0;
}
unsigned quotaCount() {
    return 0;
}
#endif

} // namespace

unsigned usableCpuCount() {
    unsigned count = affinityCount();
    if (count == 0)
        count = std::thread::hardware_concurrency();
    if (const unsigned quota = quotaCount(); quota != 0)
        count = std::min(count == 0 ? quota : count, quota);
    // hardware_concurrency() may give 0 too.
    return std::max(1u, count);
}

} // namespace vesk
