#pragma once

#include "ui/boardscene.h"
#include "ui/mapview.h"

#include <QColor>

#include <array>
#include <atomic>
#include <vector>

class QPainter;

namespace vesk {

// Which layers are shown, and from which side the board is seen.
struct BoardShown {
    std::array<bool, BoardLayerCount> layers{};
    bool bottom = false; // seen from below, mirrored

    BoardShown() {
        layers.fill(true);
        // Mask openings are for looking at on purpose: off at first.
        layers[std::size_t(BoardLayerId::TopMask)] = false;
        layers[std::size_t(BoardLayerId::BottomMask)] = false;
    }
    bool shown(BoardLayerId id) const { return layers[std::size_t(id)]; }
};

// The layers in the order they are drawn, the nearest side last; the
// outline and the holes over all.
std::vector<BoardLayerId> boardDrawOrder(bool bottom);

inline const QColor BoardBackground(0x10, 0x14, 0x18);

// Draws a board scene: each shown layer in its colour, from the far side to
// the near one. What is too small to see as a shape becomes a dot or a thin
// line, and strings too small to read a line along their baseline, so that a
// board of millions of objects draws fast at fit.
class BoardPainter {
public:
    // Draws what shown shows of scene onto painter for frame; stops early
    // once cancel (when given) is set.
    static void paint(QPainter &painter, const BoardScene &scene, const BoardShown &shown,
                      const MapFrame &frame, const std::atomic<bool> *cancel = nullptr);
};

} // namespace vesk
