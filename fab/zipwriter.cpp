#include "fab/zipwriter.h"

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace vesk {

namespace {

void put16(std::string &out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string &out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

constexpr std::uint32_t DosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01
constexpr std::uint32_t DosTime = 0;
constexpr std::uint32_t MostBytes = std::numeric_limits<std::uint32_t>::max() - 1;

// Raw deflate (no zlib header), as a zip entry holds it; empty when zlib fails.
std::string deflated(const std::string &bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int done = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return done == Z_STREAM_END ? out : std::string();
}

} // namespace

Result<std::string> zipArchive(const std::vector<ZipEntry> &entries) {
    if (entries.size() > 0xFFFF)
        return Error{ErrorKind::WriteFailed, "a zip archive holds at most 65535 files"};
    std::string out;
    std::string directory;
    for (const ZipEntry &entry : entries) {
        if (entry.bytes.size() > MostBytes || entry.name.size() > 0xFFFF || out.size() > MostBytes)
            return Error{ErrorKind::WriteFailed,
                         entry.name + ": too large for a zip archive of the plain form"};
        const auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(entry.bytes.data()),
                  static_cast<uInt>(entry.bytes.size())));
        std::string packed = entry.bytes.empty() ? std::string() : deflated(entry.bytes);
        const bool deflate = !packed.empty() && packed.size() < entry.bytes.size();
        const std::string &data = deflate ? packed : entry.bytes;
        bool utf8 = false;
        for (const char c : entry.name)
            utf8 = utf8 || static_cast<unsigned char>(c) >= 0x80;
        const std::uint32_t flags = utf8 ? 0x0800 : 0;
        const std::uint32_t method = deflate ? 8 : 0;
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto size = static_cast<std::uint32_t>(entry.bytes.size());
        const auto packedSize = static_cast<std::uint32_t>(data.size());
        const auto nameSize = static_cast<std::uint32_t>(entry.name.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put16(out, DosTime);
        put16(out, DosDate);
        put32(out, crc);
        put32(out, packedSize);
        put32(out, size);
        put16(out, nameSize);
        put16(out, 0);
        out += entry.name;
        out += data;

        put32(directory, 0x02014b50);
        put16(directory, 0x0300 | 20); // made on Unix, so the mode below is read
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, method);
        put16(directory, DosTime);
        put16(directory, DosDate);
        put32(directory, crc);
        put32(directory, packedSize);
        put32(directory, size);
        put16(directory, nameSize);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0100644u << 16); // a plain file, rw-r--r--
        put32(directory, offset);
        directory += entry.name;
    }
    if (out.size() > MostBytes || directory.size() > MostBytes)
        return Error{ErrorKind::WriteFailed, "too large for a zip archive of the plain form"};
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryAt);
    put16(out, 0);
    return out;
}

} // namespace vesk
