#include "board/boarddrill.h"

#include "base/nativepath.h"
#include "board/inpieces.h"

#include <algorithm>
#include <iterator>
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

bool hasUsableHole(const PadView &pad) {
    const BoardNumber size = pad.hole();
    return size.present() && size.mil() > 0 && pad.x().present() && pad.y().present();
}

void makePad(DrillHole &hole, const PadView &pad) {
    hole.kind = HoleKind::Pad;
    hole.line = pad.line();
    copperOf(hole, pad);
    sizeHole(hole, pad.hole());
    nameHole(hole, pad);
    place(hole, pad.x(), pad.y()); // a drilled pad's x and y are numbers, or the board is refused
}

void makeVia(DrillHole &hole, const ViaView &via) {
    hole.kind = HoleKind::Via;
    hole.line = via.line();
    hole.copperXMil = hole.copperYMil = std::max(0.0, via.diameter().mil());
    hole.copperMil = hole.copperXMil;
    sizeHole(hole, via.hole());
    place(hole, via.x(), via.y());
}

// A run of pads in board order, and the vias that stand among them: those
// with as many pads before them as the run's first, up to those with as
// many as its end (the last run takes the vias after every pad).
struct Piece {
    std::size_t padBegin = 0;
    std::size_t padEnd = 0;
    std::size_t viaBegin = 0;
    std::size_t viaEnd = 0;
    std::size_t holeBegin = 0; // where its holes go
    std::size_t holes = 0;
    std::vector<DrillHole> undrilled;
};

// The first via with at least pads pads before it.
std::size_t firstViaFrom(const BoardModel::Vias &vias, std::size_t pads) {
    std::size_t low = 0;
    std::size_t high = vias.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (vias[mid].padsBefore() < pads)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Calls pad(view) and via(view) for the piece's records in board order.
template <typename PadVisit, typename ViaVisit>
void visitPiece(const BoardModel::Pads &pads, const BoardModel::Vias &vias, const Piece &piece,
                PadVisit padVisit, ViaVisit viaVisit) {
    auto pad = pads.at(piece.padBegin);
    std::size_t padsDone = piece.padBegin;
    for (std::size_t v = piece.viaBegin; v < piece.viaEnd; ++v) {
        const ViaView via = vias[v];
        for (; padsDone < via.padsBefore() && padsDone < piece.padEnd; ++padsDone, ++pad)
            padVisit(*pad);
        viaVisit(via);
    }
    for (; padsDone < piece.padEnd; ++padsDone, ++pad)
        padVisit(*pad);
}

} // namespace

std::ostream &operator<<(std::ostream &out, const HoleText &text) {
    return out << text.view();
}

BoardDrill deriveBoardDrill(const BoardModel &model, std::size_t piecePads,
                            std::vector<DrillHole> room) {
    BoardDrill drill;
    drill.boardName = fromFsPath(toFsPath(model.boardPath()).filename());
    drill.extent = model.extent();
    // Pads and vias in board order: each via knows how many pads came first.
    // Cut into runs of pads at once: first each run's drilled holes are
    // counted, then each writes its own into its place.
    const BoardModel::Pads pads = model.pads();
    const BoardModel::Vias vias = model.vias();
    const std::size_t count =
        piecePads == 0 ? pieceCount(pads.size(), 32 * 1024) : pads.size() / piecePads + 1;
    std::vector<Piece> pieces(count);
    for (std::size_t k = 0; k < count; ++k) {
        Piece &piece = pieces[k];
        piece.padBegin = pieceStart(pads.size(), count, k);
        piece.padEnd = pieceStart(pads.size(), count, k + 1);
        piece.viaBegin = k == 0 ? 0 : pieces[k - 1].viaEnd;
        piece.viaEnd = k + 1 == count ? vias.size() : firstViaFrom(vias, piece.padEnd);
    }
    runInPieces(count, [&](std::size_t k) {
        Piece &piece = pieces[k];
        visitPiece(
            pads, vias, piece,
            [&](const PadView &pad) {
                if (pad.drilled()) {
                    ++piece.holes;
                } else if (hasUsableHole(pad)) {
                    DrillHole &hole = piece.undrilled.emplace_back();
                    makePad(hole, pad);
                }
            },
            [&](const ViaView &) { ++piece.holes; });
    });
    std::size_t holes = 0;
    for (Piece &piece : pieces) {
        piece.holeBegin = holes;
        holes += piece.holes;
    }
    if (room.size() == holes)
        drill.holes = std::move(room);
    else
        drill.holes.resize(holes);
    runInPieces(count, [&](std::size_t k) {
        const Piece &piece = pieces[k];
        DrillHole *hole = drill.holes.data() + piece.holeBegin;
        visitPiece(
            pads, vias, piece,
            [&](const PadView &pad) {
                if (pad.drilled())
                    makePad(*hole++, pad);
            },
            [&](const ViaView &via) { makeVia(*hole++, via); });
    });
    for (Piece &piece : pieces)
        std::move(piece.undrilled.begin(), piece.undrilled.end(),
                  std::back_inserter(drill.undrilledPadsWithHole));
    return drill;
}

} // namespace vesk
