/*
 * Keeps a fixed table of file names that a signal handler can walk without locks or allocation. A
 * registration claims a free slot, fills it and arms it; release frees it again. An ending signal
 * removes the armed files and exits at once, unless a hold is counted: then the signal is stored,
 * and the end of the last hold does the same work.
 */
#include "system/endingsignals.h"

#include "system/systemseam.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace vesk {

namespace {

using Char = std::filesystem::path::value_type;

constexpr int Free = 0;
constexpr int Busy = 1; // being filled, or being removed by the handler
constexpr int Armed = 2;

// Enough for every file of the boards vesk-drill converts at once (16 at
// most, a few dozen files each) and the settings, with room. Slots never
// used are never touched but by an ending signal's handler.
constexpr std::size_t SlotCount = 512;
constexpr std::size_t NameCapacity = 4096;

// The name may be read only by whoever moved the state from Armed to Busy, and written only after
// moving it from Free to Busy.
struct Slot {
    std::atomic<int> state{Free};
    std::array<Char, NameCapacity> name{};
};

std::array<Slot, SlotCount> slots;
std::atomic<int> heldCount{0};
std::atomic<int> pendingSignal{0};

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

void removeFile(const Char *name) {
#ifdef _WIN32
    _wunlink(name);
#else
    unlink(name);
#endif
}

// A slot still being filled is Busy and is passed over, so a half-copied name is never used. _exit
// runs no destructors or atexit handlers, which are not fit for a signal handler. SIGTERM, 15,
// gives 143.
[[noreturn]] void endNow(int signal) {
    for (Slot &slot : slots) {
        int expected = Armed;
        if (slot.state.compare_exchange_strong(expected, Busy))
            removeFile(slot.name.data());
    }
    _exit(128 + signal);
}

extern "C" void onEndingSignal(int signal) {
    if (heldCount.load() > 0) {
        pendingSignal.store(signal);
        return;
    }
    endNow(signal);
}

#ifdef _WIN32
void install(int signal) {
    std::signal(signal, onEndingSignal);
}
#else
void install(int signal) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // The other ending signals wait while the handler runs, so a second one cannot interrupt the
    // removal.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
#endif

} // namespace

void removeFilesOnEndingSignals() {
    install(SIGINT);
    install(SIGTERM);
#ifdef _WIN32
    install(SIGBREAK);
#else
    install(SIGHUP);
#endif
}

RemovedOnSignal::RemovedOnSignal(const std::filesystem::path &file) {
    const auto &name = file.native();
    // One place is kept for the closing null. When the name is too long or all slots are taken,
    // m_slot stays -1 and the file is not registered.
    if (name.size() >= NameCapacity)
        return; // left to the next conversion's clean-up
    for (std::size_t i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Busy))
            continue;
        std::copy(name.begin(), name.end(), slots[i].name.begin());
        slots[i].name[name.size()] = Char(0);
        // Armed comes last, once the name is complete.
        slots[i].state.store(Armed);
        m_slot = static_cast<int>(i);
        return;
    }
}

RemovedOnSignal::RemovedOnSignal(RemovedOnSignal &&other) noexcept
    : m_slot(std::exchange(other.m_slot, -1)) {}

RemovedOnSignal &RemovedOnSignal::operator=(RemovedOnSignal &&other) noexcept {
    if (this != &other) {
        // Frees the slot held so far; overwriting its index would leave it armed with no owner.
        release();
        m_slot = std::exchange(other.m_slot, -1);
    }
    return *this;
}

RemovedOnSignal::~RemovedOnSignal() {
    release();
}

void RemovedOnSignal::release() noexcept {
    if (m_slot < 0)
        return;
    int expected = Armed;
    // Should the handler hold the slot, the program is ending anyway.
    slots[static_cast<std::size_t>(std::exchange(m_slot, -1))].state.compare_exchange_strong(
        expected, Free);
}

EndingSignalsHeld::EndingSignalsHeld() {
    heldCount.fetch_add(1);
    (void)passSystemSeam(SystemCall::HoldEndingSignals);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    (void)passSystemSeam(SystemCall::ReleaseEndingSignals);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last hold. Of
    // several signals stored meanwhile, the latest counts.
    if (heldCount.fetch_sub(1) == 1) {
        if (const int signal = pendingSignal.exchange(0); signal != 0)
            endNow(signal);
    }
}

} // namespace vesk
