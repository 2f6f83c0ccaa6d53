#pragma once

#include "files/filetable.h"

#include <string>

namespace vesk::testing {

// The conversion done the plain way, step by step through the file table's
// item operations: scan the board, write the point file, read it back line by
// line into a list kept sorted by insertion, write the sorted file, read it
// back item by item into the final file. Slow and obviously right; the fast
// engine must give the same bytes. Returns false where the engine must fail.
bool referenceConversion(FileTable &files, const std::string &board, const std::string &txt,
                         const std::string &srt, const std::string &fin);

} // namespace vesk::testing
