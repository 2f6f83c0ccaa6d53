#include "drillfiles/sortedlist.h"

#include "files/bytecopy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace vesk {

namespace {

std::uint64_t bigEndian(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(word);
    return word;
}

void storeBigEndian(char *bytes, std::uint64_t word) {
    word = bigEndian(word);
    std::memcpy(bytes, &word, 8);
}

// Lists this long are first cut by their first bytes, so that the radix
// passes that follow run on pieces that stay in the cache.
constexpr std::size_t CutFrom = 65536;

// Radix digits of 11 bits from so many keys on, of 8 below.
constexpr std::size_t WideDigitsFrom = 4096;

// The bytes of a point's entry in their order: the zeros after the end, the
// blank, the sign, the point and the digits.
constexpr char RankedBytes[] = {'\0', ' ', '-', '.', '0', '1', '2',
                                '3',  '4', '5', '6', '7', '8', '9'};
constexpr unsigned Ranks = sizeof RankedBytes;
constexpr std::uint8_t Unranked = 0;

// Two bytes of a key (big-endian) made one radix digit of 1 to 14 x 14 in
// the same order, or Unranked: a key of ranked bytes is sorted in four passes
// over its first eight bytes instead of six of 11 bits.
struct PairRanks {
    std::array<std::uint8_t, 65536> of{};
};
constexpr PairRanks rankPairs() {
    PairRanks ranks;
    for (unsigned first = 0; first < Ranks; ++first) {
        for (unsigned second = 0; second < Ranks; ++second) {
            const unsigned pair = unsigned(static_cast<unsigned char>(RankedBytes[first])) << 8 |
                                  static_cast<unsigned char>(RankedBytes[second]);
            ranks.of[pair] = static_cast<std::uint8_t>(1 + first * Ranks + second);
        }
    }
    return ranks;
}
constexpr PairRanks PairRank = rankPairs();

// Keys whose first eight bytes are equal are put in order afterwards, one by
// one (sortRuns()). The more keys, the longer those runs, so from this many
// on a first pass by the two bytes after the eight leaves few to move.
constexpr std::size_t NinthPairFrom = 512;

// Sorts keys by the lowest Pairs pairs of bytes of their first eight,
// stable, as radixSortByHigh() does, or returns nullptr, having moved
// nothing, when a key has a byte there that is not ranked. Keys equal there
// come in the order of their next two bytes, as far as those are ranked.
template <int Pairs, typename Key> Key *radixSortByPairs(Key *keys, Key *spare, std::size_t n) {
    std::array<std::array<std::uint32_t, 1 + Ranks * Ranks>, Pairs + 1> counts{};
    const bool ninth = n >= NinthPairFrom;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t high = keys[i].high;
        for (int d = 0; d < Pairs; ++d)
            ++counts[d][PairRank.of[(high >> (16 * d)) & 0xffff]];
        if (ninth)
            ++counts[Pairs][PairRank.of[keys[i].low >> 48]];
    }
    for (int d = 0; d < Pairs; ++d) {
        if (counts[d][Unranked] != 0)
            return nullptr;
    }
    Key *from = keys;
    Key *to = spare;
    // Only an order to start from: an unranked pair here goes first, and
    // sortRuns() puts it right.
    if (auto &count = counts[Pairs]; ninth && count[PairRank.of[from[0].low >> 48]] != n) {
        std::uint32_t start = 0;
        for (std::uint32_t &c : count)
            start += std::exchange(c, start);
        for (std::size_t i = 0; i < n; ++i)
            to[count[PairRank.of[from[i].low >> 48]]++] = from[i];
        std::swap(from, to);
    }
    for (int d = 0; d < Pairs; ++d) {
        auto &count = counts[d];
        if (count[PairRank.of[(from[0].high >> (16 * d)) & 0xffff]] == n)
            continue; // every key has the same pair here
        std::uint32_t start = 0;
        for (std::uint32_t &c : count)
            start += std::exchange(c, start);
        for (std::size_t i = 0; i < n; ++i)
            to[count[PairRank.of[(from[i].high >> (16 * d)) & 0xffff]]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

// Cuts keys in place into pieces by top(key), below buckets, then sorts each
// piece by sortPiece(in, other, size), which returns where the sorted piece
// lies, in or in other (room for the largest piece), and puts it back. The
// cut is not stable, which cannot show: equal keys are equal texts, or long
// ones that sortRuns() puts in insertion order. Returns false, having moved
// nothing, when refused is not buckets and some key's top is refused.
template <typename Key, typename Top, typename SortPiece>
bool cutAndSort(Key *keys, std::size_t n, std::size_t buckets, std::size_t refused, Top top,
                SortPiece sortPiece) {
    std::vector<std::size_t> starts(buckets + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++starts[top(keys[i]) + 1];
    if (refused < buckets && starts[refused + 1] != 0)
        return false;
    std::size_t largest = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        largest = std::max(largest, starts[i]);
        starts[i] += starts[i - 1];
    }
    // Each key goes straight to the next free place of its piece, and the key
    // that stood there moves on in its turn: no second array of every key is
    // written, which on a large board was megabytes of fresh memory.
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t piece = 0; piece < buckets; ++piece) {
        for (std::size_t &at = next[piece]; at < starts[piece + 1]; ++at) {
            Key moving = keys[at];
            for (std::size_t to = top(moving); to != piece; to = top(moving))
                std::swap(moving, keys[next[to]++]);
            keys[at] = moving;
        }
    }
    const auto spare = std::make_unique_for_overwrite<Key[]>(largest);
    for (std::size_t piece = 0; piece < buckets; ++piece) {
        const std::size_t size = starts[piece + 1] - starts[piece];
        Key *const in = keys + starts[piece];
        if (size < 64) {
            // Too few for the radix passes' tables: inserted.
            for (std::size_t k = 1; k < size; ++k) {
                const Key moving = in[k];
                std::size_t at = k;
                for (; at > 0 && moving.high < in[at - 1].high; --at)
                    in[at] = in[at - 1];
                in[at] = moving;
            }
        } else if (const Key *sorted = sortPiece(in, spare.get(), size); sorted != in) {
            std::copy(sorted, sorted + size, in);
        }
    }
    return true;
}

} // namespace

std::string_view SortedList::text(const Key &key, char (&scratch)[16]) const {
    if (isLong(key)) {
        const Span span = m_spans[(key.low >> 8) & 0xffffffffu];
        return {m_arena.data() + span.offset, span.length};
    }
    storeBigEndian(scratch, key.high);
    storeBigEndian(scratch + 8, key.low);
    return {scratch, static_cast<std::size_t>(key.low & 0xff)};
}

bool SortedList::addAny(std::string_view entry) {
    const std::size_t n = entry.size();
    if (m_bytes + n > UINT32_MAX)
        return false;
    ShortEntry key;
    if (!ShortEntry::from(entry, key))
        return addLong(entry);
    m_keys.push_back({key.high, key.low});
    m_bytes += n;
    m_sorted = m_keys.size() <= 1;
    return true;
}

bool SortedList::addLong(std::string_view entry) {
    const std::size_t at = m_arenaUsed;
    if (m_arena.size() - at < entry.size())
        m_arena.grow(at + entry.size() + 4096, at);
    copyBytes(m_arena.data() + at, entry);
    m_arenaUsed = at + entry.size();
    Key key{0, 0};
    const std::size_t start = std::min(entry.size(), LongKeyBytes);
    for (std::size_t i = 0; i < start; ++i) {
        const std::uint64_t byte = folded(entry[i]);
        if (i < 8)
            key.high |= byte << (56 - 8 * i);
        else
            key.low |= byte << (56 - 8 * (i - 8));
    }
    key.low |= (std::uint64_t(m_spans.size()) << 8) | LongMark;
    m_spans.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(entry.size())});
    m_keys.push_back(key);
    m_bytes += entry.size();
    m_sorted = m_keys.size() <= 1;
    return true;
}

std::string_view SortedList::entry(std::size_t index) {
    if (!m_runs.empty())
        mergeRuns();
    if (!m_sorted)
        sort();
    return text(m_keys[index], m_entry);
}

void SortedList::adopt(SortedList &&other) {
    if (!other.m_runs.empty())
        other.mergeRuns();
    if (other.m_keys.empty())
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
    // A list that has only adopted others, as the slices' are, holds no keys
    // of its own: left out, it spares each merge a list never taken from,
    // and two slices merge as two lists.
    std::vector<SortedList *> lists;
    if (!m_keys.empty() || m_runs.empty())
        lists.push_back(this);
    for (SortedList &run : m_runs)
        lists.push_back(&run);
    return lists;
}

std::size_t SortedList::count() const {
    std::size_t total = m_keys.size();
    for (const SortedList &run : m_runs)
        total += run.m_keys.size();
    return total;
}

void SortedList::mergeRuns() {
    SortedList merged;
    merged.reserve(count());
    forEachInOrder([&merged](std::string_view entry) { merged.add(entry); });
    merged.m_sorted = true;
    *this = std::move(merged);
}

void SortedList::reserve(std::size_t entries) {
    m_keys.reserve(entries);
}

void SortedList::clear() {
    m_runs.clear();
    m_keys.clear();
    m_spans.clear();
    m_arenaUsed = 0;
    m_bytes = 0;
    m_sorted = true;
}

// Sorts keys by the lowest Digits * Bits bits of their first eight bytes
// (all of them when that is 64 or more), stable: a least-significant-digit
// first radix sort through spare, passing over the digits all keys share.
// The digits are fixed at compile time so that the counting of all of them
// in one pass is unrolled. Fewer than 2^32 keys; the sorted ones end in keys
// or in spare, whichever is returned.
template <int Bits, int Digits>
SortedList::Key *SortedList::radixSortByHigh(Key *keys, Key *spare, std::size_t n) {
    constexpr std::size_t Buckets = std::size_t(1) << Bits;
    constexpr std::uint64_t Mask = Buckets - 1;
    std::array<std::array<std::uint32_t, Buckets>, Digits> counts{};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t high = keys[i].high;
        for (int d = 0; d < Digits; ++d)
            ++counts[d][(high >> (Bits * d)) & Mask];
    }
    Key *from = keys;
    Key *to = spare;
    for (int d = 0; d < Digits; ++d) {
        auto &count = counts[d];
        if (count[(from[0].high >> (Bits * d)) & Mask] == n)
            continue; // every key has the same digit here
        std::uint32_t start = 0;
        for (std::uint32_t &c : count)
            start += std::exchange(c, start);
        for (std::size_t i = 0; i < n; ++i)
            to[count[(from[i].high >> (Bits * d)) & Mask]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

// The radix sort for n keys by their lowest Bits bits: wide digits, so fewer
// passes, where there are keys enough to pay for their tables.
template <int Bits>
SortedList::Key *SortedList::radixSortLowest(Key *keys, Key *spare, std::size_t n) {
    if (n >= WideDigitsFrom)
        return radixSortByHigh<11, (Bits + 10) / 11>(keys, spare, n);
    return radixSortByHigh<8, (Bits + 7) / 8>(keys, spare, n);
}

// A radix sort over the keys' first eight bytes, then a comparison sort
// inside each run of equal ones, which is short for coordinates.
void SortedList::sort() {
    m_sorted = true;
    const std::size_t n = m_keys.size();
    // Equal texts in short keys are equal bytes, whose order cannot show;
    // equal long ones keep the order of their spans, which is that of
    // insertion.
    const auto before = [this](const Key &a, const Key &b) {
        const int order = compare(*this, a, *this, b);
        return order != 0 ? order < 0 : a.low < b.low;
    };
    if (n < 64 || n > UINT32_MAX) {
        std::sort(m_keys.begin(), m_keys.end(), before);
        return;
    }
    Key *const keys = m_keys.data();
    if (n < CutFrom) {
        const auto spare = std::make_unique_for_overwrite<Key[]>(n);
        Key *sorted = radixSortByPairs<4>(keys, spare.get(), n);
        if (sorted == nullptr)
            sorted = radixSortLowest<64>(keys, spare.get(), n);
        if (sorted != keys)
            std::copy(sorted, sorted + n, keys);
    } else {
        // Cut by the first two bytes' rank, each piece sorted by the other
        // pairs; where a first pair is not ranked, cut by the first nine bits
        // (the first byte, and the top bit of the next, which digits, blanks
        // and signs share), each piece by the 55 bits left, in five passes of
        // 11.
        const bool cut = cutAndSort(
            keys, n, 1 + Ranks * Ranks, Unranked,
            [](const Key &key) { return PairRank.of[key.high >> 48]; },
            [](Key *in, Key *other, std::size_t size) {
                Key *sorted = radixSortByPairs<3>(in, other, size);
                return sorted != nullptr ? sorted : radixSortLowest<48>(in, other, size);
            });
        if (!cut) {
            cutAndSort(
                keys, n, 512, 512, [](const Key &key) { return key.high >> 55; },
                [](Key *in, Key *other, std::size_t size) {
                    return radixSortLowest<55>(in, other, size);
                });
        }
    }

    if (hasLong())
        sortRuns(before);
    else
        sortRuns([](const Key &a, const Key &b) { return a.low < b.low; });
}

// Sorts each run of keys with equal first eight bytes by before; a list of
// short keys only needs no more than their other eight for that. One look
// at each key finds the few out of place, each inserted back into its run;
// a run long enough to make that slow is sorted whole instead.
template <typename Before> void SortedList::sortRuns(Before before) {
    Key *const keys = m_keys.data();
    const std::size_t n = m_keys.size();
    std::size_t run = 0; // where the run of the key before began
    for (std::size_t i = 1; i < n; ++i) {
        if (keys[i].high != keys[i - 1].high) {
            run = i;
            continue;
        }
        if (!before(keys[i], keys[i - 1]))
            continue;
        if (i - run >= 32) {
            std::size_t end = i + 1;
            while (end < n && keys[end].high == keys[run].high)
                ++end;
            std::sort(keys + run, keys + end, before);
            i = end - 1;
            continue;
        }
        const Key moving = keys[i];
        std::size_t at = i;
        for (; at > run && before(moving, keys[at - 1]); --at)
            keys[at] = keys[at - 1];
        keys[at] = moving;
    }
}

} // namespace vesk
