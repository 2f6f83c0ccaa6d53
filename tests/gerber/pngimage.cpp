/*
 * Turns a PNG file into the red byte of each pixel. The chunks are walked once: the header sets
 * the size and the bytes per pixel, and the picture chunks are joined into one compressed stream.
 * That stream is inflated in a single call, then each row's filter is undone from the rebuilt
 * bytes to its left and above, so rows have to be handled from the top down.
 */
#include "pngimage.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vesk::testing {

namespace {

// Reads four bytes, so at + 3 must lie inside the string. The step through unsigned char matters
// where char is signed: 0xFF would otherwise widen to 0xFFFFFFFF and fill the higher bytes.
std::uint32_t bigEndian(const std::string &bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Picks whichever neighbour lies nearest to a + b - c, with ties going to a, then b. For a = 10, b
// = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is taken.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

} // namespace

PngImage readPng(const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string here and is refused by the signature
    // check.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        error = path + " is not a PNG file";
        return {};
    }
    PngImage image;
    std::size_t channels = 0;
    std::string compressed;
    // Besides its data a chunk takes 12 bytes: a length, a type and a checksum of four each. A
    // chunk that runs past the end of the file stops the walk.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size())
            break;
        if (type == "IHDR") {
            image.width = static_cast<int>(bigEndian(bytes, at + 8));
            image.height = static_cast<int>(bigEndian(bytes, at + 12));
            const int depth = static_cast<unsigned char>(bytes[at + 16]);
            const int colour = static_cast<unsigned char>(bytes[at + 17]);
            const int interlace = static_cast<unsigned char>(bytes[at + 20]);
            channels = colour == 2 ? 3 : colour == 6 ? 4 : 0;
            if (depth != 8 || channels == 0 || interlace != 0) {
                error = path + ": only 8-bit RGB or RGBA without interlace is read";
                return {};
            }
        } else if (type == "IDAT") {
            // The picture chunks are pieces of one zlib stream and cannot be inflated one by one.
            compressed.append(bytes, at + 8, length);
        }
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
    // Each row is led by one filter byte: 3 RGB pixels by 2 rows need (9 + 1) * 2 = 20 bytes.
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(image.height));
    uLongf size = static_cast<uLongf>(raw.size());
    // The size goes in as the room available and comes back as the bytes written, so a stream that
    // is too short is refused as well. Zero channels here means that no header was found.
    if (channels == 0 ||
        uncompress(raw.data(), &size, reinterpret_cast<const Bytef *>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        size != raw.size()) {
        error = path + ": its picture data cannot be read";
        return {};
    }
    // The row above the first one counts as all zeros.
    std::vector<std::uint8_t> previous(stride, 0);
    std::vector<std::uint8_t> row(stride);
    image.red.reserve(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t *line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
        const int filter = line[0];
        for (std::size_t x = 0; x < stride; ++x) {
            // The neighbour to the left is the same channel of the previous pixel, hence a step of
            // 3 or 4 bytes; it is read from the rebuilt row, not from the filtered line.
            const int a = x >= channels ? row[x - channels] : 0;
            const int b = previous[x];
            const int c = x >= channels ? previous[x - channels] : 0;
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? paeth(a, b, c)
                                                : 0;
            // The sum wraps at 256, as the filters require: 250 + 10 gives 4.
            row[x] = static_cast<std::uint8_t>(line[1 + x] + predicted);
        }
        for (std::size_t x = 0; x < stride; x += channels)
            image.red.push_back(row[x]);
        // The swap hands the rebuilt row on as the one above. What is left in row is overwritten
        // before it is read.
        previous.swap(row);
    }
    return image;
}

} // namespace vesk::testing
