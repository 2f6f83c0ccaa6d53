/*
 * Stores text entries back to back in an arena and sorts small slots that refer to them, ignoring
 * the case of A to Z. Adding an entry also records its first eight folded bytes as a number, so
 * sorting moves slots alone and reads the arena only where those numbers tie. Whole lists can be
 * adopted as runs, each sorted on its own; a list that already holds runs is merged into one
 * before it is adopted.
 */
#include "conversion/sortedlist.h"

#include "conversion/bytecopy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vesk {

namespace {

inline unsigned char folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// The first character lands in the highest byte, so comparing two prefixes as numbers orders the
// texts by their first eight bytes: "AB" gives 0x6162000000000000.
std::uint64_t prefixOf(std::string_view text) {
    std::uint64_t prefix = 0;
    if (text.size() >= 8) {
        std::memcpy(&prefix, text.data(), 8);
        if constexpr (std::endian::native == std::endian::little) {
            // A little-endian load puts the first character lowest; swapping halves, then byte
            // pairs, then neighbours reverses all eight bytes.
            prefix = ((prefix & 0x00000000ffffffffu) << 32) | (prefix >> 32);
            prefix =
                ((prefix & 0x0000ffff0000ffffu) << 16) | ((prefix >> 16) & 0x0000ffff0000ffffu);
            prefix = ((prefix & 0x00ff00ff00ff00ffu) << 8) | ((prefix >> 8) & 0x00ff00ff00ff00ffu);
        }
        // Fold A to Z to lower case in all eight bytes at once.
        constexpr std::uint64_t Ones = 0x0101010101010101u;
        const std::uint64_t low7 = prefix & (0x7f * Ones);
        const std::uint64_t atLeastA = low7 + (0x80 - 'A') * Ones;
        const std::uint64_t aboveZ = low7 + (0x7f - 'Z') * Ones;
        // Per byte, the first sum has its top bit set from 'A' up, the second from just past 'Z',
        // so they differ there only for capitals; no sum exceeds 0xbe, so nothing carries over.
        // 'C' (0x43) gives 0x82 and 0x68, and the marked 0x80 shifted by two is the 0x20 that
        // makes it 'c'. ~prefix excludes bytes from 0x80 up, whose top bit low7 has lost.
        const std::uint64_t upper = (atLeastA ^ aboveZ) & ~prefix & (0x80 * Ones);
        return prefix | (upper >> 2);
    }
    for (std::size_t i = 0; i < text.size(); ++i)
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
    // After equal prefixes, a text shorter than eight bytes skips the loop and length decides,
    // which separates "ab" from "ab" followed by a zero byte.
    return a.size() < b.size();
}

} // namespace

int SortedList::compareFrom(std::string_view a, std::string_view b, std::size_t from) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = from; i < n; ++i) {
        const unsigned char ca = folded(a[i]);
        const unsigned char cb = folded(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SortedList::add(std::string_view entry) {
    const std::size_t at = m_arenaUsed;
    // Slots hold 32-bit offsets, so an entry that would end beyond their range is refused before
    // anything changes.
    if (at + entry.size() > UINT32_MAX)
        return false;
    m_slots.push_back({prefixOf(entry), static_cast<std::uint32_t>(at),
                       static_cast<std::uint32_t>(entry.size())});
    if (m_arena.size() - at < entry.size())
        m_arena.grow(at + entry.size() + 4096, at);
    copyBytes(m_arena.data() + at, entry);
    m_arenaUsed = at + entry.size();
    m_sorted = m_slots.size() <= 1;
    return true;
}

void SortedList::adopt(SortedList &&other) {
    // Keeps runs one level deep: count, sortAll and allLists do not look for runs inside a run.
    if (!other.m_runs.empty())
        other.mergeRuns();
    if (other.m_slots.empty())
        return;
    m_runs.push_back(std::move(other));
    other.clear();
}

void SortedList::sortAll() {
    if (!m_sorted)
        sort();
    for (SortedList &run : m_runs) {
        if (!run.m_sorted)
            run.sort();
    }
}

std::vector<SortedList *> SortedList::allLists() {
    std::vector<SortedList *> lists{this};
    for (SortedList &run : m_runs)
        lists.push_back(&run);
    return lists;
}

std::size_t SortedList::count() const {
    std::size_t total = m_slots.size();
    for (const SortedList &run : m_runs)
        total += run.m_slots.size();
    return total;
}

void SortedList::mergeRuns() {
    SortedList merged;
    merged.reserve(count(), m_arenaUsed);
    forEachInOrder([&merged](std::string_view entry) { merged.add(entry); });
    // The entries arrived in order, but add marked the list unsorted.
    merged.m_sorted = true;
    *this = std::move(merged);
}

void SortedList::reserve(std::size_t entries, std::size_t bytes) {
    m_slots.reserve(entries);
    m_arena.grow(bytes, m_arenaUsed);
}

void SortedList::clear() {
    m_runs.clear();
    m_slots.clear();
    m_arenaUsed = 0;
    m_sorted = true;
}

// A stable least-significant-byte-first radix sort over the eight-byte
// prefixes, then a comparison sort inside each run of equal prefixes, which
// is short for coordinates.
void SortedList::sort() {
    m_sorted = true;
    const std::size_t n = m_slots.size();
    const auto byRest = [this](const Slot &a, const Slot &b) {
        return lessFrom(text(a), text(b), 8);
    };
    if (n < 64) {
        std::stable_sort(m_slots.begin(), m_slots.end(), [&](const Slot &a, const Slot &b) {
            return a.prefix != b.prefix ? a.prefix < b.prefix : byRest(a, b);
        });
        return;
    }
    // One pass can count all eight byte positions, since reordering slots does not change how
    // often a value occurs at a position.
    std::vector<std::array<std::size_t, 256>> counts(8);
    for (const Slot &slot : m_slots) {
        for (int b = 0; b < 8; ++b)
            ++counts[b][(slot.prefix >> (8 * b)) & 0xff];
    }
    const auto spare = std::make_unique_for_overwrite<Slot[]>(n);
    Slot *from = m_slots.data();
    Slot *to = spare.get();
    for (int b = 0; b < 8; ++b) {
        auto &count = counts[b];
        if (std::find(count.begin(), count.end(), n) != count.end())
            continue; // every prefix has the same byte here
        // Turns counts into starting places: 2, 0, 3 become 0, 2, 2.
        std::size_t start = 0;
        for (std::size_t &c : count)
            start += std::exchange(c, start);
        // Going forward keeps slots with the same byte in their order, on which the later passes
        // depend.
        for (std::size_t i = 0; i < n; ++i)
            to[count[(from[i].prefix >> (8 * b)) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    // After an odd number of passes carried out, the result lies in the spare array.
    if (from != m_slots.data())
        std::copy(from, from + n, m_slots.data());

    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && m_slots[j].prefix == m_slots[i].prefix)
            ++j;
        // Within a run the radix passes kept the order of insertion, which is
        // that of the offsets: the offset settles ties, so an unstable sort
        // with no buffer to allocate keeps equal entries in their order.
        const auto before = [this](const Slot &a, const Slot &b) {
            const int order = compareFrom(text(a), text(b), 8);
            return order != 0 ? order < 0 : a.offset < b.offset;
        };
        if (j - i > 32) {
            std::sort(m_slots.begin() + std::ptrdiff_t(i), m_slots.begin() + std::ptrdiff_t(j),
                      before);
        } else {
            for (std::size_t k = i + 1; k < j; ++k) {
                const Slot moving = m_slots[k];
                std::size_t to = k;
                for (; to > i && before(moving, m_slots[to - 1]); --to)
                    m_slots[to] = m_slots[to - 1];
                m_slots[to] = moving;
            }
        }
        i = j;
    }
}

} // namespace vesk
