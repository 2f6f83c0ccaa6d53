#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler can build a function for a wider CPU than the rest,
// the searches below run 32 bytes a step on CPUs with AVX2.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VESK_WIDE_SEARCH 1
#endif

namespace vesk::bytesearch {

// How far past the end of a searched range the searches below may read:
// whoever searches a buffer gives it that many readable bytes more.
inline constexpr std::size_t ReadAhead = 32;

// A byte found, and the start of the line it stands on.
struct LineHit {
    const char *line = nullptr;
    const char *at = nullptr;
};

#if defined(__SSE2__)
// All ones in the first count bytes (at most 16), zero in the rest.
inline __m128i firstBytes(std::ptrdiff_t count) {
    static constexpr std::array<signed char, 32> Firsts = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                           -1, -1, -1, -1, -1, -1, -1, -1};
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(Firsts.data() + 16 - count));
}
#endif

// The line ends from from up to to: each LF, and each CR that no LF follows
// (the byte at to is looked at). Ranges side by side add up, wherever they
// meet.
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
        count += total(_mm_and_si128(block(p), firstBytes(to - p)));
    }
#else
    for (; p < to; ++p)
        count += *p == '\n' || (*p == '\r' && p[1] != '\n');
#endif
    return count;
}

// The start of the line that at stands on, not before from, for a search
// that has counted the line ends before block (at most at): those from block
// to the line's start are added to lineEnds, if the search counts them.
template <bool CountLines = true>
inline LineHit lineOf(const char *from, const char *block, const char *at, std::size_t &lineEnds) {
    const char *line = at;
    while (line > from && line[-1] != '\n' && line[-1] != '\r')
        --line;
    if constexpr (CountLines) {
        if (line > block)
            lineEnds += countLineEnds(block, line);
    }
    return LineHit{line, at};
}

// A choice of bytes to look for: up to four are looked for sixteen or 64
// bytes a step, more a byte at a time.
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

    // The first byte from p on, before limit, that is one of the choice and
    // that accept(byte) takes, with the start of its line (p at the
    // earliest); the line ends before that start are added to lineEnds,
    // counted as countLineEnds() counts them. Without such a byte the found
    // byte is null and every line end before limit is added. One pass over
    // the bytes does both: passing over the lines that hold no keyword is
    // most of the work on a large board. Without CountLines, lineEnds is
    // left as it is, and the search costs half as much.
    template <bool CountLines, typename Accept>
    LineHit findAcceptedIn(const char *p, const char *limit, std::size_t &lineEnds,
                           const Accept &accept) const {
        const char *const from = p;
        const auto accepted = [&](const char *block, std::uint32_t hits) {
            return acceptedOf(block, hits, accept);
        };
#if defined(__SSE2__)
        if (m_count <= m_bytes.size()) {
#if defined(VESK_WIDE_SEARCH)
            if (__builtin_cpu_supports("avx2"))
                return findAcceptedWide<CountLines>(p, limit, lineEnds, accept);
#endif
            const __m128i b0 = _mm_set1_epi8(m_bytes[0]);
            const __m128i b1 = _mm_set1_epi8(m_bytes[1]);
            const __m128i b2 = _mm_set1_epi8(m_bytes[2]);
            const __m128i b3 = _mm_set1_epi8(m_bytes[3]);
            const __m128i lf = _mm_set1_epi8('\n');
            const __m128i cr = _mm_set1_epi8('\r');
            const __m128i zero = _mm_setzero_si128();
            const auto load = [](const char *at) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            };
            const auto hitsOf = [&](__m128i v) {
                return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, b0), _mm_cmpeq_epi8(v, b1)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, b2), _mm_cmpeq_epi8(v, b3)));
            };
            const auto bits = [](__m128i v) {
                return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
            };
            // All ones at each LF and each CR that no LF follows.
            const auto endsOf = [&](const char *at) {
                const __m128i v = load(at);
                const __m128i nextLf = _mm_cmpeq_epi8(load(at + 1), lf);
                return _mm_or_si128(_mm_cmpeq_epi8(v, lf),
                                    _mm_andnot_si128(nextLf, _mm_cmpeq_epi8(v, cr)));
            };
            // 255 for each line end, summed in two halves: a reader's window
            // (a few MB at most) leaves their low 32 bits enough.
            __m128i sums = zero;
            const auto addEnds = [&](__m128i ends) {
                if constexpr (CountLines)
                    sums = _mm_add_epi64(sums, _mm_sad_epu8(ends, zero));
            };
            const auto found = [&](const char *block, const char *at) {
                const auto half = [](__m128i v) {
                    return static_cast<std::size_t>(
                        static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)));
                };
                if constexpr (CountLines)
                    lineEnds += (half(sums) + half(_mm_srli_si128(sums, 8))) / 255;
                return at != nullptr ? lineOf<CountLines>(from, block, at, lineEnds) : LineHit{};
            };
            // Two blocks a step, tested at once.
            for (; limit - p >= 32; p += 32) {
                const __m128i first = hitsOf(load(p));
                const __m128i second = hitsOf(load(p + 16));
                if (bits(_mm_or_si128(first, second)) != 0) {
                    if (const char *const at = accepted(p, bits(first)))
                        return found(p, at);
                    addEnds(endsOf(p));
                    if (const char *const at = accepted(p + 16, bits(second)))
                        return found(p + 16, at);
                    addEnds(endsOf(p + 16));
                    continue;
                }
                addEnds(endsOf(p));
                addEnds(endsOf(p + 16));
            }
            // The last blocks, the bytes from limit on masked off.
            for (; p < limit; p += 16) {
                __m128i hits = hitsOf(load(p));
                __m128i ends = endsOf(p);
                if (limit - p < 16) {
                    const __m128i keep = firstBytes(limit - p);
                    hits = _mm_and_si128(hits, keep);
                    ends = _mm_and_si128(ends, keep);
                }
                if (const char *const at = accepted(p, bits(hits)))
                    return found(p, at);
                addEnds(ends);
            }
            return found(limit, nullptr);
        }
#endif
        for (; p < limit; p += 16) {
            std::uint32_t hits = 0;
            const std::ptrdiff_t size = limit - p < 16 ? limit - p : 16;
            for (std::ptrdiff_t i = 0; i < size; ++i)
                hits |= has(p[i]) ? std::uint32_t(1) << i : 0;
            if (const char *const at = accepted(p, hits))
                return lineOf<CountLines>(from, p, at, lineEnds);
            if constexpr (CountLines)
                lineEnds += countLineEnds(p, p + size);
        }
        return LineHit{};
    }

private:
    // The first byte of a block's hits that accept takes; null if none.
    template <typename Accept>
    static const char *acceptedOf(const char *block, std::uint64_t hits, const Accept &accept) {
        for (; hits != 0; hits &= hits - 1) {
            const char *const at = block + std::countr_zero(hits);
            if (accept(at))
                return at;
        }
        return nullptr;
    }

#if defined(VESK_WIDE_SEARCH)
    // findAcceptedIn() with blocks of 64 bytes, the last ones of 32; for at
    // most four bytes. Line ends are summed in byte lanes, and where a byte
    // is found its line's start is read from the block's line-end bits.
    // Written without lambdas: they would not take the wider instructions.
    template <bool CountLines, typename Accept>
    __attribute__((target("avx2,popcnt,lzcnt"))) LineHit
    findAcceptedWide(const char *p, const char *limit, std::size_t &lineEnds,
                     const Accept &accept) const {
        const char *const from = p;
        const __m256i b0 = _mm256_set1_epi8(m_bytes[0]);
        const __m256i b1 = _mm256_set1_epi8(m_bytes[1]);
        const __m256i b2 = _mm256_set1_epi8(m_bytes[2]);
        const __m256i b3 = _mm256_set1_epi8(m_bytes[3]);
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i zero = _mm256_setzero_si256();
        // Line ends counted in byte lanes (up to 2 a step, so 127 steps),
        // then moved to four 64-bit lanes.
        __m256i counts = zero;
        __m256i sums = zero;
        int steps = 0;
        for (; limit - p >= 64; p += 64) {
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
            const __m256i h0 = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(v0, b0), _mm256_cmpeq_epi8(v0, b1)),
                _mm256_or_si256(_mm256_cmpeq_epi8(v0, b2), _mm256_cmpeq_epi8(v0, b3)));
            const __m256i h1 = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(v1, b0), _mm256_cmpeq_epi8(v1, b1)),
                _mm256_or_si256(_mm256_cmpeq_epi8(v1, b2), _mm256_cmpeq_epi8(v1, b3)));
            __m256i e0 = zero;
            __m256i e1 = zero;
            if constexpr (CountLines) {
                e0 = endsOf(v0, p + 1, lf, cr);
                e1 = endsOf(v1, p + 33, lf, cr);
            }
            if (!_mm256_testz_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h0, h1))) {
                const std::uint64_t hits =
                    static_cast<std::uint32_t>(_mm256_movemask_epi8(h0)) |
                    std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(h1))) << 32;
                if (const char *const at = acceptedOf(p, hits, accept)) {
                    if constexpr (!CountLines)
                        return lineOf<false>(from, p, at, lineEnds);
                    const std::uint64_t ends =
                        static_cast<std::uint32_t>(_mm256_movemask_epi8(e0)) |
                        std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(e1))) << 32;
                    return wideHit(from, p, at, ends, counts, sums, lineEnds);
                }
            }
            if constexpr (CountLines) {
                counts = _mm256_sub_epi8(_mm256_sub_epi8(counts, e0), e1);
                if (++steps == 127) {
                    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(counts, zero));
                    counts = zero;
                    steps = 0;
                }
            }
        }
        static constexpr std::array<signed char, 64> Firsts = {
            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        for (; p < limit; p += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            __m256i h = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(v, b0), _mm256_cmpeq_epi8(v, b1)),
                _mm256_or_si256(_mm256_cmpeq_epi8(v, b2), _mm256_cmpeq_epi8(v, b3)));
            __m256i e = zero;
            if constexpr (CountLines)
                e = endsOf(v, p + 1, lf, cr);
            if (limit - p < 32) { // the bytes from limit on masked off
                const __m256i keep = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i *>(Firsts.data() + 32 - (limit - p)));
                h = _mm256_and_si256(h, keep);
                e = _mm256_and_si256(e, keep);
            }
            const auto hits = static_cast<std::uint32_t>(_mm256_movemask_epi8(h));
            if (const char *const at = hits != 0 ? acceptedOf(p, hits, accept) : nullptr) {
                if constexpr (!CountLines)
                    return lineOf<false>(from, p, at, lineEnds);
                const auto ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(e));
                return wideHit(from, p, at, ends, counts, sums, lineEnds);
            }
            // At most one a lane, and this loop runs twice at most.
            counts = _mm256_sub_epi8(counts, e);
        }
        if constexpr (CountLines)
            addWideCounts(counts, sums, lineEnds);
        return LineHit{};
    }

    // All ones at each LF and each CR that no LF follows, of the 32 bytes v;
    // next is where the byte after v's first stands.
    __attribute__((target("avx2"))) static __m256i endsOf(__m256i v, const char *next, __m256i lf,
                                                          __m256i cr) {
        const __m256i nextLf =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(next)), lf);
        return _mm256_or_si256(_mm256_cmpeq_epi8(v, lf),
                               _mm256_andnot_si256(nextLf, _mm256_cmpeq_epi8(v, cr)));
    }

    // The byte lanes' and the 64-bit lanes' line ends, added to lineEnds.
    __attribute__((target("avx2"))) static void addWideCounts(__m256i counts, __m256i sums,
                                                              std::size_t &lineEnds) {
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(counts, _mm256_setzero_si256()));
        const __m128i halves =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        lineEnds += static_cast<std::size_t>(_mm_cvtsi128_si64(halves) +
                                             _mm_cvtsi128_si64(_mm_srli_si128(halves, 8)));
    }

    // A byte found at at in the block from block on, whose line-end bits
    // are ends: the line ends before it are counted, and its line's start is
    // found after the last of them, or before the block where it has none.
    __attribute__((target("avx2,popcnt,lzcnt"))) static LineHit
    wideHit(const char *from, const char *block, const char *at, std::uint64_t ends, __m256i counts,
            __m256i sums, std::size_t &lineEnds) {
        addWideCounts(counts, sums, lineEnds);
        const std::uint64_t before = ends & ((std::uint64_t(1) << (at - block)) - 1);
        if (before == 0)
            return lineOf(from, block, at, lineEnds);
        lineEnds += static_cast<std::size_t>(std::popcount(before));
        return LineHit{block + (64 - std::countl_zero(before)), at};
    }
#endif

    std::array<bool, 256> m_table{};
    std::array<char, 4> m_bytes{};
    std::size_t m_count = 0;
};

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
