#pragma once

#include "conversion/bytecopy.h"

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

} // namespace vesk
