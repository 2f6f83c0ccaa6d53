#include "board/boarddrill.h"

#include "base/nativepath.h"

#include <algorithm>
#include <ostream>

namespace vesk {

namespace {

// A hole's size from its field: only a number above zero sizes it.
void sizeHole(DrillHole &hole, const BoardNumber &size) {
    if (!size.present())
        return;
    if (const double mil = size.mil(); mil > 0) {
        hole.diameter.assign(size.text());
        hole.diameterMil = mil;
    }
}

void place(DrillHole &hole, const BoardNumber &x, const BoardNumber &y) {
    hole.x.assign(x.text());
    hole.y.assign(y.text());
    hole.xMil = x.mil();
    hole.yMil = y.mil();
}

void nameHole(DrillHole &hole, const PadView &pad) {
    // Today's drill reading takes a keyword of the model's own for a name.
    const std::string_view keyword = pad.keywordAfter();
    hole.name.assign(keyword.empty() ? pad.name().text : keyword);
}

void copperOf(DrillHole &hole, const PadView &pad) {
    hole.copperXMil = std::max(0.0, pad.xSize().mil());
    hole.copperYMil = std::max(0.0, pad.ySize().mil());
    hole.copperMil = std::min(hole.copperXMil, hole.copperYMil);
}

void addUndrilledPad(BoardDrill &drill, const PadView &pad) {
    const BoardNumber size = pad.hole();
    const BoardNumber x = pad.x();
    const BoardNumber y = pad.y();
    if (!size.present() || !(size.mil() > 0) || !x.present() || !y.present())
        return;
    DrillHole &hole = drill.undrilledPadsWithHole.emplace_back();
    hole.kind = HoleKind::Pad;
    hole.line = pad.line();
    copperOf(hole, pad);
    sizeHole(hole, size);
    nameHole(hole, pad);
    place(hole, x, y);
}

void addPad(BoardDrill &drill, const PadView &pad) {
    if (!pad.drilled()) {
        addUndrilledPad(drill, pad);
        return;
    }
    DrillHole &hole = drill.holes.emplace_back();
    hole.kind = HoleKind::Pad;
    hole.line = pad.line();
    copperOf(hole, pad);
    sizeHole(hole, pad.hole());
    nameHole(hole, pad);
    place(hole, pad.x(), pad.y()); // a drilled pad's x and y are numbers, or the board is refused
}

void addVia(BoardDrill &drill, const ViaView &via) {
    DrillHole &hole = drill.holes.emplace_back();
    hole.kind = HoleKind::Via;
    hole.line = via.line();
    hole.copperXMil = hole.copperYMil = std::max(0.0, via.diameter().mil());
    hole.copperMil = hole.copperXMil;
    sizeHole(hole, via.hole());
    place(hole, via.x(), via.y());
}

} // namespace

std::ostream &operator<<(std::ostream &out, const HoleText &text) {
    return out << text.view();
}

BoardDrill deriveBoardDrill(const BoardModel &model) {
    BoardDrill drill;
    drill.boardName = fromFsPath(toFsPath(model.boardPath()).filename());
    // Pads and vias in board order: each via knows how many pads came first.
    const BoardModel::Pads pads = model.pads();
    // At most every pad and via is drilled: one allocation, no moves.
    drill.holes.reserve(pads.size() + model.vias().size());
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
