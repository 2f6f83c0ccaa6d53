#pragma once

#include <filesystem>

namespace vesk {

// What the command-line program does when it is told to stop (SIGINT,
// SIGTERM, SIGHUP): it removes the files registered below, which are the
// temporary files of unfinished outputs, and exits with 128 plus the
// signal's number. A signal ignored when the program started (nohup) stays
// ignored. A signal handler can reach no object of the program, so the
// registered names are the one process-wide state besides the file table.
void removeFilesOnEndingSignals();

// Registers a file for removal by an ending signal, for as long as this
// lives. Registering costs a copy of the name; a program that installed no
// handlers never uses it.
class RemovedOnSignal {
public:
    RemovedOnSignal() = default;
    explicit RemovedOnSignal(const std::filesystem::path &file);
    RemovedOnSignal(RemovedOnSignal &&other) noexcept;
    RemovedOnSignal &operator=(RemovedOnSignal &&other) noexcept;
    RemovedOnSignal(const RemovedOnSignal &) = delete;
    RemovedOnSignal &operator=(const RemovedOnSignal &) = delete;
    ~RemovedOnSignal();

    // Forgets the file: it has been renamed or removed.
    void release() noexcept;

private:
    int m_slot = -1;
};

// While one lives, an ending signal waits, so that a set of renames is never
// cut in the middle; the program then ends when the last one goes. Its
// making and its end pass through the system seam (systemseam.h).
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld &) = delete;
    EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;
};

} // namespace vesk
