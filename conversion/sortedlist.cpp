#include "sortedlist.h"

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

inline unsigned char folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

std::uint64_t prefixOf(std::string_view text) {
    std::uint64_t prefix = 0;
    const std::size_t n = std::min<std::size_t>(text.size(), 8);
    for (std::size_t i = 0; i < n; ++i)
        prefix |= std::uint64_t(folded(text[i])) << (56 - 8 * i);
    return prefix;
}

// Compares from byte `from` on; the bytes before it are known to be equal.
bool lessFrom(std::string_view a, std::string_view b, std::size_t from) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = from; i < n; ++i) {
        const unsigned char ca = folded(a[i]);
        const unsigned char cb = folded(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

} // namespace

bool SortedList::comesBefore(std::string_view a, std::string_view b) {
    return lessFrom(a, b, 0);
}

void SortedList::add(std::string_view entry) {
    m_slots.push_back({prefixOf(entry), m_arena.size(), static_cast<std::uint32_t>(entry.size())});
    m_arena.append(entry);
    m_sorted = m_slots.size() <= 1;
}

void SortedList::reserve(std::size_t entries, std::size_t bytes) {
    m_slots.reserve(entries);
    m_arena.reserve(bytes);
}

std::string_view SortedList::entry(std::size_t index) {
    if (!m_sorted)
        sort();
    return text(m_slots[index]);
}

void SortedList::clear() {
    m_slots.clear();
    m_arena.clear();
    m_sorted = true;
}

void SortedList::sort() {
    std::stable_sort(m_slots.begin(), m_slots.end(), [this](const Slot &a, const Slot &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return lessFrom(text(a), text(b), 8);
    });
    m_sorted = true;
}

} // namespace vesk
