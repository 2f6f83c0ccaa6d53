/*
 * Answers nearest-point and radius questions over a fixed set of points with a k-d tree. The tree
 * is stored without links: node n has children 2n + 1 and 2n + 2, and each node covers a range of
 * m_order that is cut at its midpoint. Building, searching and removing must therefore cut the
 * range by the same formula. remove takes a point out for nearest alone; nearestOf and within go
 * on finding it. All distances inside are squared, which keeps their order and saves the root.
 */
#include "fab/pointtree.h"

#include "files/workerthreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <utility>

namespace vesk {

namespace {

double squared(PlanePoint a, PlanePoint b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Follows the larger half down to a leaf, hence the rounding up, and returns the size of a full
// binary tree of that many levels. With leaves of 8, 20 points go 20, 10, 5: three levels and 7
// nodes.
std::size_t nodesFor(std::size_t n, std::size_t leaf) {
    std::size_t levels = 1;
    while (n > leaf) {
        n = (n + 1) / 2;
        ++levels;
    }
    return (std::size_t(1) << levels) - 1;
}

// Deeper than any tree of 2^64 points: the search's own stack needs no heap.
constexpr std::size_t StackDepth = 2 * 66;
// Below this depth the subtrees are built on threads, when there are enough
// points to make it worth it.
constexpr std::size_t SharedDepth = 4;
constexpr std::size_t SharedFrom = 40000;

} // namespace

PointTree::PointTree(const std::vector<PlanePoint> &points, std::size_t threads)
    : m_points(points), m_order(points.size()), m_where(points.size()), m_alive(points.size(), 1),
      m_nodes(nodesFor(points.size(), LeafSize)) {
    for (std::size_t i = 0; i < points.size(); ++i)
        m_order[i] = static_cast<std::uint32_t>(i);
    if (points.empty())
        return;
    // The top levels a level at a time, each level's boxes on threads; then
    // the subtrees below them whole, on threads.
    const auto share = [&](std::size_t jobs, const auto &job) {
        // Each worker draws the next job number from the shared counter, so every job runs once
        // and a slow one does not hold up the rest. The workers use next and job by reference, so
        // runOnThreads has to be done with them before share returns.
        std::atomic<std::size_t> next{0};
        runOnThreads(std::min(threads, jobs), [&](std::size_t) {
            for (std::size_t k = next++; k < jobs; k = next++)
                job(k);
        });
    };
    std::vector<Subtree> level{{0, 0, points.size()}};
    const bool shared = threads > 1 && points.size() >= SharedFrom;
    // Each round builds one level and gathers its children, so four rounds leave up to 16
    // subtrees, of 2500 points each for 40000.
    for (std::size_t depth = 0; shared && depth < SharedDepth; ++depth) {
        // Jobs of one level touch different nodes and separate ranges of m_order, and each has its
        // own list in below, so they need no lock.
        std::vector<std::vector<Subtree>> below(level.size());
        share(level.size(),
              [&](std::size_t k) { build(level[k].node, level[k].lo, level[k].hi, 1, below[k]); });
        level.clear();
        for (const std::vector<Subtree> &children : below)
            level.insert(level.end(), children.begin(), children.end());
    }
    // Without the shared rounds level still holds the root alone, and this builds the whole tree.
    // StackDepth is deeper than the tree can be, so nothing is put off into none.
    share(level.size(), [&](std::size_t k) {
        std::vector<Subtree> none;
        build(level[k].node, level[k].lo, level[k].hi, StackDepth, none);
    });
    // Only now is m_order final. m_where is its inverse, for remove, and m_at holds the
    // coordinates in the same order, so that scanning a leaf reads memory in sequence.
    m_at.resize(points.size());
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        m_where[m_order[i]] = static_cast<std::uint32_t>(i);
        m_at[i] = points[m_order[i]];
    }
}

// The subtrees depth levels down are left to later, to be built on threads.
void PointTree::build(std::size_t node, std::size_t lo, std::size_t hi, std::size_t depth,
                      std::vector<Subtree> &later) {
    if (depth == 0) {
        later.push_back({node, lo, hi});
        return;
    }
    Node &box = m_nodes[node];
    // The box starts inside out, so the first point sets all four sides.
    box.minX = box.minY = std::numeric_limits<double>::infinity();
    box.maxX = box.maxY = -std::numeric_limits<double>::infinity();
    for (std::size_t i = lo; i < hi; ++i) {
        const PlanePoint p = m_points[m_order[i]];
        box.minX = std::min(box.minX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxX = std::max(box.maxX, p.x);
        box.maxY = std::max(box.maxY, p.y);
    }
    box.alive = static_cast<std::uint32_t>(hi - lo);
    if (hi - lo <= LeafSize)
        return;
    // Cutting across the longer side keeps the boxes from growing thin, which lets a search rule
    // out more of them.
    const bool alongX = box.maxX - box.minX >= box.maxY - box.minY;
    const std::size_t mid = lo + (hi - lo) / 2;
    // Only the halves matter, not the order within them, so a partial sort is enough. The index
    // settles equal coordinates, so which points fall in each half does not depend on how they
    // were arranged before.
    std::nth_element(m_order.begin() + static_cast<std::ptrdiff_t>(lo),
                     m_order.begin() + static_cast<std::ptrdiff_t>(mid),
                     m_order.begin() + static_cast<std::ptrdiff_t>(hi),
                     [&](std::uint32_t a, std::uint32_t b) {
                         const double ka = alongX ? m_points[a].x : m_points[a].y;
                         const double kb = alongX ? m_points[b].x : m_points[b].y;
                         return ka != kb ? ka < kb : a < b;
                     });
    build(2 * node + 1, lo, mid, depth - 1, later);
    build(2 * node + 2, mid, hi, depth - 1, later);
}

// The squared distance to the nearest spot of the box, 0 for a point within it. For a box from (0,
// 0) to (10, 10) and the point (13, 14) it is 9 + 16 = 25.
double PointTree::boxDistance(const Node &node, PlanePoint from) const {
    const double dx =
        from.x < node.minX ? node.minX - from.x : (from.x > node.maxX ? from.x - node.maxX : 0.0);
    const double dy =
        from.y < node.minY ? node.minY - from.y : (from.y > node.maxY ? from.y - node.maxY : 0.0);
    return dx * dx + dy * dy;
}

// Orders by distance, then x, then y, then index. No two points tie, so the answer does not depend
// on the order in which leaves are visited.
bool PointTree::better(std::size_t a, double da, std::size_t b, double db) const {
    if (da != db)
        return da < db;
    const PlanePoint pa = m_points[a];
    const PlanePoint pb = m_points[b];
    if (pa.x != pb.x)
        return pa.x < pb.x;
    if (pa.y != pb.y)
        return pa.y < pb.y;
    return a < b;
}

// Depth-first over the boxes, the nearer child first, so that the bound
// shrinks early; a box farther than bound() cannot hold a better point (an
// equally far one may, for the tie rule), nor can one whose points are all
// gone when only the points still in the tree count. visit is given each
// position of every leaf entered.
template <typename Bound, typename Visit>
void PointTree::search(PlanePoint from, bool aliveOnly, const Bound &bound,
                       const Visit &visit) const {
    struct Pending {
        std::size_t node, lo, hi;
        double distance;
    };
    std::array<Pending, StackDepth> stack;
    std::size_t depth = 0;
    stack[depth++] = {0, 0, m_points.size(), 0.0};
    while (depth > 0) {
        const Pending at = stack[--depth];
        // The bound is read when a box is taken off the stack, not when it is put on, so a box
        // that waited is dropped if a better point turned up meanwhile.
        if ((aliveOnly && m_nodes[at.node].alive == 0) || at.distance > bound())
            continue;
        if (at.hi - at.lo <= LeafSize) {
            for (std::size_t i = at.lo; i < at.hi; ++i)
                visit(i);
            continue;
        }
        const std::size_t mid = at.lo + (at.hi - at.lo) / 2;
        const Pending left{2 * at.node + 1, at.lo, mid,
                           boxDistance(m_nodes[2 * at.node + 1], from)};
        const Pending right{2 * at.node + 2, mid, at.hi,
                            boxDistance(m_nodes[2 * at.node + 2], from)};
        const bool leftFirst = left.distance <= right.distance;
        // The nearer child goes on last and so comes off first. One sibling per level waits
        // meanwhile, which keeps the stack within its fixed size.
        stack[depth++] = leftFirst ? right : left;
        stack[depth++] = leftFirst ? left : right;
    }
}

std::size_t PointTree::nearest(PlanePoint from) const {
    if (m_nodes.empty() || m_points.empty() || m_nodes[0].alive == 0)
        return None;
    std::size_t best = None;
    double bestDistance = std::numeric_limits<double>::infinity();
    search(
        from, true, [&] { return bestDistance; },
        [&](std::size_t i) {
            if (!m_alive[i])
                return;
            const std::size_t point = m_order[i];
            const double d = squared(m_at[i], from);
            // The test for None comes first because better() may use the index to look up a point.
            if (best == None || better(point, d, best, bestDistance)) {
                best = point;
                bestDistance = d;
            }
        });
    return best;
}

void PointTree::remove(std::size_t point) {
    const std::size_t position = m_where[point];
    // A second removal must stop here, or the counts along the path would be lowered twice.
    if (!m_alive[position])
        return;
    m_alive[position] = 0;
    std::size_t node = 0;
    std::size_t lo = 0;
    std::size_t hi = m_points.size();
    // Walks from the root to the leaf that holds the position and takes one off each count, so
    // that nearest can skip a box once it reaches 0.
    for (;;) {
        --m_nodes[node].alive;
        if (hi - lo <= LeafSize)
            return;
        const std::size_t mid = lo + (hi - lo) / 2;
        if (position < mid) {
            node = 2 * node + 1;
            hi = mid;
        } else {
            node = 2 * node + 2;
            lo = mid;
        }
    }
}

void PointTree::nearestOf(std::size_t point, std::size_t k, std::vector<std::size_t> &out) const {
    out.clear();
    if (k == 0 || m_points.size() < 2)
        return;
    const PlanePoint from = m_points[point];
    // The best found so far, kept sorted: on the stack for the usual few.
    using Found = std::pair<double, std::size_t>;
    std::array<Found, 32> few;
    // Allocates only for a k above 32; otherwise found points into few.
    std::vector<Found> many(k > few.size() ? k : 0);
    Found *const found = k > few.size() ? many.data() : few.data();
    std::size_t count = 0;
    search(
        from, false,
        [&] { return count < k ? std::numeric_limits<double>::infinity() : found[k - 1].first; },
        [&](std::size_t i) {
            const std::size_t other = m_order[i];
            // Left out by index, not by place, so another point at the same spot is still found at
            // distance 0.
            if (other == point)
                return;
            const double d = squared(m_at[i], from);
            if (count == k && !better(other, d, found[k - 1].second, found[k - 1].first))
                return;
            // A full list gives up its last entry. With k = 3 and distances 1, 4, 9, a new 2 moves
            // 4 over 9 and lands before it: 1, 2, 4.
            std::size_t at = std::min(count, k - 1);
            if (count < k)
                ++count;
            while (at > 0 && better(other, d, found[at - 1].second, found[at - 1].first)) {
                found[at] = found[at - 1];
                --at;
            }
            found[at] = {d, other};
        });
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(found[i].second);
}

void PointTree::within(PlanePoint from, double radius, std::vector<std::size_t> &out) const {
    out.clear();
    // Written as a negation so that a radius that is not a number is turned away along with a
    // negative one.
    if (m_points.empty() || !(radius >= 0))
        return;
    const double bound = radius * radius;
    search(
        from, false, [&] { return bound; },
        [&](std::size_t i) {
            const std::size_t point = m_order[i];
            // A box in reach can hold points out of reach, so each one is tested; a point exactly
            // on the circle counts. The results come in the order of the search, not by distance.
            if (squared(m_at[i], from) <= bound)
                out.push_back(point);
        });
}

} // namespace vesk
