#include "system/filelock.h"

#include "system/systemseam.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vesk {

namespace {

constexpr const char *Busy = "another run holds the lock";
constexpr auto Pause = std::chrono::milliseconds(20);

// A failure for which the system left errno at 0: generic_category() would
// call it "Success".
constexpr int NoReason = -1;

// The system's reason; where it gave none, the step that failed.
Error failure(int code, const char *step) {
    if (code == 0 || code == NoReason)
        return Error{ErrorKind::CannotOpen,
                     std::string(step) + " failed, and the system gave no reason"};
    return Error{ErrorKind::CannotOpen, std::generic_category().message(code)};
}

// errno after a call that failed, never 0.
int lastCode() {
    return errno != 0 ? errno : NoReason;
}

#ifdef _WIN32

// The file descriptor, or -1 and why in code.
int openLockFile(const std::filesystem::path &path, int &code) {
    int fd = -1;
    code = _wsopen_s(&fd, path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                     _S_IREAD | _S_IWRITE);
    if (code != 0 || fd < 0) {
        code = code != 0 ? code : NoReason;
        return -1;
    }
    return fd;
}

// 0, or why not. LockFileEx says why through GetLastError() alone, and a
// refusal there is taken for a lock held elsewhere, as it was always taken.
int tryLock(const std::filesystem::path &path, int fd) {
    errno = 0;
    const int locked = throughSystemSeam(SystemCall::TakeLock, path, [fd] {
        OVERLAPPED at{};
        if (LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)),
                       LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0)
            return 0;
        errno = EWOULDBLOCK;
        return -1;
    });
    return locked != 0 ? lastCode() : 0;
}

// A file still open elsewhere cannot be removed here, so the path always
// names the file that is locked.
bool stillNamed(const std::filesystem::path &, int) {
    return true;
}

void closeFile(int fd) {
    _close(fd);
}

void unlockAndRemove(const std::filesystem::path &path, int fd) {
    OVERLAPPED at{};
    UnlockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), 0, 1, 0, &at);
    _close(fd);
    _wunlink(path.c_str());
}

#else

// The file descriptor, or -1 and why in code. Never through a link, never
// waiting on a FIFO, and only a regular file of this user's: anything else
// put under the name is not a lock of ours.
int openLockFile(const std::filesystem::path &path, int &code) {
    errno = 0;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    code = fd < 0 ? lastCode() : 0;
    if (fd < 0)
        return fd;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        close(fd);
        code = EPERM;
        return -1;
    }
    return fd;
}

// 0, or why not.
int tryLock(const std::filesystem::path &path, int fd) {
    errno = 0;
    const int locked = throughSystemSeam(SystemCall::TakeLock, path,
                                         [fd] { return flock(fd, LOCK_EX | LOCK_NB); });
    return locked != 0 ? lastCode() : 0;
}

// The holder before us may have removed the file after we opened it; then
// our lock is on a file nobody else will find, and we start again.
bool stillNamed(const std::filesystem::path &path, int fd) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removed while still locked, so no one can lock the old file and find it
// named afterwards.
void unlockAndRemove(const std::filesystem::path &path, int fd) {
    unlink(path.c_str());
    close(fd);
}

void closeFile(int fd) {
    close(fd);
}

#endif

} // namespace

Result<FileLock> FileLock::acquire(const std::filesystem::path &path,
                                   std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int code = 0;
        const int fd = openLockFile(path, code);
        if (fd < 0)
            return failure(code, "making the lock's file");
        code = tryLock(path, fd);
        if (code == 0) {
            if (stillNamed(path, fd))
                return FileLock(path, fd);
            closeFile(fd);
            continue;
        }
        closeFile(fd);
        if (code != EWOULDBLOCK && code != EINTR)
            return failure(code, "taking the lock");
        if (std::chrono::steady_clock::now() >= deadline)
            return Error{ErrorKind::CannotOpen, Busy};
        std::this_thread::sleep_for(Pause);
    }
}

bool FileLock::isBusy(const Error &error) {
    return error.message == Busy;
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)),
      m_removedOnSignal(std::move(other.m_removedOnSignal)) {}

FileLock &FileLock::operator=(FileLock &&other) noexcept {
    if (this != &other) {
        release();
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_removedOnSignal = std::move(other.m_removedOnSignal);
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() noexcept {
    // First forgotten by the signal handler: once removed, the name may soon
    // be another run's lock, which the handler must never remove.
    m_removedOnSignal.release();
    if (m_fd >= 0)
        unlockAndRemove(m_path, std::exchange(m_fd, -1));
}

} // namespace vesk
