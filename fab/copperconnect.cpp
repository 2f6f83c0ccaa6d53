#include "fab/copperconnect.h"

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
// join are joined by pairs that come before it.
class JoiningPairs {
public:
    explicit JoiningPairs(std::size_t items)
        : m_items(items), m_batch(std::max<std::size_t>(std::size_t{1} << 20, 2 * items)) {}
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

CopperConnection connectCopper(const BoardModel &model) {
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
        const Shape &shape = shapes[s];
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
    std::sort(entries.begin(), entries.end());
    JoiningPairs pairs(out.items.size());
    for (std::size_t begin = 0; begin < entries.size();) {
        std::size_t end = begin + 1;
        while (end < entries.size() && entries[end].layer == entries[begin].layer &&
               entries[end].cx == entries[begin].cx && entries[end].cy == entries[begin].cy)
            ++end;
        for (std::size_t i = begin; i < end; ++i) {
            const Shape &p = shapes[entries[i].shape];
            for (std::size_t j = i + 1; j < end; ++j) {
                const Shape &q = shapes[entries[j].shape];
                if (p.item == q.item)
                    continue;
                // Each pair once: in the cell of the low corner of where their boxes overlap.
                const double lowX = std::max(p.minX, q.minX);
                const double lowY = std::max(p.minY, q.minY);
                if (lowX > std::min(p.maxX, q.maxX) || lowY > std::min(p.maxY, q.maxY) ||
                    cellOf(lowX) != entries[i].cx || cellOf(lowY) != entries[i].cy)
                    continue;
                if (gap(p, q) > 1e-9)
                    continue;
                const Point at{(lowX + std::min(p.maxX, q.maxX)) / 2,
                               (lowY + std::min(p.maxY, q.maxY)) / 2};
                pairs.add({std::min(p.item, q.item), std::max(p.item, q.item), at});
            }
        }
        begin = end;
    }
    for (const std::uint32_t h : huge) {
        const Shape &p = shapes[h];
        for (const Shape &q : shapes) {
            if (p.item == q.item || !sameLayer(p, q) || gap(p, q) > 1e-9)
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
