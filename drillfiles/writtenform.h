#pragma once

#include "drillfiles/shortentry.h"
#include "files/bytecopy.h"

#include <cstddef>
#include <string_view>

namespace vesk {

// The written form of a drill point in the three files, in one place: the
// point file's line, the sorted entry taken from it, and what the sorted and
// final files make of that entry. Each size below is exactly what its writer
// writes; the files are laid out in pieces from the sizes alone.

// A plain number as written: its sign position, its digits, a blank.
inline char *writeNumber(char *out, std::string_view plain) {
    if (plain.front() != '-')
        *out++ = ' ';
    out = copyBytes(out, plain);
    *out++ = ' ';
    return out;
}

// Room a point line may take: both numbers written, and CR LF.
inline std::size_t pointLineRoom(std::string_view x, std::string_view y) {
    return x.size() + y.size() + 6;
}

// The point line's x and y in their written forms, without the line end.
// Its sorted entry is the same without the blank for x's sign; a negative x
// keeps its minus.
inline char *writePointNumbers(char *out, std::string_view x, std::string_view y) {
    return writeNumber(writeNumber(out, x), y);
}
inline std::string_view entryOfPointNumbers(const char *start, const char *end) {
    const std::size_t skip = *start == '-' ? 0 : 1;
    return {start + skip, static_cast<std::size_t>(end - start) - skip};
}

inline char *writeLineEnd(char *out) {
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// The sorted file's line: the entry, CR LF.
inline std::size_t sortedLineSize(std::string_view entry) {
    return entry.size() + 2;
}
inline char *writeSortedLine(char *out, std::string_view entry) {
    return writeLineEnd(copyBytes(out, entry));
}

// The final file's two lines: x's written form, CR LF, y's, CR LF. An entry
// is x, a blank, then y's sign position, digits and blank, so only x's sign
// position is added.
inline std::size_t finalLinesSize(std::string_view entry) {
    return entry.size() + 4 + (entry.front() != '-' ? 1 : 0);
}
inline char *writeFinalLines(char *out, std::string_view entry) {
    std::size_t gap = 0;
    while (entry[gap] != ' ')
        ++gap;
    if (entry.front() != '-')
        *out++ = ' ';
    out = writeLineEnd(copyBytes(out, entry.substr(0, gap + 1)));
    return writeLineEnd(copyBytes(out, entry.substr(gap + 1)));
}

// The same from a short entry's words, which needs room for
// ShortSortedRoom and ShortFinalRoom bytes but only writes the sizes above.
constexpr std::size_t ShortSortedRoom = ShortEntry::StoreRoom + 2;
constexpr std::size_t ShortFinalRoom = 1 + ShortEntry::MaxSize + 2 + ShortEntry::StoreRoom + 2;
inline std::size_t sortedLineSize(ShortEntry entry) {
    return entry.size() + 2;
}
inline char *writeSortedLine(char *out, ShortEntry entry) {
    entry.store(out);
    return writeLineEnd(out + entry.size());
}
inline std::size_t finalLinesSize(ShortEntry entry) {
    return entry.size() + 4 + (entry.front() != '-' ? 1 : 0);
}
inline char *writeFinalLines(char *out, ShortEntry entry) {
    // x with its blank, then the rest stored after it from the words moved
    // on, each line end put in after its line.
    const std::size_t size = entry.size();
    const std::size_t blank = entry.firstBlank();
    const std::size_t x = blank < size ? blank + 1 : size;
    *out = ' ';
    out += entry.front() != '-' ? 1 : 0;
    entry.store(out);
    entry.bytesFrom(x).store(out + x + 2);
    writeLineEnd(out + x);
    return writeLineEnd(out + size + 2);
}

} // namespace vesk
