#pragma once

#include "system/systemseam.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

namespace vesk::testing {

inline bool isFlush(SystemCall call) {
    return call == SystemCall::FlushFile || call == SystemCall::FlushDirectory;
}

// Installed while it lives: keeps every call the engine makes through the
// seam, lets a test look at the files at each of them (watch), and fails
// the flush numbered failFlush (from 0, files and directories counted
// together) with failCode, as the disk would.
class RecordingSeam final : public SystemSeam {
public:
    struct Call {
        SystemCall call;
        std::filesystem::path path;
    };

    RecordingSeam() : m_installed(*this) {}

    int onCall(SystemCall call, const std::filesystem::path &path) override {
        const std::lock_guard lock(m_mutex);
        calls.push_back({call, path});
        if (call == SystemCall::HoldEndingSignals)
            ++m_held;
        if (call == SystemCall::ReleaseEndingSignals)
            --m_held;
        if (watch)
            watch(call, path);
        if (isFlush(call) && m_flushes++ == failFlush)
            return failCode;
        return 0;
    }

    // Whether an EndingSignalsHeld lives, as the calls tell it.
    bool signalsHeld() const { return m_held > 0; }
    std::size_t flushCount() const { return m_flushes; }

    std::function<void(SystemCall, const std::filesystem::path &)> watch;
    std::size_t failFlush = std::size_t(-1);
    int failCode = 0;
    std::vector<Call> calls;

private:
    // Recursive: a watch may itself make a call that passes the seam.
    std::recursive_mutex m_mutex;
    int m_held = 0;
    std::size_t m_flushes = 0;
    ScopedSystemSeam m_installed;
};

} // namespace vesk::testing
