#pragma once

#include "system/usablecpus.h"

#include <algorithm>

namespace vesk {

// Threads at most for one conversion; more gained nothing measurable.
constexpr unsigned MaxConversionThreads = 12;

// How many threads one conversion's work is shared out to.
inline unsigned conversionThreadCount() {
    return std::max(1u, std::min(MaxConversionThreads, usableCpuCount()));
}

} // namespace vesk
