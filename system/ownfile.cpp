/*
 * Looks at files by name without following a final link where ownership matters, reads small ones
 * whole, and gives an identity to compare later. On POSIX systems the reader checks and reads
 * through one open descriptor, while Windows has a branch of its own with stream reading and no
 * owner test. Failures come back as a reason without the path: the text of an errno code through
 * failure(), or a fixed phrase.
 */
#include "system/ownfile.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#include <iterator>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vesk {

namespace {

Error failure(int code) {
    return Error{ErrorKind::CannotOpen, std::generic_category().message(code)};
}

} // namespace

bool nameIsTaken(const std::filesystem::path &path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

#ifdef _WIN32

bool isOwnRegularFile(const std::filesystem::path &path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec));
}

Result<std::string> readOwnRegularFile(const std::filesystem::path &path, std::size_t limit) {
    if (!isOwnRegularFile(path))
        return Error{ErrorKind::CannotOpen, "is not a regular file"};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failure(errno);
    std::string bytes;
    char buffer[4096];
    // A short last read sets the stream's fail state but still leaves bytes in gcount(): 5000
    // bytes come as 4096, then 904, then 0, which ends the loop. Testing read() alone would lose
    // the 904.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each piece, so at most one buffer beyond limit is held; exactly limit bytes
        // pass.
        if (bytes.size() > limit)
            return Error{ErrorKind::CannotOpen, "is larger than this program makes it"};
    }
    // The end of the file sets eof and fail as well; only bad() tells a real read error.
    if (in.bad())
        return failure(EIO);
    return bytes;
}

Result<FileIdentity> fileIdentity(const std::filesystem::path &path) {
    // The volume and the file's index tell a file replaced by a rename, as
    // a device and an inode do elsewhere.
    const HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Error{ErrorKind::CannotOpen, "cannot be opened"};
    BY_HANDLE_FILE_INFORMATION info{};
    // Kept in a variable so that the handle is closed on the failing way too.
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!known)
        return Error{ErrorKind::CannotOpen, "cannot be looked at"};
    FileIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.modifiedNs =
        static_cast<std::int64_t>(((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                   info.ftLastWriteTime.dwLowDateTime) *
                                  100);
    return identity;
}

#else

namespace {

bool isOwnRegular(const struct stat &status) {
    return S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

// Closes on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool isOwnRegularFile(const std::filesystem::path &path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && isOwnRegular(status);
}

Result<std::string> readOwnRegularFile(const std::filesystem::path &path, std::size_t limit) {
    // O_NONBLOCK: a FIFO put in the file's place opens at once instead of
    // waiting for a writer, and is then refused as not a regular file.
    const Descriptor fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return failure(errno);
    struct stat status {};
    // Asks the open descriptor, not the name, so the file checked is the one read even if the name
    // is given to another file meanwhile.
    if (fstat(fd.get(), &status) != 0)
        return failure(errno);
    if (!isOwnRegular(status))
        return Error{ErrorKind::CannotOpen, "is not a regular file of this user"};
    if (static_cast<std::uint64_t>(status.st_size) > limit)
        return Error{ErrorKind::CannotOpen, "is larger than this program makes it"};
    const auto size = static_cast<std::size_t>(status.st_size);
    // mmap() refuses a length of 0, so an empty file is answered before it.
    if (size == 0)
        return std::string();
    // Mapped rather than read: the file is small, and its size is known.
    void *const mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (mapped == MAP_FAILED)
        return failure(errno);
    // The bytes are copied out, so the string stays valid once the mapping is gone.
    std::string bytes(static_cast<const char *>(mapped), size);
    munmap(mapped, size);
    return bytes;
}

Result<FileIdentity> fileIdentity(const std::filesystem::path &path) {
    struct stat status {};
    // stat() follows a link, so a link's identity is that of the file it leads to.
    if (stat(path.c_str(), &status) != 0)
        return failure(errno);
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::uint64_t>(status.st_size),
                        std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

#endif

} // namespace vesk
