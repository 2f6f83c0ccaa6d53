#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace vesk {

// A block of bytes left uninitialised: the reader, the writers and the sorted
// list fill megabytes of buffer themselves, and zeroing them first costs a
// pass over memory for nothing.
class ByteBuffer {
public:
    explicit ByteBuffer(std::size_t size = 0)
        : m_bytes(std::make_unique_for_overwrite<char[]>(size)), m_size(size) {}
    // A buffer moved from is empty, so that whoever goes on using it grows it
    // first instead of writing where its bytes were.
    ByteBuffer(ByteBuffer &&other) noexcept
        : m_bytes(std::move(other.m_bytes)), m_size(std::exchange(other.m_size, 0)) {}
    ByteBuffer &operator=(ByteBuffer &&other) noexcept {
        m_bytes = std::move(other.m_bytes);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }

    char *data() { return m_bytes.get(); }
    const char *data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

    // Grows to at least size bytes, keeping the first keep of them.
    void grow(std::size_t size, std::size_t keep) {
        if (size <= m_size)
            return;
        size = std::max(size, 2 * m_size);
        auto bigger = std::make_unique_for_overwrite<char[]>(size);
        if (const std::size_t kept = std::min(keep, m_size); kept > 0)
            std::memcpy(bigger.get(), m_bytes.get(), kept);
        m_bytes = std::move(bigger);
        m_size = size;
    }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size;
};

// Output built at the end of a buffer: a caller asks for room, writes there,
// and says where it stopped. When the room runs out, flush() hands the bytes
// on; an output that keeps everything in memory keeps them instead.
class BufferedOutput {
public:
    // Room for n more bytes; write them there, then call wrote().
    char *room(std::size_t n) {
        if (m_used + n > m_buffer.size()) [[unlikely]]
            return roomAfterFlush(n);
        return m_buffer.data() + m_used;
    }
    void wrote(const char *end) { m_used = static_cast<std::size_t>(end - m_buffer.data()); }
    void writeBytes(std::string_view bytes) {
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        m_used += bytes.size();
    }

protected:
    explicit BufferedOutput(std::size_t size) : m_buffer(size) {}
    ~BufferedOutput() = default;
    BufferedOutput(BufferedOutput &&other) noexcept
        : m_buffer(std::move(other.m_buffer)), m_used(std::exchange(other.m_used, 0)) {}
    BufferedOutput &operator=(BufferedOutput &&other) noexcept {
        m_buffer = std::move(other.m_buffer);
        m_used = std::exchange(other.m_used, 0);
        return *this;
    }

    // Hands on the bytes buffered so far and empties the buffer.
    virtual void flush() = 0;
    // Out of line, so that the writers' hot loops need no stack frame.
    char *roomAfterFlush(std::size_t n);

    ByteBuffer m_buffer;
    std::size_t m_used = 0;
};

} // namespace vesk
