#include "platform/system/filesync.h"

#include <cerrno>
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

Error failure(int code) {
    return Error{ErrorKind::WriteFailed, std::generic_category().message(code)};
}

} // namespace

#ifdef _WIN32

Status syncFile(const std::filesystem::path &file) {
    const int fd = _wopen(file.c_str(), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        return failure(errno);
    const int synced = _commit(fd);
    const int code = errno;
    _close(fd);
    if (synced != 0)
        return failure(code);
    return {};
}

void startWritingToDisk(const std::filesystem::path &) noexcept {}

void forgetCachedContent(const std::filesystem::path &) noexcept {}

// NTFS journals its directory entries itself; a directory cannot be flushed
// through a plain handle.
Status syncDirectory(const std::filesystem::path &) {
    return {};
}

#else

namespace {

// 0, or why the flush failed; closes fd.
int syncOpened(int fd) {
    int synced = 0;
    do {
        synced = fsync(fd);
    } while (synced != 0 && errno == EINTR);
    const int code = synced != 0 ? errno : 0;
    close(fd);
    return code;
}

} // namespace

Status syncFile(const std::filesystem::path &file) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return failure(errno);
    if (const int code = syncOpened(fd); code != 0)
        return failure(code);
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
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    const int code = syncOpened(fd);
    // Some file systems keep no directory data of their own to flush.
    if (code != 0 && code != EINVAL && code != ENOTSUP)
        return failure(code);
    return {};
}

#endif

} // namespace vesk
