#pragma once

#include "base/result.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// What the added outputs (Excellon, drill report, drill map) are made from.
// Board units are mil (1/1000 inch). Coordinates and sizes keep the board's
// decimal text for exact writing, and carry a number beside it for geometry.

enum class HoleKind { Pad, Via };

// A hole's text (a coordinate, a size, a name) in one word of 8 bytes: up to
// 7 bytes held in itself, a longer text on the heap. A million holes keep
// their digits with no allocation and a quarter of the room a std::string
// takes. It reads as a std::string_view and converts to a std::string.
class HoleText {
public:
    HoleText() { setEmpty(); }
    HoleText(std::string_view text) { set(text); }
    HoleText(const char *text) { set(text); }
    HoleText(const std::string &text) { set(text); }
    HoleText(const HoleText &other) { set(other.view()); }
    HoleText(HoleText &&other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.setEmpty();
    }
    ~HoleText() { release(); }
    HoleText &operator=(const HoleText &other) {
        if (this != &other)
            assign(other.view());
        return *this;
    }
    HoleText &operator=(HoleText &&other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.setEmpty();
        }
        return *this;
    }
    HoleText &operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    HoleText &operator=(const char *text) { return *this = std::string_view(text); }
    HoleText &operator=(const std::string &text) { return *this = std::string_view(text); }

    void assign(std::string_view text) {
        // The text may be this one's own: kept until the new one is made.
        HoleText made(text);
        *this = std::move(made);
    }

    std::string_view view() const {
        if (onHeap()) {
            const char *block = heapBlock();
            std::uint32_t size = 0;
            std::memcpy(&size, block, sizeof size);
            return {block + sizeof size, size};
        }
        return {m_bytes + First,
                static_cast<std::size_t>(static_cast<unsigned char>(m_bytes[Tag]) >> 1)};
    }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }

    const char *data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }
    char front() const { return view().front(); }
    char back() const { return view().back(); }
    std::string_view::const_iterator begin() const { return view().begin(); }
    std::string_view::const_iterator end() const { return view().end(); }

    // One for each kind of text it meets, so that none is ambiguous.
    friend bool operator==(const HoleText &a, const HoleText &b) { return a.view() == b.view(); }
    friend bool operator==(const HoleText &a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const HoleText &a, const std::string &b) { return a.view() == b; }
    friend bool operator==(const HoleText &a, const char *b) {
        return a.view() == std::string_view(b);
    }

private:
    // The word's lowest byte tells which: odd (the size doubled, plus one)
    // for a text held in itself, in the other seven bytes; even for a heap
    // block's address, which is aligned. The block holds the size, then the
    // bytes.
    static constexpr std::size_t Tag = std::endian::native == std::endian::little ? 0 : 7;
    static constexpr std::size_t First = Tag == 0 ? 1 : 0;
    static constexpr std::size_t Inline = 7;

    bool onHeap() const { return (static_cast<unsigned char>(m_bytes[Tag]) & 1) == 0; }
    const char *heapBlock() const {
        std::uint64_t word = 0;
        std::memcpy(&word, m_bytes, sizeof word);
        return reinterpret_cast<const char *>(static_cast<std::uintptr_t>(word));
    }
    void setEmpty() {
        std::memset(m_bytes, 0, sizeof m_bytes);
        m_bytes[Tag] = 1;
    }
    void set(std::string_view text) {
        if (text.size() <= Inline) {
            setEmpty();
            if (!text.empty())
                std::memcpy(m_bytes + First, text.data(), text.size());
            m_bytes[Tag] = static_cast<char>(text.size() << 1 | 1);
            return;
        }
        // Past four gigabytes a text is cut: no hole's text comes near it.
        const auto size =
            static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 0xFFFFFFFF));
        char *block = new char[sizeof size + size];
        std::memcpy(block, &size, sizeof size);
        std::memcpy(block + sizeof size, text.data(), size);
        const std::uint64_t word = reinterpret_cast<std::uintptr_t>(block);
        std::memcpy(m_bytes, &word, sizeof word);
    }
    void release() {
        if (onHeap()) {
            delete[] heapBlock();
            setEmpty();
        }
    }

    alignas(8) char m_bytes[8];
};

inline std::string operator+(std::string a, const HoleText &b) {
    a.append(b.view());
    return a;
}
inline std::string operator+(const HoleText &a, std::string_view b) {
    std::string out(a.view());
    out.append(b);
    return out;
}
inline std::string operator+(const HoleText &a, const char *b) {
    return a + std::string_view(b);
}
inline std::string operator+(const HoleText &a, const std::string &b) {
    return a + std::string_view(b);
}
inline std::string operator+(const char *a, const HoleText &b) {
    return std::string(a) + b;
}
std::ostream &operator<<(std::ostream &out, const HoleText &text);

struct DrillHole {
    HoleText x; // plain decimal text, as the point file has it
    HoleText y;
    double xMil = 0;
    double yMil = 0;
    HoleKind kind = HoleKind::Pad;
    HoleText diameter;      // hole diameter text; empty when the record holds no usable size
    double diameterMil = 0; // > 0 exactly when the hole is sized
    double copperMil = 0;   // copper diameter of the pad or via, 0 when unknown
    HoleText name;          // the pad's name where the board gives one
    std::size_t line = 0;   // board line of the record
    // The pad's copper across x and y (for a via both are its diameter), 0
    // when unknown; copperMil is the smaller of the two, the copper a hole
    // must leave around itself.
    double copperXMil = 0;
    double copperYMil = 0;

    bool sized() const { return diameterMil > 0; }
};

// Asks for the hole at holes[order[k + ahead]] ahead of its use: a tool's
// holes come in an order of their own, each elsewhere in memory, and a
// writer that waits for each in turn spends most of its time waiting.
inline void prefetchHole(const std::vector<DrillHole> &holes, const std::vector<std::size_t> &order,
                         std::size_t k) {
    constexpr std::size_t Ahead = 12;
    if (k + Ahead < order.size() && order[k + Ahead] < holes.size()) {
        const DrillHole &hole = holes[order[k + Ahead]];
        __builtin_prefetch(&hole);
        __builtin_prefetch(&hole.xMil);
    }
}

// Every coordinate of every record the board holds that carries x and y.
struct BoardExtent {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    bool empty = true;
};

// A finding of the drill report, at a place on the board.
enum class FindingKind {
    UndrilledPadWithHole, // a pad with a hole size that is not on the drilled layer
    ViaHoleNotSmaller,    // a via whose hole is as large as its copper or larger
    DrilledTwice,         // the same place drilled twice
    HoleAsLargeAsPad,     // likely an unplated mounting hole
    UnsizedHole,          // a drilled hole without a usable size
};

struct DrillFinding {
    FindingKind kind;
    double xMil = 0;
    double yMil = 0;
    std::string text;     // "line N: " and one line for a person, with its coordinates
    std::size_t line = 0; // board line of the record it is about
};

// The drilled holes (in board order, exactly the points of the point file),
// the board's extent and the pads that carry a hole size but are not drilled.
struct BoardDrill {
    std::string boardName; // file name of the board
    std::vector<DrillHole> holes;
    std::vector<DrillHole> undrilledPadsWithHole;
    BoardExtent extent;
};

enum class DrillOrder { Sorted, Shortest };

// One tool per distinct hole diameter, in ascending diameter; tools are
// numbered from 1.
struct DrillTool {
    int number = 0;
    std::string diameter; // the board's text (mil)
    double diameterMil = 0;
    std::vector<std::size_t> holes; // indices into BoardDrill::holes, in drilling order
    std::size_t pads = 0;
    std::size_t vias = 0;
};

struct DrillPlan {
    DrillOrder order = DrillOrder::Sorted;
    std::vector<DrillTool> tools;
    std::vector<std::size_t> unsized; // indices of drilled holes without a usable size
    std::vector<DrillFinding> findings;
    double sortedTravelInch = 0;
    double shortestTravelInch = 0; // 0 unless the shortest order was computed
};

} // namespace vesk
