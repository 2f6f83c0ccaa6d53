#pragma once

#include "drillfiles/shortentry.h"
#include "files/bytebuffer.h"
#include "files/entryorder.h"
#include "files/workerthreads.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vesk {

// The drill points' sorting device: texts in ascending order, compared
// character by character with letters folded to one case, the shorter of two
// texts where one begins the other first. Equal entries stay, in the order
// they were added. It holds any number of entries; they are ordered once,
// when first read back, which gives the same order as inserting each at its
// place but costs O(n log n) instead of O(n^2).
//
// Each entry is held in a 16-byte key that is sorted and merged alone. A
// point's entry (digits, signs, points and blanks, up to 15 bytes) lives in
// its key whole; only longer entries, and entries with letters, keep their
// text in an arena beside the keys.
class SortedList {
public:
    // The order's rules, in conversion/entryorder.h.
    static constexpr unsigned char folded(char c) { return foldedForOrder(c); }
    static int compareFrom(std::string_view a, std::string_view b, std::size_t from) {
        return compareEntriesFrom(a, b, from);
    }

    // False, adding nothing, once the entries fill 4 GiB.
    bool add(std::string_view entry);
    std::size_t count() const;
    // The entry at index in sorted order, from 0; the text stays valid until
    // the next call.
    std::string_view entry(std::size_t index);
    void clear();
    // Takes over every entry of other, as if each had been added after this
    // list's own, in other's order, and leaves other empty. Other may have
    // been sorted already (on another thread): the two are then merged as
    // they are read, not sorted again.
    void adopt(SortedList &&other);

    // Calls visit with every entry in sorted order; faster than entry() for
    // a list made of adopted parts. A visit that also takes a ShortEntry is
    // given short entries as that, without spelling them out.
    template <typename Visit> void forEachInOrder(Visit visit);

    // The same order cut into up to pieces consecutive pieces, each handled
    // on a thread of its own, in two rounds: first measure(piece, entry) for
    // each entry of each piece in no particular order; then, when
    // ready(pieceCount) on the calling thread returns true, visit(piece,
    // entry) for the entries of each piece in order. Returns the number of
    // pieces, or 0 when ready refused. Measure and visit may take ShortEntry
    // too, as above.
    template <typename Measure, typename Ready, typename Visit>
    std::size_t forEachInOrderInPieces(std::size_t pieces, Measure measure, Ready ready,
                                       Visit visit);
    void reserve(std::size_t entries);

private:
    // An entry's first bytes, big-endian, zero-padded, so that keys compare
    // as their texts do. In a short key, bytes 0 to 14 are the entry itself
    // and the last byte its length. In a long key the first eleven bytes are
    // the folded start of the text, then the index of its span in the arena
    // and the mark LongMark.
    struct Key {
        std::uint64_t high;
        std::uint64_t low;
    };
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    static constexpr std::uint64_t LongMark = 0xff;
    static constexpr std::size_t LongKeyBytes = 11;
    static bool isLong(const Key &key) { return (key.low & 0xff) == LongMark; }
    // The text of key; a short key's is spelt out into scratch.
    std::string_view text(const Key &key, char (&scratch)[16]) const;
    // Calls visit(leading..., entry) with key's entry: a ShortEntry where visit
    // takes one and the key is short, else its text.
    template <typename Visit, typename... Leading>
    void visitKey(const Key &key, char (&scratch)[16], Visit &visit, Leading... leading) const;
    bool hasLong() const { return !m_spans.empty(); }
    static int compare(const SortedList &la, const Key &a, const SortedList &lb, const Key &b);
    bool addAny(std::string_view entry);
    bool addLong(std::string_view entry);
    template <int Bits, int Digits>
    static Key *radixSortByHigh(Key *keys, Key *spare, std::size_t n);
    template <int Bits> static Key *radixSortLowest(Key *keys, Key *spare, std::size_t n);
    void sort();
    template <typename Before> void sortRuns(Before before);
    void sortAll();
    void mergeRuns();
    std::vector<SortedList *> allLists();
    // Visits, in order, the entries of lists from begin[i] to end[i] of each.
    template <typename Visit>
    static void merge(const std::vector<SortedList *> &lists, std::vector<std::size_t> next,
                      const std::vector<std::size_t> &end, Visit visit);
    // The same for up to MaxShortMerge lists of short keys only, compared as
    // words.
    static constexpr std::size_t MaxShortMerge = 64;
    template <typename Visit>
    static void mergeShort(const std::vector<SortedList *> &lists, std::vector<std::size_t> next,
                           const std::vector<std::size_t> &end, Visit visit);

    std::vector<Key> m_keys;
    ByteBuffer m_arena; // the texts of long entries, back to back
    std::size_t m_arenaUsed = 0;
    std::vector<Span> m_spans; // long entries, in the order they came
    std::size_t m_bytes = 0;   // of all entries
    bool m_sorted = true;
    std::vector<SortedList> m_runs; // adopted lists, in the order they came
    char m_entry[16];               // entry()'s spelt-out text
};

// Most entries are short, added where the keys have room: that path is kept
// small enough to be inlined into the scan.
inline bool SortedList::add(std::string_view entry) {
    ShortEntry key;
    if (m_keys.size() < m_keys.capacity() && m_bytes + entry.size() <= UINT32_MAX &&
        ShortEntry::from(entry, key)) [[likely]] {
        m_keys.push_back({key.high, key.low});
        m_bytes += entry.size();
        m_sorted = false;
        return true;
    }
    return addAny(entry);
}

inline int SortedList::compare(const SortedList &la, const Key &a, const SortedList &lb,
                               const Key &b) {
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (!isLong(a) && !isLong(b))
        return a.low < b.low ? -1 : (a.low > b.low ? 1 : 0);
    const std::uint64_t aStart = a.low >> 40;
    const std::uint64_t bStart = b.low >> 40;
    if (aStart != bStart)
        return aStart < bStart ? -1 : 1;
    char aScratch[16];
    char bScratch[16];
    return compareFrom(la.text(a, aScratch), lb.text(b, bScratch), LongKeyBytes);
}

template <typename Visit, typename... Leading>
void SortedList::visitKey(const Key &key, char (&scratch)[16], Visit &visit,
                          Leading... leading) const {
    if constexpr (std::is_invocable_v<Visit &, Leading..., const ShortEntry &>) {
        if (!isLong(key)) {
            visit(leading..., ShortEntry{key.high, key.low});
            return;
        }
    }
    visit(leading..., text(key, scratch));
}

template <typename Visit>
void SortedList::mergeShort(const std::vector<SortedList *> &lists, std::vector<std::size_t> next,
                            const std::vector<std::size_t> &end, Visit visit) {
    // Equal short keys are equal texts, whose order cannot show.
    const auto before = [](const Key &a, const Key &b) {
        return a.high < b.high || (a.high == b.high && a.low < b.low);
    };
    if (lists.size() == 2) {
        const Key *a = lists[0]->m_keys.data();
        const Key *b = lists[1]->m_keys.data();
        std::size_t i = next[0];
        std::size_t j = next[1];
        // The list to take from is chosen by arithmetic, not by a jump:
        // between two slices of a board it is as good as random.
        while (i < end[0] && j < end[1]) {
            const Key x = a[i];
            const Key y = b[j];
            const bool fromB = (y.high < x.high) | ((y.high == x.high) & (y.low < x.low));
            const std::uint64_t pick = 0 - static_cast<std::uint64_t>(fromB);
            j += fromB;
            i += !fromB;
            visit(ShortEntry{(y.high & pick) | (x.high & ~pick), (y.low & pick) | (x.low & ~pick)});
        }
        for (; i < end[0]; ++i)
            visit(ShortEntry{a[i].high, a[i].low});
        for (; j < end[1]; ++j)
            visit(ShortEntry{b[j].high, b[j].low});
        return;
    }
    // A tree of losers over the lists' heads, as in merge(); a list run out
    // shows a head no short key has, above every other. The tree lives on
    // the stack, where the lines written cannot alias it.
    constexpr Key RunOut{~std::uint64_t(0), ~std::uint64_t(0)};
    const std::size_t k = lists.size();
    std::size_t leaves = 1;
    while (leaves < k)
        leaves *= 2;
    std::array<Key, MaxShortMerge> heads;
    std::array<const Key *, MaxShortMerge> at;
    std::array<const Key *, MaxShortMerge> stop;
    std::array<std::uint32_t, 2 * MaxShortMerge> winners;
    std::array<std::uint32_t, MaxShortMerge> losers;
    for (std::size_t i = 0; i < leaves; ++i) {
        heads[i] = RunOut;
        at[i] = stop[i] = nullptr;
        if (i < k) {
            at[i] = lists[i]->m_keys.data() + next[i];
            stop[i] = lists[i]->m_keys.data() + end[i];
            if (at[i] < stop[i])
                heads[i] = *at[i];
        }
        winners[leaves + i] = static_cast<std::uint32_t>(i);
    }
    for (std::size_t node = leaves; node-- > 1;) {
        const std::uint32_t a = winners[2 * node];
        const std::uint32_t b = winners[2 * node + 1];
        const bool bWins = before(heads[b], heads[a]);
        winners[node] = bWins ? b : a;
        losers[node] = bWins ? a : b;
    }
    std::uint32_t winner = winners[1];
    for (;;) {
        const Key head = heads[winner];
        if (head.low == RunOut.low)
            return;
        visit(ShortEntry{head.high, head.low});
        const Key *following = ++at[winner];
        heads[winner] = following < stop[winner] ? *following : RunOut;
        for (std::size_t node = (leaves + winner) / 2; node >= 1; node /= 2) {
            if (before(heads[losers[node]], heads[winner]))
                std::swap(losers[node], winner);
        }
    }
}

template <typename Visit>
void SortedList::merge(const std::vector<SortedList *> &lists, std::vector<std::size_t> next,
                       const std::vector<std::size_t> &end, Visit visit) {
    if (lists.size() <= MaxShortMerge &&
        std::none_of(lists.begin(), lists.end(),
                     [](const SortedList *list) { return list->hasLong(); })) {
        if constexpr (std::is_invocable_v<Visit &, const ShortEntry &>) {
            mergeShort(lists, std::move(next), end, visit);
        } else {
            char spelt[16];
            mergeShort(lists, std::move(next), end, [&](const ShortEntry &entry) {
                visit(lists.front()->text(Key{entry.high, entry.low}, spelt));
            });
        }
        return;
    }
    char scratch[16];
    if (lists.size() == 2) {
        // Two lists, as on two CPUs: of equal entries the first list's first.
        const std::vector<Key> &a = lists[0]->m_keys;
        const std::vector<Key> &b = lists[1]->m_keys;
        std::size_t i = next[0];
        std::size_t j = next[1];
        while (i < end[0] && j < end[1]) {
            if (compare(*lists[1], b[j], *lists[0], a[i]) < 0)
                lists[1]->visitKey(b[j++], scratch, visit);
            else
                lists[0]->visitKey(a[i++], scratch, visit);
        }
        for (; i < end[0]; ++i)
            lists[0]->visitKey(a[i], scratch, visit);
        for (; j < end[1]; ++j)
            lists[1]->visitKey(b[j], scratch, visit);
        return;
    }
    // A tree of losers over the lists' heads: each inner node holds the list
    // that lost the match there, so that the next winner takes one match a
    // level. Of equal entries the one from the earlier list wins, so the
    // order stays that of insertion; a list run out loses every match.
    const std::size_t k = lists.size();
    std::size_t leaves = 1;
    while (leaves < k)
        leaves *= 2;
    // Leaves beyond the lists stand for lists run out from the start.
    const auto beats = [&](std::size_t i, std::size_t j) {
        if (i >= k || next[i] == end[i])
            return false;
        if (j >= k || next[j] == end[j])
            return true;
        const int order =
            compare(*lists[i], lists[i]->m_keys[next[i]], *lists[j], lists[j]->m_keys[next[j]]);
        return order != 0 ? order < 0 : i < j;
    };
    std::vector<std::size_t> winners(2 * leaves);
    std::vector<std::size_t> losers(leaves);
    for (std::size_t i = 0; i < leaves; ++i)
        winners[leaves + i] = i;
    for (std::size_t node = leaves; node-- > 1;) {
        const std::size_t a = winners[2 * node];
        const std::size_t b = winners[2 * node + 1];
        const bool bWins = beats(b, a);
        winners[node] = bWins ? b : a;
        losers[node] = bWins ? a : b;
    }
    std::size_t winner = winners[1];
    while (winner < k && next[winner] < end[winner]) {
        lists[winner]->visitKey(lists[winner]->m_keys[next[winner]++], scratch, visit);
        for (std::size_t node = (leaves + winner) / 2; node >= 1; node /= 2) {
            if (beats(losers[node], winner))
                std::swap(losers[node], winner);
        }
    }
}

template <typename Visit> void SortedList::forEachInOrder(Visit visit) {
    sortAll();
    if (m_runs.empty()) {
        char scratch[16];
        for (const Key &key : m_keys)
            visitKey(key, scratch, visit);
        return;
    }
    const std::vector<SortedList *> lists = allLists();
    std::vector<std::size_t> end;
    for (const SortedList *list : lists)
        end.push_back(list->m_keys.size());
    merge(lists, std::vector<std::size_t>(lists.size(), 0), end, visit);
}

template <typename Measure, typename Ready, typename Visit>
std::size_t SortedList::forEachInOrderInPieces(std::size_t pieces, Measure measure, Ready ready,
                                               Visit visit) {
    sortAll();
    const std::vector<SortedList *> lists = allLists();
    // Cut where the first eight bytes change, at keys taken from the longest
    // list, so that entries that compare by more than those share a piece.
    const SortedList *longest = lists.front();
    for (const SortedList *list : lists) {
        if (list->m_keys.size() > longest->m_keys.size())
            longest = list;
    }
    std::vector<std::uint64_t> cuts;
    for (std::size_t k = 1; k < pieces && !longest->m_keys.empty(); ++k) {
        const std::uint64_t cut = longest->m_keys[k * longest->m_keys.size() / pieces].high;
        if (cut > 0 && (cuts.empty() || cut > cuts.back()))
            cuts.push_back(cut);
    }
    // bounds[k][i]: where piece k begins in list i.
    std::vector<std::vector<std::size_t>> bounds;
    bounds.emplace_back(lists.size(), 0);
    for (const std::uint64_t cut : cuts) {
        std::vector<std::size_t> at;
        for (const SortedList *list : lists) {
            const auto found = std::lower_bound(
                list->m_keys.begin(), list->m_keys.end(), cut,
                [](const Key &key, std::uint64_t high) { return key.high < high; });
            at.push_back(static_cast<std::size_t>(found - list->m_keys.begin()));
        }
        bounds.push_back(std::move(at));
    }
    std::vector<std::size_t> ends;
    for (const SortedList *list : lists)
        ends.push_back(list->m_keys.size());
    bounds.push_back(ends);
    const std::size_t count = bounds.size() - 1;
    const auto eachPiece = [count](auto work) {
        runOnThreads(count, work);
    };
    eachPiece([&](std::size_t k) {
        char scratch[16];
        for (std::size_t i = 0; i < lists.size(); ++i) {
            const Key *const keys = lists[i]->m_keys.data();
            const Key *const last = keys + bounds[k + 1][i];
            for (const Key *key = keys + bounds[k][i]; key != last; ++key)
                lists[i]->visitKey(*key, scratch, measure, k);
        }
    });
    if (!ready(count))
        return 0;
    eachPiece([&](std::size_t k) {
        if constexpr (std::is_invocable_v<Visit &, std::size_t, const ShortEntry &>) {
            merge(lists, bounds[k], bounds[k + 1], [&](const auto &entry) { visit(k, entry); });
        } else {
            merge(lists, bounds[k], bounds[k + 1],
                  [&](std::string_view entry) { visit(k, entry); });
        }
    });
    return count;
}

} // namespace vesk
