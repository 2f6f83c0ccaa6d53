#pragma once

#include "bytebuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The drill points' sorting device: texts in ascending order, compared
// character by character with letters folded to one case, the shorter of two
// texts where one begins the other first. Equal entries stay, in the order
// they were added. It holds any number of entries; they are ordered once,
// when first read back, which gives the same order as inserting each at its
// place but costs O(n log n) instead of O(n^2).
class SortedList {
public:
    // False, adding nothing, once the entries fill 4 GiB.
    bool add(std::string_view entry);
    std::size_t count() const { return m_slots.size(); }
    // The entry at index in sorted order, from 0.
    std::string_view entry(std::size_t index) {
        if (!m_sorted)
            sort();
        return text(m_slots[index]);
    }
    void clear();
    void reserve(std::size_t entries, std::size_t bytes);

    // True when a comes before b in the list's order.
    static bool comesBefore(std::string_view a, std::string_view b);

private:
    struct Slot {
        std::uint64_t prefix; // first eight folded bytes, big-endian, zero-padded
        std::uint32_t offset;
        std::uint32_t length;
    };
    void sort();
    std::string_view text(const Slot &slot) const {
        return {m_arena.data() + slot.offset, slot.length};
    }

    ByteBuffer m_arena; // every entry, back to back
    std::size_t m_arenaUsed = 0;
    std::vector<Slot> m_slots;
    bool m_sorted = true;
};

} // namespace vesk
