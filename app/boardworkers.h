#pragma once

#include "files/filetable.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vesk {

// Runs convert(i, files) once for every board i (turns.size() of them) on
// up to workers threads, taking the boards in their order, never two of
// one turn (a non-empty turns[i]) at once. Each thread has a FileTable of
// its own: a table is one thread's, and no file stays open from one board
// to the next. A thread that cannot start leaves its share to the others.
// convert must not throw.
void runBoards(const std::vector<std::string> &turns, unsigned workers,
               const std::function<void(std::size_t, FileTable &)> &convert);

} // namespace vesk
