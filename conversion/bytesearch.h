#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::bytesearch {

// How far past the end of a searched range the searches below may read:
// whoever searches a buffer gives it that many readable bytes more.
inline constexpr std::size_t ReadAhead = 32;

// A choice of bytes to look for: up to four are looked for sixteen bytes a
// step, more a byte at a time.
class ByteChoice {
public:
    void add(char c) {
        if (m_table[static_cast<unsigned char>(c)])
            return;
        m_table[static_cast<unsigned char>(c)] = true;
        if (m_count < m_bytes.size()) {
            // The free places repeat the first byte, so all four may be compared.
            if (m_count == 0)
                m_bytes.fill(c);
            m_bytes[m_count] = c;
        }
        ++m_count;
    }
    bool has(char c) const { return m_table[static_cast<unsigned char>(c)]; }

    // The first byte from p on, before limit, that is one of the choice;
    // limit when none is.
    const char *findIn(const char *p, const char *limit) const {
#if defined(__SSE2__)
        if (m_count <= m_bytes.size()) {
            const __m128i b0 = _mm_set1_epi8(m_bytes[0]);
            const __m128i b1 = _mm_set1_epi8(m_bytes[1]);
            const __m128i b2 = _mm_set1_epi8(m_bytes[2]);
            const __m128i b3 = _mm_set1_epi8(m_bytes[3]);
            for (; p < limit; p += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                const __m128i hits =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, b0), _mm_cmpeq_epi8(v, b1)),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, b2), _mm_cmpeq_epi8(v, b3)));
                if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
                    const char *const hit = p + __builtin_ctz(static_cast<unsigned>(mask));
                    return hit < limit ? hit : limit;
                }
            }
            return limit;
        }
#endif
        while (p < limit && !has(*p))
            ++p;
        return p;
    }

private:
    std::array<bool, 256> m_table{};
    std::array<char, 4> m_bytes{};
    std::size_t m_count = 0;
};

// The line ends from from up to to: each CR, and each LF that does not follow
// a CR. from must not stand between a CR and its LF, nor to.
inline std::size_t countLineEnds(const char *from, const char *to) {
    std::size_t count = 0;
    const char *p = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    // Each byte counts one for a CR or an LF, less one for a CR that an LF
    // follows: at most one a block, so 255 blocks fit in the bytes' sums.
    const auto block = [&](const char *at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1));
        const __m128i isCr = _mm_cmpeq_epi8(v, cr);
        const __m128i pair = _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lf));
        return _mm_sub_epi8(_mm_add_epi8(isCr, _mm_cmpeq_epi8(v, lf)), pair); // negated
    };
    const auto total = [&](__m128i sums) {
        const __m128i both = _mm_sad_epu8(_mm_sub_epi8(zero, sums), zero);
        return static_cast<std::size_t>(_mm_cvtsi128_si32(both)) +
               static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(both, 8)));
    };
    for (auto blocks = static_cast<std::size_t>(to - p) / 16; blocks > 0;) {
        const std::size_t now = blocks < 255 ? blocks : 255;
        blocks -= now;
        __m128i sums = zero;
        for (const char *const stop = p + 16 * now; p != stop; p += 16)
            sums = _mm_add_epi8(sums, block(p));
        count += total(sums);
    }
    if (p < to) {
        // The last bytes as one more block, those past to masked off.
        static constexpr std::array<signed char, 32> Firsts = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                               -1, -1, -1, -1, -1, -1, -1, -1};
        const __m128i keep =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(Firsts.data() + 16 - (to - p)));
        count += total(_mm_and_si128(block(p), keep));
    }
#else
    bool afterCr = false;
    for (; p < to; ++p) {
        count += *p == '\r' || (*p == '\n' && !afterCr);
        afterCr = *p == '\r';
    }
#endif
    return count;
}

// What the 32 bytes from p are, a bit for each, the first byte lowest.
struct ByteKinds {
    std::uint32_t digits = 0;
    std::uint32_t zeros = 0;
    std::uint32_t blanks = 0; // spaces
    std::uint32_t lineEnds = 0;
};
inline ByteKinds kindsOf32(const char *p) {
    ByteKinds kinds;
#if defined(__SSE2__)
    const auto masks = [&](const char *at, int shift) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        // A digit less '0' is at most 9, as an unsigned byte.
        const __m128i fromZero = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
        const __m128i end = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
        const auto bits = [shift](__m128i m) {
            return static_cast<std::uint32_t>(_mm_movemask_epi8(m)) << shift;
        };
        kinds.digits |= bits(digit);
        kinds.zeros |= bits(_mm_cmpeq_epi8(fromZero, _mm_setzero_si128()));
        kinds.blanks |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        kinds.lineEnds |= bits(end);
    };
    masks(p, 0);
    masks(p + 16, 16);
#else
    for (int i = 0; i < 32; ++i) {
        const std::uint32_t bit = std::uint32_t(1) << i;
        kinds.digits |= p[i] >= '0' && p[i] <= '9' ? bit : 0;
        kinds.zeros |= p[i] == '0' ? bit : 0;
        kinds.blanks |= p[i] == ' ' ? bit : 0;
        kinds.lineEnds |= p[i] == '\r' || p[i] == '\n' ? bit : 0;
    }
#endif
    return kinds;
}

} // namespace vesk::bytesearch
