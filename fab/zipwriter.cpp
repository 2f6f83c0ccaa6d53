#include "fab/zipwriter.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

namespace vesk {

namespace {

// 1980-01-01 00:00, the format's first date, as MS-DOS packs it: the date in
// the high half (day 1, month 1, year 0 from 1980), the time in the low one.
constexpr uLong FirstDosDate = ((1u << 5) | 1u) << 16;
// Made on Unix (3) to version 2.0 of the format, so that readers take the
// mode in the external attributes: a plain file, rw-r--r--.
constexpr uLong MadeOnUnix = (3u << 8) | 20u;
constexpr uLong PlainFileMode = 0100644u << 16;
constexpr uLong Utf8Names = 0x0800;
// Beyond this the format needs its 64-bit form, which the archive never
// takes: every reader reads the plain one.
constexpr std::uint64_t MostBytes = std::numeric_limits<std::uint32_t>::max() - 1;

// The archive is made in memory: minizip writes, seeks back to fill in each
// entry's sizes, and writes on, through these calls instead of a file's.
struct MemoryFile {
    std::string bytes;
    std::uint64_t at = 0;
    bool failed = false;
};

MemoryFile &fileOf(voidpf stream) {
    return *static_cast<MemoryFile *>(stream);
}

voidpf ZCALLBACK openMemory(voidpf opaque, const void *, int) {
    return opaque;
}

uLong ZCALLBACK readMemory(voidpf, voidpf stream, void *buffer, uLong size) {
    MemoryFile &file = fileOf(stream);
    if (file.at >= file.bytes.size())
        return 0;
    const std::uint64_t left = file.bytes.size() - file.at;
    const uLong n = left < size ? static_cast<uLong>(left) : size;
    std::memcpy(buffer, file.bytes.data() + file.at, n);
    file.at += n;
    return n;
}

// No exception may pass through minizip's C code: a failed allocation is a
// short write, which minizip reports.
uLong ZCALLBACK writeMemory(voidpf, voidpf stream, const void *buffer, uLong size) {
    MemoryFile &file = fileOf(stream);
    if (file.at + size > MostBytes + 1) {
        file.failed = true;
        return 0;
    }
    try {
        const auto at = static_cast<std::size_t>(file.at);
        if (at > file.bytes.size())
            file.bytes.resize(at, '\0');
        const std::size_t over = std::min<std::size_t>(size, file.bytes.size() - at);
        file.bytes.replace(at, over, static_cast<const char *>(buffer), size);
    } catch (const std::exception &) {
        file.failed = true;
        return 0;
    }
    file.at += size;
    return size;
}

ZPOS64_T ZCALLBACK tellMemory(voidpf, voidpf stream) {
    return fileOf(stream).at;
}

long ZCALLBACK seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    MemoryFile &file = fileOf(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = file.at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = file.bytes.size();
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    file.at = base + offset;
    return 0;
}

int ZCALLBACK closeMemory(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK errorOfMemory(voidpf, voidpf stream) {
    return fileOf(stream).failed ? 1 : 0;
}

bool beyondAscii(const std::string &text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

struct ZipCloser {
    void operator()(void *zip) const { zipClose(zip, nullptr); }
};

// minizip takes the name as a C string, the bytes in pieces of a uInt.
Status addEntry(zipFile zip, const ZipEntry &entry) {
    if (entry.name.empty() || entry.name.find('\0') != std::string::npos)
        return Error{ErrorKind::WriteFailed, "a zip entry's name is empty or holds a NUL"};
    zip_fileinfo info{};
    info.dosDate = FirstDosDate;
    info.external_fa = PlainFileMode;
    // Deflated at the best level; an empty entry is stored, as it is.
    const bool deflate = !entry.bytes.empty();
    const int method = deflate ? Z_DEFLATED : 0;
    const int level = deflate ? Z_BEST_COMPRESSION : 0;
    const uLong flags = beyondAscii(entry.name) ? Utf8Names : 0;
    if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                method, level, 0, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY, nullptr, 0,
                                MadeOnUnix, flags, 0) != ZIP_OK)
        return Error{ErrorKind::WriteFailed, entry.name + ": minizip cannot begin the entry"};
    constexpr std::size_t Piece = 1u << 20;
    for (std::size_t at = 0; at < entry.bytes.size(); at += Piece) {
        const std::size_t n = std::min(Piece, entry.bytes.size() - at);
        if (zipWriteInFileInZip(zip, entry.bytes.data() + at, static_cast<unsigned>(n)) != ZIP_OK)
            return Error{ErrorKind::WriteFailed, entry.name + ": minizip cannot write the entry"};
    }
    if (zipCloseFileInZip(zip) != ZIP_OK)
        return Error{ErrorKind::WriteFailed, entry.name + ": minizip cannot end the entry"};
    return {};
}

} // namespace

Result<std::string> zipArchive(const std::vector<ZipEntry> &entries) {
    if (entries.size() >= 0xFFFF)
        return Error{ErrorKind::WriteFailed, "a zip archive holds at most 65534 files"};
    std::uint64_t total = 0;
    for (const ZipEntry &entry : entries) {
        total += entry.bytes.size() + entry.name.size();
        if (entry.bytes.size() > MostBytes || entry.name.size() > 0xFFFF || total > MostBytes)
            return Error{ErrorKind::WriteFailed,
                         entry.name + ": too large for a zip archive of the plain form"};
    }
    MemoryFile file;
    zlib_filefunc64_def calls{};
    calls.zopen64_file = openMemory;
    calls.zread_file = readMemory;
    calls.zwrite_file = writeMemory;
    calls.ztell64_file = tellMemory;
    calls.zseek64_file = seekMemory;
    calls.zclose_file = closeMemory;
    calls.zerror_file = errorOfMemory;
    calls.opaque = &file;
    std::unique_ptr<void, ZipCloser> zip(
        zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &calls));
    if (!zip)
        return Error{ErrorKind::WriteFailed, "minizip cannot begin the archive"};
    for (const ZipEntry &entry : entries) {
        if (Status added = addEntry(zip.get(), entry); !added)
            return added.error();
    }
    const int closed = zipClose(zip.release(), nullptr);
    if (closed != ZIP_OK || file.failed)
        return Error{ErrorKind::WriteFailed, file.failed
                                                 ? "the zip archive cannot be held in memory"
                                                 : "minizip cannot end the archive"};
    if (file.bytes.size() > MostBytes)
        return Error{ErrorKind::WriteFailed, "too large for a zip archive of the plain form"};
    return std::move(file.bytes);
}

} // namespace vesk
