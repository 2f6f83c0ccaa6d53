#pragma once

#include <cstddef>

namespace vesk {

// A large board's model is read in parts; the records of one list that came
// from one part, through the list's own iterators, so that a reader of the
// whole list can go part by part on threads and join in board order.
template <typename List> class PartRecords {
public:
    using iterator = typename List::iterator;
    PartRecords(const List &list, std::size_t part, std::size_t parts)
        : m_list(list), m_part(part), m_parts(parts) {}
    iterator begin() const { return iterator(&m_list, m_part); }
    iterator end() const {
        return m_part + 1 < m_parts ? iterator(&m_list, m_part + 1) : m_list.end();
    }

private:
    const List &m_list;
    std::size_t m_part;
    std::size_t m_parts;
};

// How many parts the list's records came from, the empty ones at its end
// left out: an iterator made at a part settles on the first record there
// or after, the list's end past the last.
template <typename List> std::size_t partsOf(const List &list) {
    std::size_t parts = 0;
    while (typename List::iterator(&list, parts) != list.end())
        ++parts;
    return parts;
}

} // namespace vesk
