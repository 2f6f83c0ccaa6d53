#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vesk {

// The order of the sorted and final files, which the added outputs' sorted
// drilling order follows too: texts compared character by character with
// letters folded to one case, the shorter of two texts first where one
// begins the other.

// The one case rule of the order: A to Z compare as a to z.
constexpr unsigned char foldedForOrder(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Below, equal to or above zero as a comes before, with or after b, the
// first from bytes being known to be equal.
inline int compareEntriesFrom(std::string_view a, std::string_view b, std::size_t from) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = from; i < n; ++i) {
        const unsigned char ca = foldedForOrder(a[i]);
        const unsigned char cb = foldedForOrder(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace vesk
