#pragma once

#include "base/result.h"
#include "system/endingsignals.h"

#include <chrono>
#include <filesystem>
#include <utility>

namespace vesk {

// An exclusive lock on a small file of its own, held against every other
// FileLock on the same path, in this process or another. The file is made
// when missing and removed when the lock is released, so nothing stays
// behind; a killed holder's lock ends with its process.
class FileLock {
public:
    // Waits up to wait while another holds the lock. The error's message is
    // the reason alone (the caller names what is locked); isBusy tells a lock
    // held elsewhere from a file that cannot be made. Each attempt on the
    // opened file passes through the system seam (systemseam.h).
    static Result<FileLock> acquire(const std::filesystem::path &path,
                                    std::chrono::milliseconds wait);
    static bool isBusy(const Error &error);

    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    ~FileLock();

    const std::filesystem::path &path() const { return m_path; }

private:
    FileLock(std::filesystem::path path, int fd)
        : m_path(std::move(path)), m_fd(fd), m_removedOnSignal(m_path) {}
    void release() noexcept;

    std::filesystem::path m_path;
    int m_fd = -1;
    RemovedOnSignal m_removedOnSignal;
};

} // namespace vesk
