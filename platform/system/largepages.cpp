#include "platform/system/largepages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vesk {

#if defined(__linux__)

void preferLargePages(void *block, std::size_t size) noexcept {
    constexpr std::uintptr_t Page = std::uintptr_t(2) << 20;
    // Only the pages wholly inside: the block's neighbours are not the
    // caller's to change.
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + Page - 1) & ~(Page - 1);
    const std::uintptr_t end = (start + size) & ~(Page - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

#else

void preferLargePages(void *, std::size_t) noexcept {}

#endif

} // namespace vesk
