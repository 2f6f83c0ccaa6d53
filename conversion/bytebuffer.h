#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace vesk {

// A block of bytes left uninitialised: the reader, the writers and the sorted
// list fill megabytes of buffer themselves, and zeroing them first costs a
// pass over memory for nothing.
class ByteBuffer {
public:
    explicit ByteBuffer(std::size_t size = 0)
        : m_bytes(std::make_unique_for_overwrite<char[]>(size)), m_size(size) {}

    char *data() { return m_bytes.get(); }
    const char *data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

    // Grows to at least size bytes, keeping the first keep of them.
    void grow(std::size_t size, std::size_t keep) {
        if (size <= m_size)
            return;
        size = std::max(size, 2 * m_size);
        auto bigger = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(bigger.get(), m_bytes.get(), std::min(keep, m_size));
        m_bytes = std::move(bigger);
        m_size = size;
    }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size;
};

} // namespace vesk
