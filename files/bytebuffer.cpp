/*
 * Flushes before growing, so memory grows only when flushing falls short.
 */
#include "files/bytebuffer.h"

namespace vesk {

char *BufferedOutput::roomAfterFlush(std::size_t n) {
    flush();
    m_buffer.grow(m_used + n, m_used);
    return m_buffer.data() + m_used;
}

} // namespace vesk
