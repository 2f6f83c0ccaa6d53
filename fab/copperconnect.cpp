#include "fab/copperconnect.h"

#include "files/workerthreads.h"
#include "system/usablecpus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <tuple>

namespace vesk {

using fabgeometry::Point;
using fabgeometry::Segment;

namespace {

// A capsule (a segment widened by a radius; a circle when its ends agree) or
// an axis-aligned box (centre and half sizes).
struct Shape {
    std::size_t item = 0;
    bool box = false;
    Segment line; // capsule
    double radius = 0;
    Point centre; // box
    double halfX = 0, halfY = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Every number finite and far from overflowing when squared, so that
    // the test on squared distances holds.
    bool plain = false;
    std::int64_t lowCellX = 0, lowCellY = 0; // the cell of the low corner
};

void bound(Shape &s) {
    if (s.box) {
        s.minX = s.centre.x - s.halfX;
        s.maxX = s.centre.x + s.halfX;
        s.minY = s.centre.y - s.halfY;
        s.maxY = s.centre.y + s.halfY;
    } else {
        s.minX = std::min(s.line.a.x, s.line.b.x) - s.radius;
        s.maxX = std::max(s.line.a.x, s.line.b.x) + s.radius;
        s.minY = std::min(s.line.a.y, s.line.b.y) - s.radius;
        s.maxY = std::max(s.line.a.y, s.line.b.y) + s.radius;
    }
    constexpr double Far = 1e15;
    const auto near = [](double v) {
        return std::fabs(v) <= Far;
    }; // false for NaN too
    s.plain = near(s.minX) && near(s.maxX) && near(s.minY) && near(s.maxY) && near(s.radius) &&
              near(s.halfX) && near(s.halfY);
}

Shape capsule(std::size_t item, Point a, Point b, double radius) {
    Shape s;
    s.item = item;
    s.line = {a, b};
    s.radius = std::max(0.0, radius);
    bound(s);
    return s;
}

Shape box(std::size_t item, Point centre, double halfX, double halfY) {
    Shape s;
    s.item = item;
    s.box = true;
    s.centre = centre;
    s.halfX = std::max(0.0, halfX);
    s.halfY = std::max(0.0, halfY);
    bound(s);
    return s;
}

bool insideBox(const Shape &b, Point p) {
    return std::fabs(p.x - b.centre.x) <= b.halfX && std::fabs(p.y - b.centre.y) <= b.halfY;
}

double segmentBoxDistance(const Segment &s, const Shape &b) {
    if (insideBox(b, s.a) || insideBox(b, s.b))
        return 0;
    const Point c[4] = {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
    double best = fabgeometry::segmentDistance(s, {c[0], c[1]});
    for (int i = 1; i < 4; ++i)
        best = std::min(best, fabgeometry::segmentDistance(s, {c[i], c[(i + 1) % 4]}));
    return best;
}

double gap(const Shape &p, const Shape &q) {
    if (p.box && q.box) {
        const double dx = std::max(0.0, std::fabs(p.centre.x - q.centre.x) - p.halfX - q.halfX);
        const double dy = std::max(0.0, std::fabs(p.centre.y - q.centre.y) - p.halfY - q.halfY);
        return std::hypot(dx, dy);
    }
    if (p.box)
        return segmentBoxDistance(q.line, p) - q.radius;
    if (q.box)
        return segmentBoxDistance(p.line, q) - p.radius;
    return fabgeometry::segmentDistance(p.line, q.line) - p.radius - q.radius;
}

// Where two shapes touch, they are within this of each other.
constexpr double Touch = 1e-9;

// The same test as gap(p, q) <= Touch on squared distances, without a root:
// d <= r exactly where d * d <= r * r, so the answer differs only where a
// distance falls within a rounding of the reach, never on a board's numbers.
double squaredLength(double dx, double dy) {
    return dx * dx + dy * dy;
}

double pointSegmentSquared(Point p, const Segment &s) {
    const double dx = s.b.x - s.a.x;
    const double dy = s.b.y - s.a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return squaredLength(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

bool segmentsWithin(const Segment &s, const Segment &t, double reach2) {
    return pointSegmentSquared(s.a, t) <= reach2 || pointSegmentSquared(s.b, t) <= reach2 ||
           pointSegmentSquared(t.a, s) <= reach2 || pointSegmentSquared(t.b, s) <= reach2 ||
           fabgeometry::segmentsCross(s, t);
}

bool segmentBoxWithin(const Segment &s, const Shape &b, double reach2) {
    if (insideBox(b, s.a) || insideBox(b, s.b))
        return true;
    const Point c[4] = {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}};
    for (int i = 0; i < 4; ++i)
        if (segmentsWithin(s, {c[i], c[(i + 1) % 4]}, reach2))
            return true;
    return false;
}

bool touches(const Shape &p, const Shape &q) {
    if (!p.plain || !q.plain)
        return !(gap(p, q) > Touch);
    if (p.box && q.box) {
        const double dx = std::max(0.0, std::fabs(p.centre.x - q.centre.x) - p.halfX - q.halfX);
        const double dy = std::max(0.0, std::fabs(p.centre.y - q.centre.y) - p.halfY - q.halfY);
        return squaredLength(dx, dy) <= Touch * Touch;
    }
    if (p.box || q.box) {
        const Shape &b = p.box ? p : q;
        const Shape &c = p.box ? q : p;
        const double reach = c.radius + Touch;
        return segmentBoxWithin(c.line, b, reach * reach);
    }
    const double reach = p.radius + q.radius + Touch;
    return segmentsWithin(p.line, q.line, reach * reach);
}

bool isCopperLayer(int layer) {
    return layer >= boardlayer::TopCopper && layer <= boardlayer::BottomCopper;
}

constexpr double CellMil = 100;

// Of every touching pair in the order (first, second), only those that join
// two groups of copper not yet joined by the pairs before them: all that the
// groups, and the place where two nets first meet, depend on. Pairs are
// settled a batch at a time, so that a board whose copper touches itself
// millions of times keeps a pair an item, not a pair a touch. A pair that
// joins nothing in a batch joins nothing in the whole: the groups it would
// join are joined by pairs that come before it. For the same reason the
// pairs of ranges of cells may be settled apart and their joining pairs
// settled again together, in the ranges' order: a pair that joins nothing
// in its range joins nothing in the whole.
class JoiningPairs {
public:
    JoiningPairs(std::size_t items, std::size_t batch) : m_items(items), m_batch(batch) {}
    void add(const CopperContact &contact) {
        m_fresh.push_back(contact);
        if (m_fresh.size() >= m_batch)
            settle();
    }
    std::vector<CopperContact> take() {
        settle();
        return std::move(m_kept);
    }

private:
    static bool before(const CopperContact &a, const CopperContact &b) {
        return std::tie(a.first, a.second) < std::tie(b.first, b.second);
    }
    void settle() {
        if (m_fresh.empty())
            return;
        // Of two pairs of the same items the one found first stays.
        std::stable_sort(m_fresh.begin(), m_fresh.end(), before);
        std::vector<CopperContact> all;
        all.reserve(m_kept.size() + m_fresh.size());
        std::merge(m_kept.begin(), m_kept.end(), m_fresh.begin(), m_fresh.end(),
                   std::back_inserter(all), before);
        m_fresh.clear();
        m_fresh.shrink_to_fit();
        CopperGroups groups(m_items);
        m_kept.clear();
        for (const CopperContact &contact : all) {
            if (groups.root(contact.first) == groups.root(contact.second))
                continue;
            groups.join(contact.first, contact.second);
            m_kept.push_back(contact);
        }
    }

    std::size_t m_items;
    std::size_t m_batch;
    std::vector<CopperContact> m_kept;
    std::vector<CopperContact> m_fresh;
};

std::int64_t cellOf(double v) {
    return static_cast<std::int64_t>(std::floor(v / CellMil));
}

} // namespace

CopperConnection connectCopper(const BoardModel &model, const CopperOptions &options) {
    CopperConnection out;
    std::vector<Shape> shapes;
    const auto addItem = [&](CopperKind kind, std::size_t index, int layer, Point at) {
        out.items.push_back({kind, index, layer, at});
        return out.items.size() - 1;
    };
    std::size_t index = 0;
    for (const PadView pad : model.pads()) {
        const int layer = pad.layer();
        const PadShape shape = pad.shape();
        const bool copper = isCopperLayer(layer) || layer == boardlayer::MultiLayer;
        if (!copper || shape == PadShape::TargetA || shape == PadShape::TargetB ||
            !pad.x().present() || !pad.y().present()) {
            out.padItem.push_back(CopperConnection::NoItem);
            ++index;
            continue;
        }
        const Point centre{pad.x().mil(), pad.y().mil()};
        const std::size_t item = addItem(CopperKind::Pad, index++, layer, centre);
        out.padItem.push_back(item);
        const double sx = std::max(0.0, pad.xSize().mil());
        const double sy = std::max(0.0, pad.ySize().mil());
        if (shape == PadShape::Round) {
            const double r = std::min(sx, sy) / 2;
            const double hx = sx / 2 - r;
            const double hy = sy / 2 - r;
            shapes.push_back(
                capsule(item, {centre.x - hx, centre.y - hy}, {centre.x + hx, centre.y + hy}, r));
        } else {
            shapes.push_back(box(item, centre, sx / 2, sy / 2));
        }
    }
    index = 0;
    for (const ViaView via : model.vias()) {
        const Point centre{via.x().mil(), via.y().mil()};
        const std::size_t item = addItem(CopperKind::Via, index++, boardlayer::MultiLayer, centre);
        out.viaItem.push_back(item);
        shapes.push_back(capsule(item, centre, centre, via.diameter().mil() / 2));
    }
    index = 0;
    for (const TrackView track : model.tracks()) {
        const int layer = track.layer();
        const std::size_t at = index++;
        if (!isCopperLayer(layer) || !track.y2().present())
            continue;
        const Point a{track.x1().mil(), track.y1().mil()};
        const Point b{track.x2().mil(), track.y2().mil()};
        const std::size_t item = addItem(CopperKind::Track, at, layer, a);
        shapes.push_back(capsule(item, a, b, track.width().mil() / 2));
    }
    index = 0;
    for (const ArcView arc : model.arcs()) {
        const int layer = arc.layer();
        const std::size_t at = index++;
        if (!isCopperLayer(layer) || !arc.radius().present())
            continue;
        const Point centre{arc.xCentre().mil(), arc.yCentre().mil()};
        const double radius = arc.radius().mil();
        const std::vector<std::pair<int, int>> runs = fabgeometry::quadrantRuns(arc.quadrants());
        if (runs.empty())
            continue;
        const std::vector<Point> first =
            fabgeometry::arcPoints(centre, radius, runs[0].first, runs[0].second, 4);
        const std::size_t item = addItem(CopperKind::Arc, at, layer, first.front());
        for (const auto &[from, to] : runs) {
            const std::vector<Point> points = fabgeometry::arcPoints(centre, radius, from, to, 4);
            for (std::size_t i = 1; i < points.size(); ++i)
                shapes.push_back(capsule(item, points[i - 1], points[i], arc.width().mil() / 2));
        }
    }

    // The layers that hold copper of their own; through-hole copper is on each.
    bool used[7] = {};
    for (const CopperItem &item : out.items) {
        if (isCopperLayer(item.layer))
            used[item.layer] = true;
    }
    std::vector<int> layers;
    for (int layer = boardlayer::TopCopper; layer <= boardlayer::BottomCopper; ++layer) {
        if (used[layer])
            layers.push_back(layer);
    }
    if (layers.empty())
        layers.push_back(boardlayer::TopCopper);

    struct Entry {
        int layer;
        std::int64_t cx, cy;
        std::uint32_t shape;
        bool operator<(const Entry &o) const {
            return std::tie(layer, cx, cy, shape) < std::tie(o.layer, o.cx, o.cy, o.shape);
        }
    };
    std::vector<Entry> entries;
    // A shape across more cells than a board could hold is tried against
    // every other instead, so that no number of a board makes the grid huge.
    constexpr double MostCells = 1e5;
    std::vector<std::uint32_t> huge;
    const auto sameLayer = [&](const Shape &p, const Shape &q) {
        const int a = out.items[p.item].layer;
        const int b = out.items[q.item].layer;
        return a == b || a == boardlayer::MultiLayer || b == boardlayer::MultiLayer;
    };
    for (std::uint32_t s = 0; s < shapes.size(); ++s) {
        Shape &shape = shapes[s];
        shape.lowCellX = cellOf(shape.minX);
        shape.lowCellY = cellOf(shape.minY);
        const int layer = out.items[shape.item].layer;
        if ((double(cellOf(shape.maxX)) - double(cellOf(shape.minX)) + 1) *
                (double(cellOf(shape.maxY)) - double(cellOf(shape.minY)) + 1) >
            MostCells) {
            huge.push_back(s);
            continue;
        }
        const auto place = [&](int onLayer) {
            for (std::int64_t cx = cellOf(shape.minX); cx <= cellOf(shape.maxX); ++cx)
                for (std::int64_t cy = cellOf(shape.minY); cy <= cellOf(shape.maxY); ++cy)
                    entries.push_back({onLayer, cx, cy, s});
        };
        if (layer == boardlayer::MultiLayer) {
            for (const int onLayer : layers)
                place(onLayer);
        } else {
            place(layer);
        }
    }
    const std::size_t items = out.items.size();
    const std::atomic<bool> *const stop = options.stop;
    const auto stopped = [stop] {
        return stop != nullptr && stop->load(std::memory_order_relaxed);
    };
    const auto stoppedConnection = [&] {
        out.contacts.clear();
        out.stopped = true;
        return std::move(out);
    };
    if (stopped())
        return stoppedConnection();
    std::sort(entries.begin(), entries.end());
    // Asked every so many pairs tried: seldom enough to cost nothing.
    constexpr std::size_t StopEvery = 4096;

    // The cells in ranges of about equal entries, cut between cells, more
    // ranges than threads so that a slow range does not hold the rest up.
    const unsigned threads =
        std::max(1u, options.threads != 0 ? options.threads : usableCpuCount());
    const std::size_t wanted = threads == 1 ? 1 : std::size_t{4} * threads;
    const auto sameCell = [&](std::size_t a, std::size_t b) {
        return entries[a].layer == entries[b].layer && entries[a].cx == entries[b].cx &&
               entries[a].cy == entries[b].cy;
    };
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < wanted; ++k) {
        std::size_t cut = std::max(cuts.back(), entries.size() * k / wanted);
        while (cut > cuts.back() && cut < entries.size() && sameCell(cut - 1, cut))
            ++cut;
        if (cut > cuts.back() && cut < entries.size())
            cuts.push_back(cut);
    }
    cuts.push_back(entries.size());
    const std::size_t ranges = cuts.size() - 1;

    std::vector<std::vector<CopperContact>> joined(ranges);
    std::atomic<bool> halted{false};
    const std::size_t rangeBatch =
        std::max<std::size_t>(std::size_t{1} << 16, items / std::min<std::size_t>(threads, ranges));
    const auto searchRange = [&](std::size_t range) {
        JoiningPairs pairs(items, rangeBatch);
        std::size_t tried = 0;
        for (std::size_t begin = cuts[range]; begin < cuts[range + 1];) {
            std::size_t end = begin + 1;
            while (end < cuts[range + 1] && sameCell(begin, end))
                ++end;
            for (std::size_t i = begin; i < end; ++i) {
                const Shape &p = shapes[entries[i].shape];
                for (std::size_t j = i + 1; j < end; ++j) {
                    if (++tried % StopEvery == 0 && stopped()) {
                        halted = true;
                        return;
                    }
                    const Shape &q = shapes[entries[j].shape];
                    if (p.item == q.item)
                        continue;
                    // Each pair once: in the cell of the low corner of where their boxes overlap.
                    const double lowX = std::max(p.minX, q.minX);
                    const double lowY = std::max(p.minY, q.minY);
                    // The cell of the larger of two numbers is the larger of their cells.
                    if (lowX > std::min(p.maxX, q.maxX) || lowY > std::min(p.maxY, q.maxY) ||
                        std::max(p.lowCellX, q.lowCellX) != entries[i].cx ||
                        std::max(p.lowCellY, q.lowCellY) != entries[i].cy)
                        continue;
                    if (!touches(p, q))
                        continue;
                    const Point at{(lowX + std::min(p.maxX, q.maxX)) / 2,
                                   (lowY + std::min(p.maxY, q.maxY)) / 2};
                    pairs.add({std::min(p.item, q.item), std::max(p.item, q.item), at});
                }
            }
            begin = end;
        }
        joined[range] = pairs.take();
    };
    std::atomic<std::size_t> nextRange{0};
    runOnThreads(std::min<std::size_t>(threads, ranges), [&](std::size_t) {
        for (std::size_t k = nextRange.fetch_add(1); k < ranges && !halted;
             k = nextRange.fetch_add(1))
            searchRange(k);
    });
    if (halted || stopped())
        return stoppedConnection();

    // In the ranges' order, then the huge shapes' pairs, as one search finds them.
    JoiningPairs pairs(items, std::max<std::size_t>(std::size_t{1} << 20, 2 * items));
    for (std::vector<CopperContact> &range : joined) {
        for (const CopperContact &contact : range)
            pairs.add(contact);
        range = {};
    }
    std::size_t tried = 0;
    for (const std::uint32_t h : huge) {
        const Shape &p = shapes[h];
        for (const Shape &q : shapes) {
            if (++tried % StopEvery == 0 && stopped())
                return stoppedConnection();
            if (p.item == q.item || !sameLayer(p, q) || !touches(p, q))
                continue;
            pairs.add({std::min(p.item, q.item),
                       std::max(p.item, q.item),
                       {(p.minX + p.maxX) / 2, (p.minY + p.maxY) / 2}});
        }
    }
    out.contacts = pairs.take();
    return out;
}

} // namespace vesk
