#pragma once

#include <cstddef>

namespace vesk {

// Asks that the whole 2 MiB pages inside a block of memory not yet written
// be given as large pages: filling them then costs one fault each rather
// than 512, and a pass that scatters writes over them misses the address
// cache far less. A page is taken whole at its first write, so a block that
// may stay partly unwritten wastes up to 2 MiB. Only a hint: where the
// system has no large pages, or declines, nothing happens.
void preferLargePages(void *block, std::size_t size) noexcept;

} // namespace vesk
