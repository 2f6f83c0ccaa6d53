#include "conversion/drillorder.h"

#include "conversion/pointtree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vesk {

namespace {

// Neighbours each point looks at for a better connection.
constexpr std::size_t Neighbours = 10;
// So few points are ordered exactly, by trying every subset once.
constexpr std::size_t ExactUpTo = 12;
// Longest stretch of the path a move may turn round: longer ones would cost
// more time than the little they shorten.
constexpr std::size_t LongestReversal = 30000;
// A point or two moved elsewhere gains less; it may shift a shorter stretch.
constexpr std::size_t LongestShift = 1000;
// Gains below this (in board units) are rounding, not progress.
constexpr double LeastGain = 1e-7;

double distance(PlanePoint a, PlanePoint b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

std::vector<std::size_t> nearestNeighbourPath(const std::vector<PlanePoint> &points,
                                              PlanePoint start, PointTree &tree) {
    std::vector<std::size_t> order;
    order.reserve(points.size());
    PlanePoint here = start;
    for (std::size_t n = 0; n < points.size(); ++n) {
        const std::size_t next = tree.nearest(here);
        order.push_back(next);
        tree.remove(next);
        here = points[next];
    }
    return order;
}

// 2-opt on an open path whose first place holds the fixed start: a move
// takes out two connections and joins the four ends the other way round,
// which turns the stretch between them round. Or-opt moves of one to three
// points to another place follow where 2-opt finds nothing. Each point tries its nearest
// neighbours only; a point whose connections did not change is not tried
// again.
class TwoOpt {
public:
    // tree holds every point; the neighbours are taken from it first.
    TwoOpt(const std::vector<PlanePoint> &points, PlanePoint start, const PointTree &tree)
        : m_count(points.size()) {
        m_neighbours.resize(m_count * Neighbours);
        m_neighbourCount.resize(m_count);
        std::vector<std::size_t> found;
        for (std::size_t p = 0; p < m_count; ++p) {
            tree.nearestOf(p, Neighbours, found);
            m_neighbourCount[p] = static_cast<std::uint8_t>(found.size());
            for (std::size_t i = 0; i < found.size(); ++i)
                m_neighbours[p * Neighbours + i] = static_cast<std::uint32_t>(found[i] + 1);
        }
        m_at.reserve(m_count + 1);
        m_at.push_back(start);
        m_at.insert(m_at.end(), points.begin(), points.end());
    }

    // Starts from order and improves it as long as a move shortens it.
    void run(const std::vector<std::size_t> &order) {
        // Place 0 and node 0 are the start; node k + 1 is points[k].
        m_tour.resize(m_count + 1);
        m_place.resize(m_count + 1);
        m_tour[0] = 0;
        for (std::size_t i = 0; i < m_count; ++i)
            m_tour[i + 1] = static_cast<std::uint32_t>(order[i] + 1);
        for (std::size_t i = 0; i <= m_count; ++i)
            m_place[m_tour[i]] = static_cast<std::uint32_t>(i);
        improveAll();
    }

    std::vector<std::size_t> order() const {
        std::vector<std::size_t> out;
        out.reserve(m_count);
        for (std::size_t i = 1; i <= m_count; ++i)
            out.push_back(m_tour[i] - 1);
        return out;
    }

private:
    void improveAll() {
        std::vector<std::uint32_t> queue;
        std::vector<char> queued(m_count + 1, 0);
        queue.reserve(m_count);
        for (std::size_t i = 1; i <= m_count; ++i) {
            queue.push_back(m_tour[i]);
            queued[m_tour[i]] = 1;
        }
        // The queue is worked as a ring, oldest first.
        std::size_t head = 0;
        std::size_t size = queue.size();
        const auto push = [&](std::uint32_t node) {
            if (node == 0 || queued[node])
                return;
            queued[node] = 1;
            if (size == queue.size()) {
                std::rotate(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head),
                            queue.end());
                head = 0;
                queue.push_back(node);
            } else {
                queue[(head + size) % queue.size()] = node;
            }
            ++size;
        };
        while (size > 0) {
            const std::uint32_t a = queue[head];
            head = (head + 1) % queue.size();
            --size;
            queued[a] = 0;
            std::uint32_t touched[6];
            if (improve(a, touched)) {
                for (const std::uint32_t node : touched)
                    push(node);
            }
        }
    }

    double d(std::uint32_t a, std::uint32_t b) const { return distance(m_at[a], m_at[b]); }

    // One improving move around a, if there is one; touched gets the ends.
    bool improve(std::uint32_t a, std::uint32_t (&touched)[6]) {
        const std::size_t i = m_place[a];
        // a and the point after it, then a and the point before it (the
        // start, maybe).
        if (i < m_count && exchangeEdge(a, i, true, touched))
            return true;
        return exchangeEdge(a, i, false, touched) || moveSegment(a, touched);
    }

    // 2-opt: the edge from a, at place i, to the point after it (or before
    // it) swapped with the like edge of one of a's neighbours, the stretch
    // between them turned round.
    bool exchangeEdge(std::uint32_t a, std::size_t i, bool after, std::uint32_t (&touched)[6]) {
        const std::uint32_t *neighbours = &m_neighbours[(a - 1) * Neighbours];
        const std::size_t count = m_neighbourCount[a - 1];
        const auto beside = [after](std::size_t place) {
            return after ? place + 1 : place - 1;
        };
        const std::uint32_t b = m_tour[beside(i)];
        const double ab = d(a, b);
        for (std::size_t n = 0; n < count; ++n) {
            const std::uint32_t c = neighbours[n];
            const double ac = d(a, c);
            if (ac >= ab)
                break;
            const std::size_t j = m_place[c];
            if (j == beside(i))
                continue;
            if (after && j == m_count) {
                // c is last: a joins it and b becomes the last.
                if (ab - ac > LeastGain && reverse(i + 1, j)) {
                    setTouched(touched, {a, b, c, c, c, c});
                    return true;
                }
                continue;
            }
            const std::uint32_t e = m_tour[beside(j)];
            const double gain = ab + d(c, e) - ac - d(b, e);
            // The stretch between the two edges.
            const std::size_t from = std::min(i, j) + (after ? 1 : 0);
            const std::size_t to = std::max(i, j) - (after ? 0 : 1);
            if (gain > LeastGain && reverse(from, to)) {
                setTouched(touched, {a, b, c, e, e, e});
                return true;
            }
        }
        return false;
    }

    static void setTouched(std::uint32_t (&touched)[6], const std::array<std::uint32_t, 6> &ends) {
        std::copy(ends.begin(), ends.end(), touched);
    }

    // Or-opt: a and the one or two points after it, taken out and put back
    // beside one of a's neighbours, either way round.
    bool moveSegment(std::uint32_t a, std::uint32_t (&touched)[6]) {
        const std::size_t i = m_place[a];
        const std::uint32_t *neighbours = &m_neighbours[(a - 1) * Neighbours];
        const std::size_t count = m_neighbourCount[a - 1];
        for (std::size_t length = 1; length <= 3 && i + length - 1 <= m_count; ++length) {
            const std::size_t j = i + length - 1;
            const std::uint32_t before = m_tour[i - 1];
            const std::uint32_t last = m_tour[j];
            const bool hasNext = j < m_count;
            const std::uint32_t after = hasNext ? m_tour[j + 1] : 0;
            const double removed =
                d(before, a) + (hasNext ? d(last, after) - d(before, after) : 0.0);
            if (removed <= LeastGain)
                continue;
            for (std::size_t n = 0; n < count; ++n) {
                const std::uint32_t c = neighbours[n];
                const double ac = d(a, c);
                if (ac >= removed)
                    break;
                const std::size_t k = m_place[c];
                if (k >= i && k <= j)
                    continue;
                // Either c, a ... last, c's successor; or c's predecessor,
                // last ... a, c.
                for (const bool keepsWay : {true, false}) {
                    std::size_t at; // the segment goes between places at and at + 1
                    double added;
                    std::uint32_t other;
                    if (keepsWay) {
                        at = k;
                        if (at + 1 == i)
                            continue;
                        const bool atEnd = at == m_count;
                        other = atEnd ? 0 : m_tour[at + 1];
                        added = ac + (atEnd ? 0.0 : d(last, other) - d(c, other));
                    } else {
                        at = k - 1;
                        if (at == j)
                            continue;
                        other = m_tour[at];
                        added = d(other, last) + ac - d(other, c);
                    }
                    if (removed - added > LeastGain && moveBetween(i, j, at, keepsWay)) {
                        setTouched(touched, {before, after, a, last, c, other});
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // Moves the stretch of places from to to between places at and at + 1,
    // turned round unless keepsWay; false, changing nothing, when that
    // would turn round too long a stretch.
    bool moveBetween(std::size_t from, std::size_t to, std::size_t at, bool keepsWay) {
        const std::size_t length = to - from + 1;
        if (at > to) {
            if (at - from > LongestShift)
                return false;
            reverse(from, at);
            reverse(from, at - length);
            if (keepsWay)
                reverse(at - length + 1, at);
        } else {
            if (to - at - 1 > LongestShift)
                return false;
            reverse(at + 1, to);
            reverse(at + 1 + length, to);
            if (keepsWay)
                reverse(at + 1, at + length);
        }
        return true;
    }

    bool reverse(std::size_t from, std::size_t to) {
        if (to - from > LongestReversal)
            return false;
        while (from < to) {
            std::swap(m_tour[from], m_tour[to]);
            m_place[m_tour[from]] = static_cast<std::uint32_t>(from);
            m_place[m_tour[to]] = static_cast<std::uint32_t>(to);
            ++from;
            --to;
        }
        return true;
    }

    std::size_t m_count;
    std::vector<PlanePoint> m_at;
    std::vector<std::uint32_t> m_tour;  // node at each place
    std::vector<std::uint32_t> m_place; // place of each node
    std::vector<std::uint32_t> m_neighbours;
    std::vector<std::uint8_t> m_neighbourCount;
};

// The shortest path of all, by dynamic programming over the subsets of
// points visited (Held and Karp): for each subset and its last point, the
// shortest way there. Ties go to the earlier choice, so the result is the same
// every time.
std::vector<std::size_t> exactPath(const std::vector<PlanePoint> &points, PlanePoint start) {
    const std::size_t n = points.size();
    const std::size_t subsets = std::size_t(1) << n;
    std::vector<double> best(subsets * n, std::numeric_limits<double>::infinity());
    std::vector<std::uint8_t> before(subsets * n, 0);
    for (std::size_t j = 0; j < n; ++j)
        best[(std::size_t(1) << j) * n + j] = distance(start, points[j]);
    for (std::size_t set = 1; set < subsets; ++set) {
        for (std::size_t j = 0; j < n; ++j) {
            const double here = best[set * n + j];
            if (!(set >> j & 1) || here == std::numeric_limits<double>::infinity())
                continue;
            for (std::size_t k = 0; k < n; ++k) {
                if (set >> k & 1)
                    continue;
                const std::size_t next = (set | std::size_t(1) << k) * n + k;
                const double length = here + distance(points[j], points[k]);
                if (length < best[next]) {
                    best[next] = length;
                    before[next] = static_cast<std::uint8_t>(j);
                }
            }
        }
    }
    const std::size_t all = subsets - 1;
    std::size_t last = 0;
    for (std::size_t j = 1; j < n; ++j) {
        if (best[all * n + j] < best[all * n + last])
            last = j;
    }
    std::vector<std::size_t> order(n);
    for (std::size_t set = all, at = n; at-- > 0;) {
        order[at] = last;
        const std::size_t previous = before[set * n + last];
        set &= ~(std::size_t(1) << last);
        last = previous;
    }
    return order;
}

} // namespace

std::vector<std::size_t> ShortestPath(const std::vector<PlanePoint> &points, PlanePoint start) {
    if (points.size() < 2)
        return std::vector<std::size_t>(points.size(), 0);
    if (points.size() <= ExactUpTo)
        return exactPath(points, start);
    PointTree tree(points);
    TwoOpt improvement(points, start, tree);
    improvement.run(nearestNeighbourPath(points, start, tree));
    return improvement.order();
}

double PathLength(const std::vector<PlanePoint> &points, const std::vector<std::size_t> &order,
                  PlanePoint start) {
    double length = 0;
    PlanePoint here = start;
    for (const std::size_t index : order) {
        length += distance(here, points[index]);
        here = points[index];
    }
    return length;
}

} // namespace vesk
