#pragma once

namespace vesk {

// The CPUs this process may run on: its affinity mask where the system has
// one, narrowed by a cgroup CPU quota where one is set. At least 1.
unsigned usableCpuCount();

} // namespace vesk
