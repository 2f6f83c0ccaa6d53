#pragma once

#include "board/boardmodel.h"
#include "fab/fabgeometry.h"

#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace vesk {

// The copper of the board and where it touches: pads, vias, tracks and arcs
// on a copper layer (1 to 6) or on all of them (13: through-hole pads, and
// every via). Two items touch where their shapes meet on one layer; an item
// on layer 13 is on every layer, so it joins the layers. Pads are their
// rectangle or, when round, their circle or oval; registration targets are
// no copper. Found through a grid of cells, so the work grows with the
// board's items, not with their square.
enum class CopperKind { Pad, Via, Track, Arc };

struct CopperItem {
    CopperKind kind = CopperKind::Pad;
    std::size_t index = 0; // into the model's list of that kind
    int layer = 0;         // 1 to 6, or 13
    fabgeometry::Point at; // a pad's or via's centre, a track's first end
};

struct CopperContact {
    std::size_t first = 0; // items, first < second
    std::size_t second = 0;
    fabgeometry::Point at; // about where they meet
};

struct CopperConnection {
    std::vector<CopperItem> items;    // pads first, in board order, then vias, tracks, arcs
    std::vector<std::size_t> padItem; // for each model pad, its item, or NoItem
    std::vector<std::size_t> viaItem; // for each model via
    // Of the touching pairs in the order (first, second), those that join
    // two groups the pairs before them leave apart: the copper's groups, and
    // where each joining happens, with one pair an item at most.
    std::vector<CopperContact> contacts;
    // Asked to stop before it was done: contacts is empty then, and no
    // group or net may be made of it.
    bool stopped = false;
    static constexpr std::size_t NoItem = static_cast<std::size_t>(-1);
};

struct CopperOptions {
    // The threads the cells are searched on; 0: as many as the usable CPUs.
    // The contacts are the same for any number.
    unsigned threads = 0;
    // When set and true, the search ends soon after and the connection
    // comes back stopped.
    const std::atomic<bool> *stop = nullptr;
};

CopperConnection connectCopper(const BoardModel &model, const CopperOptions &options = {});

// Copper items joined into groups, each group named by its smallest item.
class CopperGroups {
public:
    explicit CopperGroups(std::size_t items) : m_parent(items) {
        for (std::size_t i = 0; i < items; ++i)
            m_parent[i] = i;
    }
    std::size_t root(std::size_t i) {
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }
    // The root of the joined group.
    std::size_t join(std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        if (a > b)
            std::swap(a, b);
        m_parent[b] = a;
        return a;
    }

private:
    std::vector<std::size_t> m_parent;
};

} // namespace vesk
