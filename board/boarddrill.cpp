#include "board/boarddrill.h"

#include "base/nativepath.h"

#include <algorithm>

namespace vesk {

namespace {

// A hole's size from its field: only a number above zero sizes it.
void sizeHole(DrillHole &hole, const BoardNumber &size) {
    if (size.present() && size.mil() > 0) {
        hole.diameter = std::string(size.text());
        hole.diameterMil = size.mil();
    }
}

void place(DrillHole &hole, const BoardNumber &x, const BoardNumber &y) {
    hole.x = std::string(x.text());
    hole.y = std::string(y.text());
    hole.xMil = x.mil();
    hole.yMil = y.mil();
}

void addPad(BoardDrill &drill, const PadView &pad) {
    DrillHole hole;
    hole.kind = HoleKind::Pad;
    hole.line = pad.line();
    hole.copperXMil = std::max(0.0, pad.xSize().mil());
    hole.copperYMil = std::max(0.0, pad.ySize().mil());
    hole.copperMil = std::min(hole.copperXMil, hole.copperYMil);
    sizeHole(hole, pad.hole());
    // Today's drill reading takes a keyword of the model's own for a name.
    hole.name = std::string(pad.keywordAfter().empty() ? pad.name().text : pad.keywordAfter());
    const BoardNumber x = pad.x();
    const BoardNumber y = pad.y();
    if (!pad.drilled()) {
        if (hole.sized() && x.present() && y.present()) {
            place(hole, x, y);
            drill.undrilledPadsWithHole.push_back(std::move(hole));
        }
        return;
    }
    place(hole, x, y); // a drilled pad's x and y are numbers, or the board is refused
    drill.holes.push_back(std::move(hole));
}

void addVia(BoardDrill &drill, const ViaView &via) {
    DrillHole hole;
    hole.kind = HoleKind::Via;
    hole.line = via.line();
    hole.copperXMil = hole.copperYMil = std::max(0.0, via.diameter().mil());
    hole.copperMil = hole.copperXMil;
    sizeHole(hole, via.hole());
    place(hole, via.x(), via.y());
    drill.holes.push_back(std::move(hole));
}

} // namespace

BoardDrill deriveBoardDrill(const BoardModel &model) {
    BoardDrill drill;
    drill.boardName = fromFsPath(toFsPath(model.boardPath()).filename());
    // Pads and vias in board order: each via knows how many pads came first.
    const BoardModel::Pads pads = model.pads();
    auto pad = pads.begin();
    std::size_t padsDone = 0;
    for (const ViaView via : model.vias()) {
        for (; padsDone < via.padsBefore(); ++padsDone, ++pad)
            addPad(drill, *pad);
        addVia(drill, via);
    }
    for (; pad != pads.end(); ++pad)
        addPad(drill, *pad);
    drill.extent = model.extent();
    return drill;
}

} // namespace vesk
