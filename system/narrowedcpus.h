#pragma once

#include <functional>

namespace vesk {

// For tests: runs work on a thread of its own that may use only the first
// cpus of the CPUs this process may use. False, running nothing, where the
// system has no affinity mask to narrow.
bool runOnNarrowedCpus(unsigned cpus, const std::function<void()> &work);

} // namespace vesk
