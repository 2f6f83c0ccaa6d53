#pragma once

#include "base/result.h"

#include <string>
#include <vector>

namespace vesk {

// A zip archive written the same from run to run: the entries in the order
// given, each dated 1980-01-01 00:00 (the format's first date), deflated
// through zlib where that makes it smaller, else stored; no extra fields,
// no comment. Refused beyond what the format holds without its 64-bit form.
struct ZipEntry {
    std::string name; // a relative path with "/" separators
    std::string bytes;
};

Result<std::string> zipArchive(const std::vector<ZipEntry> &entries);

} // namespace vesk
