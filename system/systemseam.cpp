/*
 * Keeps one atomic pointer to the installed seam; a scope swaps its own in and puts the former
 * back, so nested scopes must end in reverse order.
 */
#include "system/systemseam.h"

#include <atomic>

namespace vesk {

namespace {

std::atomic<SystemSeam *> installed{nullptr};

} // namespace

ScopedSystemSeam::ScopedSystemSeam(SystemSeam &seam) : m_previous(installed.exchange(&seam)) {}

ScopedSystemSeam::~ScopedSystemSeam() {
    installed.store(m_previous);
}

int passSystemSeam(SystemCall call, const std::filesystem::path &path) {
    SystemSeam *const seam = installed.load();
    return seam != nullptr ? seam->onCall(call, path) : 0;
}

} // namespace vesk
