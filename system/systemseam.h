#pragma once

#include <cerrno>
#include <filesystem>

namespace vesk {

// The system calls on which the safety of the outputs rests. Each passes
// through the seam below on its way to the system, so that a test can count
// it, see the files as they stand at that moment, or fail it, as fmt's own
// tests wrap its POSIX calls.
enum class SystemCall {
    FlushFile,            // syncFile(): a closed file's content to the disk
    FlushDirectory,       // syncDirectory(): a directory's entries to the disk
    TakeLock,             // FileLock::acquire(): the lock on the opened file
    HoldEndingSignals,    // an EndingSignalsHeld made: signals wait from now
    ReleaseEndingSignals, // an EndingSignalsHeld gone: signals wait no more
};

// For tests. Told of each call just before the system is asked (the file of
// a flush or of the lock is open by then), with the path the call is about
// (empty for the ending signals). Returns 0 to let the call go to the
// system, or an errno code with which the call fails instead, as if the
// system had refused it (-1: refused without a reason, errno left at 0):
// the failure then takes the same way through the engine as a real one.
// The ending signals cannot fail; their code is not used. May be told from
// any thread that makes the calls.
class SystemSeam {
public:
    virtual ~SystemSeam() = default;
    virtual int onCall(SystemCall call, const std::filesystem::path &path) = 0;
};

// Routes the calls through seam while this lives. The seam is the one
// process-wide state besides the ending signals' list of files (a single
// pointer, unset outside tests, and then the calls go straight to the
// system): the calls are made deep inside the engine, where no object a
// test could hand down reaches. One at a time; a test installs it before it
// starts the work it observes and removes it after that work ends.
class ScopedSystemSeam {
public:
    explicit ScopedSystemSeam(SystemSeam &seam);
    ~ScopedSystemSeam();
    ScopedSystemSeam(const ScopedSystemSeam &) = delete;
    ScopedSystemSeam &operator=(const ScopedSystemSeam &) = delete;

private:
    SystemSeam *m_previous;
};

// For system/ itself: what the installed seam says of call (0, the
// system's turn, when none is installed).
int passSystemSeam(SystemCall call, const std::filesystem::path &path = {});

// For system/ itself: makes a system call through the seam. The
// call returns 0 or, failing, -1 with errno set, as POSIX calls do; a
// failure the seam plants comes back the same way, so that it takes the
// caller's own handling of the system's answer.
template <typename Call>
int throughSystemSeam(SystemCall call, const std::filesystem::path &path, Call &&system) {
    if (const int planted = passSystemSeam(call, path); planted != 0) {
        errno = planted == -1 ? 0 : planted;
        return -1;
    }
    return system();
}

} // namespace vesk
