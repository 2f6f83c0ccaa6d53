#include "system/filesync.h"

#include "system/systemseam.h"

#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vesk {

namespace {

// A failure for which the system left errno at 0: generic_category() would
// call it "Success".
constexpr int NoReason = -1;

// The system's reason; where it gave none, the step that failed.
Error failure(int code, const char *step) {
    if (code == 0 || code == NoReason)
        return Error{ErrorKind::WriteFailed,
                     std::string(step) + " failed, and the system gave no reason"};
    return Error{ErrorKind::WriteFailed, std::generic_category().message(code)};
}

// errno after a call that failed, never 0.
int lastCode() {
    return errno != 0 ? errno : NoReason;
}

constexpr const char *Opening = "opening it to flush it to the disk";
constexpr const char *Flushing = "the flush to the disk";

} // namespace

#ifdef _WIN32

Status syncFile(const std::filesystem::path &file) {
    errno = 0;
    const int fd = _wopen(file.c_str(), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        return failure(lastCode(), Opening);
    errno = 0;
    const int code =
        throughSystemSeam(SystemCall::FlushFile, file, [fd] { return _commit(fd); }) != 0
            ? lastCode()
            : 0;
    _close(fd);
    if (code != 0)
        return failure(code, Flushing);
    return {};
}

void startWritingToDisk(const std::filesystem::path &) noexcept {}

void forgetCachedContent(const std::filesystem::path &) noexcept {}

// NTFS journals its directory entries itself; a directory cannot be flushed
// through a plain handle. A test may still fail the call.
Status syncDirectory(const std::filesystem::path &directory) {
    const std::filesystem::path dir = directory.empty() ? std::filesystem::path(".") : directory;
    errno = 0;
    if (throughSystemSeam(SystemCall::FlushDirectory, dir, [] { return 0; }) != 0)
        return failure(lastCode(), Flushing);
    return {};
}

#else

namespace {

// 0, or why the flush of path (open as fd) failed; closes fd.
int syncOpened(SystemCall call, const std::filesystem::path &path, int fd) {
    int synced = 0;
    do {
        errno = 0;
        synced = throughSystemSeam(call, path, [fd] { return fsync(fd); });
    } while (synced != 0 && errno == EINTR);
    const int code = synced != 0 ? lastCode() : 0;
    close(fd);
    return code;
}

} // namespace

Status syncFile(const std::filesystem::path &file) {
    errno = 0;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return failure(lastCode(), Opening);
    if (const int code = syncOpened(SystemCall::FlushFile, file, fd); code != 0)
        return failure(code, Flushing);
    return {};
}

#if defined(__linux__)
namespace {

// Gives the system a hint about file, opened for reading; a file that cannot
// be opened is left alone.
template <typename Hint> void hintAbout(const std::filesystem::path &file, Hint hint) noexcept {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    (void)hint(fd);
    close(fd);
}

} // namespace

void startWritingToDisk(const std::filesystem::path &file) noexcept {
    hintAbout(file, [](int fd) { return sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); });
}

void forgetCachedContent(const std::filesystem::path &file) noexcept {
    hintAbout(file, [](int fd) { return posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); });
}
#else
void startWritingToDisk(const std::filesystem::path &) noexcept {}

void forgetCachedContent(const std::filesystem::path &) noexcept {}
#endif

Status syncDirectory(const std::filesystem::path &directory) {
    const std::filesystem::path dir = directory.empty() ? std::filesystem::path(".") : directory;
    errno = 0;
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failure(lastCode(), Opening);
    const int code = syncOpened(SystemCall::FlushDirectory, dir, fd);
    // Some file systems keep no directory data of their own to flush.
    if (code != 0 && code != EINVAL && code != ENOTSUP)
        return failure(code, Flushing);
    return {};
}

#endif

} // namespace vesk
