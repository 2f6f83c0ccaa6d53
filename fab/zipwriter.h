#pragma once

#include "base/result.h"

#include <string>
#include <vector>

namespace vesk {

// A zip archive, written through minizip, the same from run to run: the
// entries in the order given, each dated 1980-01-01 00:00 (the format's
// first date), a plain file rw-r--r--, deflated at the best level (an empty
// one stored); no extra fields, no comment. Refused beyond what the format
// holds without its 64-bit form.
struct ZipEntry {
    std::string name; // a relative path with "/" separators
    std::string bytes;
};

Result<std::string> zipArchive(const std::vector<ZipEntry> &entries);

} // namespace vesk
