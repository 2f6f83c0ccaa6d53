#include "fab/drillorder.h"

#include "fab/pointtree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>

#include "files/workerthreads.h"
#include "system/usablecpus.h"

namespace vesk {

namespace {

using Node = std::uint32_t;
using Order = std::vector<Node>;

// Neighbours each place keeps at hand for a better connection.
constexpr std::size_t Neighbours = 10;
// While the path is rough, fewer of them: the last passes look at all.
constexpr std::size_t RoughNeighbours = 6;
// So few places are ordered exactly, by trying every subset once.
constexpr std::size_t ExactUpTo = 12;
// A gain smaller than this share of the lengths it comes from is the
// rounding of those lengths, not progress: a fixed amount would be below
// the rounding of distances of 1e10 mil and the search would never end.
constexpr double Rounding = 1e-12;
// Room given to a radius so that rounding never leaves out a point on its
// edge.
constexpr double Slack = 1e-9;
// Beyond this no square of a distance fits a double; no board comes near.
constexpr double Farthest = 1e150;
// While the path is still rough, a move that turns round a longer stretch
// than this waits for the last passes: it costs more than it gains there.
constexpr std::size_t LongestRough = 50000;
// The last passes turn round long stretches (each costs its length) up to
// this many times n log n places in all, and make at most so many passes,
// so that the time stays bounded on any points. Below LongestRough places
// no stretch is long; a million places mended in stretches (see
// StretchPlaces) turn round a small part of the bound and need three
// passes: boards end as a local optimum, and only points laid out to
// defeat the bound may be left with a long move.
constexpr std::size_t ExactBudget = 32;
constexpr std::size_t MostPasses = 20;
// Up to so many places the path starts nearest neighbour first; beyond, in
// the order of the Hilbert curve, whose flaws are near each other along the
// path, so that mending them turns round short stretches.
constexpr std::size_t NearestFirstUpTo = 20000;
// The random kicks: two stretches of up to this many places swapped, so
// many times per place, up to so many kicks in all, and none on paths so
// long that a few thousand kicks could not change their length.
constexpr std::size_t KickSegment = 10;
constexpr std::size_t KicksPerPlace = 50;
constexpr std::size_t MostKicks = 10000;
constexpr std::size_t KicksUpTo = 20000;
// Work shared out to threads comes in pieces of at least this many places.
constexpr std::size_t PieceOfWork = 20000;
// The pieces' threads, at most: the result is the same for any number.
constexpr std::size_t MostThreads = 16;
// Many places are sorted in so many pieces (a power of two), on threads.
constexpr std::size_t SortPieces = 16;
// Longer paths are cut along the Hilbert curve into stretches of at least
// this many places, each mended on its own (on threads), then the whole
// mended where they meet. The stretches depend on the places alone, never
// on the threads.
constexpr std::size_t StretchPlaces = 20000;

std::size_t threadsFor(std::size_t places, std::size_t threads) {
    return std::max<std::size_t>(1, std::min(threads, places / PieceOfWork));
}

// job(0) to job(jobs - 1), each once, on up to threads threads.
template <typename Job> void shareOut(std::size_t jobs, std::size_t threads, const Job &job) {
    std::atomic<std::size_t> next{0};
    runOnThreads(std::min(threads, jobs), [&](std::size_t) {
        for (std::size_t j = next++; j < jobs; j = next++)
            job(j);
    });
}

double distance(PlanePoint a, PlanePoint b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The distinct places of the points and the points at each: coincident
// points are drilled one after another (a path that comes back to a place
// is never shorter), and the search never sees two points at one place, where
// every tie would have to be looked at.
struct Places {
    std::vector<PlanePoint> at;
    std::vector<std::uint32_t> first;   // place k holds members[first[k]] to members[first[k+1]]
    std::vector<std::uint32_t> members; // point indices, ascending within a place
};

// Where a point falls along a Hilbert curve over the square that holds
// every point: points near each other mostly stand near each other.
std::uint64_t hilbertKey(std::uint32_t x, std::uint32_t y) {
    constexpr std::uint32_t Side = std::uint32_t(1) << 31;
    std::uint64_t key = 0;
    for (std::uint32_t s = Side / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) ? 1 : 0;
        const std::uint32_t ry = (y & s) ? 1 : 0;
        key += std::uint64_t(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = Side - 1 - x;
                y = Side - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return key;
}

// The places come in the order of the Hilbert curve, so that places near
// each other are near in memory too.
Places collapse(const std::vector<PlanePoint> &points, std::size_t threads) {
    struct Entry {
        std::uint64_t key;
        std::uint64_t index;
    };
    double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const PlanePoint p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const double span = std::max(maxX - minX, maxY - minY);
    const double scale = span > 0 ? double((std::uint32_t(1) << 31) - 1) / span : 0.0;
    std::vector<Entry> entries(points.size());
    // Sorted in pieces on threads, then merged pairwise: no two entries are
    // equal, so the result is the one order whatever the threads.
    const std::size_t n = points.size();
    const std::size_t pieces = n >= 2 * PieceOfWork ? SortPieces : 1;
    const auto piece = [&](std::size_t k) {
        return entries.begin() + static_cast<std::ptrdiff_t>(k * n / pieces);
    };
    const auto before = [&](const Entry &a, const Entry &b) {
        if (a.key != b.key)
            return a.key < b.key;
        const PlanePoint pa = points[a.index];
        const PlanePoint pb = points[b.index];
        if (pa.x != pb.x)
            return pa.x < pb.x;
        if (pa.y != pb.y)
            return pa.y < pb.y;
        return a.index < b.index;
    };
    shareOut(pieces, threads, [&](std::size_t k) {
        for (auto at = piece(k); at != piece(k + 1); ++at) {
            const std::size_t i = static_cast<std::size_t>(at - entries.begin());
            const PlanePoint p = points[i];
            const auto cell = [&](double v, double low) {
                return static_cast<std::uint32_t>(std::min((v - low) * scale, 2147483647.0));
            };
            *at = {hilbertKey(cell(p.x, minX), cell(p.y, minY)), i};
        }
        std::sort(piece(k), piece(k + 1), before);
    });
    if (pieces > 1) {
        std::vector<Entry> merged(n);
        for (std::size_t width = 1; width < pieces; width *= 2) {
            shareOut(pieces / (2 * width), threads, [&](std::size_t pair) {
                const std::size_t lo = 2 * width * pair;
                std::merge(piece(lo), piece(lo + width), piece(lo + width), piece(lo + 2 * width),
                           merged.begin() + (piece(lo) - entries.begin()), before);
            });
            entries.swap(merged);
        }
    }
    // Places closer than the curve's finest cell share a key: a crowd of
    // them, tiny next to the board, is ordered along a curve of its own
    // rather than by x alone, which would zigzag across it.
    for (std::size_t lo = 0, hi = 0; lo < n; lo = hi) {
        for (hi = lo + 1; hi < n && entries[hi].key == entries[lo].key; ++hi) {
        }
        if (hi - lo < 3)
            continue;
        double cMinX = points[entries[lo].index].x, cMaxX = cMinX;
        double cMinY = points[entries[lo].index].y, cMaxY = cMinY;
        for (std::size_t i = lo; i < hi; ++i) {
            const PlanePoint p = points[entries[i].index];
            cMinX = std::min(cMinX, p.x);
            cMaxX = std::max(cMaxX, p.x);
            cMinY = std::min(cMinY, p.y);
            cMaxY = std::max(cMaxY, p.y);
        }
        const double crowd = std::max(cMaxX - cMinX, cMaxY - cMinY);
        if (!(crowd > 0))
            continue; // one place
        const double fine = double((std::uint32_t(1) << 31) - 1) / crowd;
        for (std::size_t i = lo; i < hi; ++i) {
            const PlanePoint p = points[entries[i].index];
            const auto cell = [&](double v, double low) {
                return static_cast<std::uint32_t>(std::min((v - low) * fine, 2147483647.0));
            };
            entries[i].key = hilbertKey(cell(p.x, cMinX), cell(p.y, cMinY));
        }
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(lo),
                  entries.begin() + static_cast<std::ptrdiff_t>(hi), before);
    }
    Places places;
    places.members.reserve(points.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PlanePoint p = points[entries[i].index];
        if (i == 0 || p.x != places.at.back().x || p.y != places.at.back().y) {
            places.at.push_back(p);
            places.first.push_back(static_cast<std::uint32_t>(i));
        }
        places.members.push_back(static_cast<std::uint32_t>(entries[i].index));
    }
    places.first.push_back(static_cast<std::uint32_t>(entries.size()));
    return places;
}

Order nearestNeighbourPath(const std::vector<PlanePoint> &points, PlanePoint start,
                           PointTree &tree) {
    Order order;
    order.reserve(points.size());
    PlanePoint here = start;
    for (std::size_t n = 0; n < points.size(); ++n) {
        const std::size_t next = tree.nearest(here);
        order.push_back(static_cast<Node>(next));
        tree.remove(next);
        here = points[next];
    }
    return order;
}

// A small generator of its own, so that the kicks are the same on every
// platform and every run.
class Kicks {
public:
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t m_state = 0x5eed;
};

// The nearest few places of each place, found once for every stretch of the
// path: a stretch's own nearest are among them, and as near.
struct Neighbourhood {
    std::vector<Node> lists; // Neighbours a place, nearest first
    std::vector<std::uint8_t> counts;
    std::vector<double> reach; // how far each place's neighbours reach

    // None found yet: fill finds them, for all places or a stretch at a
    // time (where the stretch is mended, while its places are at hand).
    Neighbourhood(const std::vector<PlanePoint> &places, const PointTree &tree)
        : lists(places.size() * Neighbours), counts(places.size()), reach(places.size()),
          m_places(places), m_tree(tree) {}

    void fillAll(std::size_t threads) {
        const std::size_t count = m_places.size();
        const std::size_t pieces = threadsFor(count, threads);
        runOnThreads(pieces, [&](std::size_t piece) {
            fill(piece * count / pieces, (piece + 1) * count / pieces);
        });
    }

    // The neighbours of places from to to (not included).
    void fill(std::size_t from, std::size_t to) {
        std::vector<std::size_t> found;
        for (std::size_t p = from; p < to; ++p) {
            m_tree.nearestOf(p, Neighbours, found);
            counts[p] = static_cast<std::uint8_t>(found.size());
            for (std::size_t i = 0; i < found.size(); ++i)
                lists[p * Neighbours + i] = static_cast<Node>(found[i]);
            reach[p] = found.size() == Neighbours ? distance(m_places[p], m_places[found.back()])
                                                  : std::numeric_limits<double>::infinity();
        }
    }

private:
    const std::vector<PlanePoint> &m_places;
    const PointTree &m_tree;
};

// The path as a cycle: the places, the start S and an end Z that is at no
// distance from anything, with the connection S-Z fixed; read from S away
// from Z it is the path. On the cycle, 2-opt and Or-opt need no special case
// at the path's end, and a stretch is turned round by turning round the
// shorter of it and the rest.
//
// A move is looked for from each end of each connection it takes out. By
// the gain rule of Lin and Kernighan an improving move can be ordered so
// that every partial sum of its gains is positive, so one of its new
// connections is shorter than a connection it removes next to it: looking
// at the places within that length of each place (the nearest few at hand,
// the k-d tree beyond them) finds every improving 2-opt and Or-opt move.
//
// A search may cover a stretch of the places alone (from, to), from a
// given start to a given end: then Z stands at that end, and the places
// outside the stretch are left out of every move.
class PathSearch {
public:
    PathSearch(const std::vector<PlanePoint> &places, const PointTree &tree,
               const Neighbourhood &near, std::size_t from, std::size_t to, PlanePoint start,
               std::optional<PlanePoint> end, std::size_t threads)
        : m_count(to - from), m_start(static_cast<Node>(to - from)),
          m_end(static_cast<Node>(to - from + 1)), m_size(to - from + 2), m_from(from),
          m_places(places), m_tree(tree), m_near(near), m_endFixed(end.has_value()),
          m_threads(threads) {
        m_ends[0] = start;
        m_ends[1] = end.value_or(start); // a free Z's place is never used
    }

    // From order (the stretch's places, counted from its first), first
    // roughly, then until no place has a move left.
    void run(const Order &order) {
        begin(order);
        m_exact = false;
        for (std::size_t i = 0; i < m_size; ++i)
            push(m_tour[i]);
        work();
        kick();
        finish();
    }

    // A stretch of a longer path, from order, with every place in reach
    // but with no pass over every place at the end: the whole path's
    // passes come later.
    void runStretch(const Order &order) {
        begin(order);
        m_exact = true;
        setBudget();
        for (std::size_t i = 0; i < m_size; ++i)
            push(m_tour[i]);
        work();
    }

    // Two mended stretches joined, the places of seeds looked at until no
    // move is left among them and those the moves touch.
    void mendSeams(const Order &order, const Order &seeds) {
        begin(order);
        m_exact = true;
        setBudget();
        for (const Node place : seeds)
            push(place);
        work();
    }

    // From an order that is mended already but where the stretches meet:
    // the places of seams looked at first, then every place.
    void mend(const Order &order, const Order &seams) {
        begin(order);
        m_exact = true;
        setBudget();
        for (const Node place : seams)
            push(place);
        work();
        finish();
    }

    // The stretch's places in order, as indices into places.
    Order order() const {
        Order out;
        appendOrder(out);
        return out;
    }
    void appendOrder(Order &out) const {
        const bool forward = succ(m_start) != m_end;
        out.reserve(out.size() + m_count);
        for (Node at = next(m_start, forward); at != m_end; at = next(at, forward))
            out.push_back(static_cast<Node>(m_from + at));
    }

private:
    void begin(const Order &order) {
        m_tour.resize(m_size);
        m_pos.resize(m_size);
        m_tour[0] = m_start;
        for (std::size_t i = 0; i < m_count; ++i)
            m_tour[i + 1] = static_cast<Node>(order[i]);
        m_tour[m_size - 1] = m_end;
        for (std::size_t i = 0; i < m_size; ++i)
            m_pos[m_tour[i]] = static_cast<Node>(i);
        m_queue.resize(m_size);
        m_queued.assign(m_size, 0);
        m_touched.assign(m_size, 0);
        m_touchedList.clear();
        m_view.assign(m_size, Wide);
    }

    void setBudget() {
        m_budget = ExactBudget * m_size * static_cast<std::size_t>(std::log2(m_size + 1.0) + 1);
    }

    // With every place in reach, until no place has a move left.
    void finish() {
        if (!m_exact) {
            m_exact = true;
            setBudget();
        }
        // After the first pass over every place, only the places the moves
        // may have given a move are looked at again. That holds while no
        // move can be too long, and while the path's ends stay: a move to
        // either end may start anywhere.
        for (const Node x : m_touchedList)
            m_touched[x] = 0;
        std::vector<char> near;
        for (std::size_t pass = 0;
             pass < MostPasses && !m_spent && queueImprovable(near.empty() ? nullptr : &near);
             ++pass) {
            m_touchedList.clear();
            work();
            near.assign(m_size, 0);
            for (const Node x : m_touchedList) {
                m_touched[x] = 0;
                // Every place four steps or fewer along the path from it.
                Node ahead = x;
                Node behind = x;
                near[x] = 1;
                for (std::size_t step = 0; step < 4; ++step) {
                    ahead = succ(ahead);
                    behind = pred(behind);
                    near[ahead] = near[behind] = 1;
                }
            }
            if (near[m_start] || near[m_end] || m_budget < m_size)
                near.assign(m_size, 1);
        }
    }

    struct Candidate {
        Node node;
        double distance;
    };
    // What a look for a move needs of its own, one for each thread.
    struct Scratch {
        std::vector<Candidate> candidates;
        std::vector<std::size_t> found;
    };
    enum class Kind { None, Exchange, Segment };
    // A move found: Exchange makes a-b, c-e into a-c, b-e; Segment puts the
    // segment from a to b (b reached going forward) between c and e, a next
    // to c.
    struct Move {
        Kind kind = Kind::None;
        Node a, b, c, e;
        bool forward;
        double gain, length;
        std::array<Node, 6> touched;
    };
    struct Segment {
        Node last;     // the far end from the place the segment starts at
        Node beyond;   // the place after last
        double gain;   // what taking the segment out saves
        double length; // the two connections taken out
    };

    Node next(Node x, bool forward) const {
        std::size_t p = m_pos[x];
        if (forward)
            p = p + 1 == m_size ? 0 : p + 1;
        else
            p = p == 0 ? m_size - 1 : p - 1;
        return m_tour[p];
    }
    Node succ(Node x) const { return next(x, true); }
    Node pred(Node x) const { return next(x, false); }
    bool isPlace(Node x) const { return x < m_count; }
    bool fixed(Node a, Node b) const {
        return (a == m_start && b == m_end) || (a == m_end && b == m_start);
    }
    double d(Node a, Node b) const {
        return !m_endFixed && (a == m_end || b == m_end) ? 0.0 : distance(at(a), at(b));
    }
    PlanePoint at(Node a) const { return a < m_count ? m_places[m_from + a] : m_ends[a - m_count]; }
    static bool gains(double gain, double length) { return gain > Rounding * length; }

    // While rough, a move whose stretch is too long waits; in the last
    // passes it is made as long as the budget for such moves lasts.
    bool tooLong(Node a, Node b) const {
        const std::size_t pa = m_pos[a];
        const std::size_t pb = m_pos[b];
        const std::size_t apart = pa > pb ? pa - pb : pb - pa;
        const std::size_t turned = std::min(apart, m_size - apart);
        return turned > LongestRough && (!m_exact || 2 * turned > m_budget);
    }

    void push(Node x) {
        if (m_queued[x])
            return;
        m_queued[x] = 1;
        std::size_t at = m_head + m_waiting;
        m_queue[at >= m_size ? at - m_size : at] = x;
        ++m_waiting;
    }

    // Every waiting place looked at, oldest first, and the ends of each
    // move made put back in the queue.
    void work() {
        while (m_waiting > 0) {
            const Node a = m_queue[m_head];
            m_head = m_head + 1 == m_size ? 0 : m_head + 1;
            --m_waiting;
            m_queued[a] = 0;
            const Move move = find(a, m_scratch);
            if (move.kind == Kind::None)
                continue;
            apply(move);
            m_gained += move.gain;
            m_moved += move.length;
            for (const Node x : move.touched) {
                push(x);
                if (!m_touched[x]) {
                    m_touched[x] = 1;
                    m_touchedList.push_back(x);
                }
            }
        }
    }

    // Each place looked at, on threads (the path does not change meanwhile),
    // and those with a move queued in the path's order; false when none has.
    // With near, only the places that mayHaveChanged are looked at.
    bool queueImprovable(const std::vector<char> *near) {
        std::vector<char> improvable(m_size, 0);
        const std::size_t pieces = threadsFor(m_size, m_threads);
        std::vector<Scratch> scratch(pieces);
        runOnThreads(pieces, [&](std::size_t piece) {
            for (std::size_t i = piece * m_size / pieces; i < (piece + 1) * m_size / pieces; ++i) {
                const Node a = m_tour[i];
                if (near && !mayHaveChanged(a, *near))
                    continue;
                m_view[a] = isPlace(a) ? 0 : Wide;
                improvable[i] = find(a, scratch[piece], &m_view[a]).kind != Kind::None;
            }
        });
        bool any = false;
        for (std::size_t i = 0; i < m_size; ++i) {
            if (improvable[i]) {
                push(m_tour[i]);
                any = true;
            }
        }
        return any;
    }

    // The places within radius of a, with their distances: S and Z among
    // them (Z is at no distance). When rough, the nearest few stand for all.
    void gather(Node a, double radius, Scratch &scratch, std::uint8_t *view) const {
        std::vector<Candidate> &out = scratch.candidates;
        out.clear();
        const double reach = radius * (1 + Slack);
        const std::size_t to = m_from + m_count;
        const PlanePoint here = at(a);
        if (isPlace(a) && (!m_exact || reach < m_near.reach[m_from + a])) {
            const Node *list = &m_near.lists[(m_from + a) * Neighbours];
            const std::size_t held = m_near.counts[m_from + a];
            const std::size_t count = m_exact ? held : std::min<std::size_t>(held, RoughNeighbours);
            std::size_t i = 0;
            for (; i < count; ++i) {
                const double far = distance(here, m_places[list[i]]);
                if (far > reach)
                    break;
                if (list[i] >= m_from && list[i] < to)
                    out.push_back({static_cast<Node>(list[i] - m_from), far});
            }
            if (view)
                *view = std::max(*view, static_cast<std::uint8_t>(i));
        } else {
            if (view)
                *view = Wide;
            m_tree.within(here, reach, scratch.found);
            for (const std::size_t p : scratch.found) {
                if (p >= m_from && p < to && p - m_from != a) {
                    const Node local = static_cast<Node>(p - m_from);
                    out.push_back({local, d(a, local)});
                }
            }
        }
        if (a != m_start) {
            const double far = d(a, m_start);
            if (far <= reach)
                out.push_back({m_start, far});
        }
        if (!m_endFixed) {
            out.push_back({m_end, 0.0});
        } else if (a != m_end) {
            const double far = d(a, m_end);
            if (far <= reach)
                out.push_back({m_end, far});
        }
    }

    // The segments that start at a and lead away from its neighbour b, and
    // how far from a the places are that a move from a-b may reach.
    double segmentsFrom(Node a, Node b, bool forward, double ab, std::array<Segment, 3> &segments,
                        std::size_t &count) const {
        double radius = ab;
        count = 0;
        if (!isPlace(a))
            return radius;
        Node last = a;
        for (std::size_t length = 1; length <= 3; ++length) {
            if (length > 1) {
                last = next(last, !forward);
                if (!isPlace(last))
                    break;
            }
            const Node beyond = next(last, !forward);
            if (beyond == b)
                break;
            const double out = d(last, beyond);
            segments[count] = {last, beyond, ab + out - d(b, beyond), ab + out};
            radius = std::max(radius, segments[count].gain);
            ++count;
        }
        return radius;
    }

    // Whether a move from a may have come or gone since the places marked
    // near were touched: what find(a) looked at is a's own stretch of the
    // path and the places in reach with theirs (the first m_view[a] of its
    // nearest), and none of that changed unless one of them is near.
    bool mayHaveChanged(Node a, const std::vector<char> &near) const {
        if (near[a] || m_view[a] == Wide)
            return true;
        const Node *list = &m_near.lists[(m_from + a) * Neighbours];
        const std::size_t to = m_from + m_count;
        for (std::size_t i = 0; i < m_view[a]; ++i) {
            if (list[i] >= m_from && list[i] < to && near[list[i] - m_from])
                return true;
        }
        return false;
    }

    // With view, how many of a's nearest places it looked at, or Wide.
    Move find(Node a, Scratch &scratch, std::uint8_t *view = nullptr) const {
        if (a == m_end && !m_endFixed)
            return {};
        for (const bool forward : {true, false}) {
            const Node b = next(a, forward);
            if (fixed(a, b))
                continue;
            const double ab = d(a, b);
            std::array<Segment, 3> segments;
            std::size_t count = 0;
            const double radius = segmentsFrom(a, b, forward, ab, segments, count);
            gather(a, radius, scratch, view);
            Move move = exchange(a, b, forward, ab, scratch.candidates);
            if (move.kind == Kind::None)
                move = moveFrom(a, b, forward, ab, segments, count, scratch.candidates);
            if (move.kind == Kind::None)
                move = moveInto(a, b, ab, scratch.candidates);
            if (move.kind != Kind::None) {
                if (view)
                    *view = Wide;
                return move;
            }
        }
        return {};
    }

    // 2-opt: a-b and c-e, e the like neighbour of c, become a-c and b-e.
    Move exchange(Node a, Node b, bool forward, double ab,
                  const std::vector<Candidate> &candidates) const {
        const double reach = ab * (1 + Slack);
        for (const auto &[c, ac] : candidates) {
            if (ac > reach || c == b)
                continue;
            const Node e = next(c, forward);
            if (e == a || fixed(c, e))
                continue;
            const double ce = d(c, e);
            const double gain = ab + ce - ac - d(b, e);
            if (gains(gain, ab + ce) && !tooLong(a, c))
                return {Kind::Exchange, a, b, c, e, forward, gain, ab + ce, {a, b, c, e, e, e}};
        }
        return {};
    }

    // Or-opt: a segment that starts at a, moved between c, near a, and a
    // neighbour e of c, a next to c.
    Move moveFrom(Node a, Node b, bool forward, double ab, const std::array<Segment, 3> &segments,
                  std::size_t count, const std::vector<Candidate> &candidates) const {
        const Node second = count >= 2 ? next(a, !forward) : a;
        for (std::size_t s = 0; s < count; ++s) {
            const Segment &segment = segments[s];
            const auto inSegment = [&](Node x) {
                return x == a || (s >= 1 && x == second) || (s >= 2 && x == segment.last);
            };
            const double reach = std::max(segment.gain, ab) * (1 + Slack);
            for (const auto &[c, ac] : candidates) {
                if (ac > reach || inSegment(c))
                    continue;
                for (const Node e : {succ(c), pred(c)}) {
                    if (inSegment(e) || fixed(c, e) || (c == b && e == segment.beyond) ||
                        (c == segment.beyond && e == b))
                        continue;
                    const double ce = d(c, e);
                    const double gain = segment.gain - (ac + d(segment.last, e) - ce);
                    if (gains(gain, segment.length + ce) && !tooLong(a, c))
                        return {Kind::Segment,
                                a,
                                segment.last,
                                c,
                                e,
                                !forward,
                                gain,
                                segment.length + ce,
                                {a, b, segment.last, segment.beyond, c, e}};
                }
            }
        }
        return {};
    }

    // Or-opt seen from where a segment goes: between a and b, a segment
    // whose end x is near a, x next to a.
    Move moveInto(Node a, Node b, double ab, const std::vector<Candidate> &candidates) const {
        const double reach = ab * (1 + Slack);
        for (const auto &[x, ax] : candidates) {
            if (ax > reach || !isPlace(x) || x == b)
                continue;
            for (const bool forward : {true, false}) {
                const Node before = next(x, !forward);
                Node last = x;
                for (std::size_t length = 1; length <= 3; ++length) {
                    if (length > 1) {
                        last = next(last, forward);
                        if (!isPlace(last) || last == a || last == b)
                            break;
                    }
                    const Node beyond = next(last, forward);
                    if ((before == a && beyond == b) || (before == b && beyond == a))
                        continue;
                    const double out = d(before, x) + d(last, beyond);
                    const double gain = out - d(before, beyond) - (ax + d(last, b) - ab);
                    if (gains(gain, out + ab) && !tooLong(a, x))
                        return {Kind::Segment,
                                x,
                                last,
                                a,
                                b,
                                forward,
                                gain,
                                out + ab,
                                {x, before, last, beyond, a, b}};
                }
            }
        }
        return {};
    }

    void apply(const Move &move) {
        if (move.kind == Kind::Exchange)
            twoOpt(move.a, move.b, move.c, move.e);
        else
            moveSegment(move.a, move.b, move.forward, move.c, move.e);
    }

    // The segment from s to t (t reached from s going forward) put between
    // the neighbours c and e, s next to c: two or three 2-opt moves.
    void moveSegment(Node s, Node t, bool forward, Node c, Node e) {
        const Node f = forward ? s : t; // the segment's ends as the array holds them
        const Node l = forward ? t : s;
        Node u;
        Node v;
        bool keep;
        if (succ(c) == e) {
            u = c;
            v = e;
            keep = s == f;
        } else {
            u = e;
            v = c;
            keep = s == l;
        }
        const Node p = pred(f);
        const Node q = succ(l);
        twoOpt(p, f, u, v);
        twoOpt(p, u, q, l);
        if (keep)
            twoOpt(u, l, f, v);
    }

    // a-b and c-d, met the same way round, become a-c and b-d.
    void twoOpt(Node a, Node b, Node c, Node d) {
        if (b == c || a == d)
            return;
        if (succ(a) == b)
            reverse(m_pos[b], m_pos[c]);
        else
            reverse(m_pos[a], m_pos[d]);
        if (m_logging)
            m_log.push_back({a, b, c, d});
    }

    // Turns round the places from from to to, going forward, or the rest of
    // the cycle when that is shorter: the same cycle either way.
    void reverse(std::size_t from, std::size_t to) {
        std::size_t length = (to >= from ? to - from : to + m_size - from) + 1;
        if (2 * length > m_size) {
            const std::size_t restFrom = to + 1 == m_size ? 0 : to + 1;
            const std::size_t restTo = from == 0 ? m_size - 1 : from - 1;
            from = restFrom;
            to = restTo;
            length = m_size - length;
        }
        if (m_exact && length > LongestRough) {
            m_budget -= std::min(m_budget, length);
            m_spent = m_budget < 2 * LongestRough;
        }
        for (std::size_t k = 0; k < length / 2; ++k) {
            std::swap(m_tour[from], m_tour[to]);
            m_pos[m_tour[from]] = static_cast<Node>(from);
            m_pos[m_tour[to]] = static_cast<Node>(to);
            from = from + 1 == m_size ? 0 : from + 1;
            to = to == 0 ? m_size - 1 : to - 1;
        }
    }

    // Iterated local search: two short neighbouring stretches swapped (a
    // double bridge), the path mended around them, and kept only when it
    // came out shorter; else every move is undone.
    void kick() {
        if (m_count < 8 || m_count > KicksUpTo)
            return;
        const std::size_t kicks = std::min(KicksPerPlace * m_count, MostKicks);
        const std::size_t longest = std::max<std::size_t>(1, std::min(KickSegment, m_count / 4));
        Kicks random;
        for (std::size_t k = 0; k < kicks; ++k) {
            const Node a = static_cast<Node>(random.below(m_count));
            const std::size_t first = 1 + random.below(longest);
            const std::size_t second = 1 + random.below(longest);
            const Node b1 = succ(a);
            Node b2 = b1;
            for (std::size_t i = 1; i < first; ++i)
                b2 = succ(b2);
            const Node c1 = succ(b2);
            Node c2 = c1;
            for (std::size_t i = 1; i < second; ++i)
                c2 = succ(c2);
            const Node e = succ(c2);
            if (fixed(a, b1) || fixed(b2, c1) || fixed(c2, e) || e == a)
                continue;
            const double out = d(a, b1) + d(b2, c1) + d(c2, e);
            const double in = d(a, c1) + d(c2, b1) + d(b2, e);
            m_log.clear();
            m_logging = true;
            m_gained = 0;
            m_moved = out + in;
            twoOpt(a, b1, c2, e);
            twoOpt(a, c2, c1, b2);
            twoOpt(c2, b2, b1, e);
            for (const Node x : {a, b1, b2, c1, c2, e})
                push(x);
            work();
            m_logging = false;
            if (!gains(m_gained + out - in, m_moved)) {
                for (std::size_t i = m_log.size(); i-- > 0;) {
                    const auto &[w, x, y, z] = m_log[i];
                    twoOpt(w, y, x, z);
                }
            }
        }
        m_log.clear();
    }

    std::size_t m_count;
    Node m_start;
    Node m_end;
    std::size_t m_size;
    std::size_t m_from; // the stretch's first place among all places
    const std::vector<PlanePoint> &m_places;
    const PointTree &m_tree;
    const Neighbourhood &m_near;
    bool m_endFixed;
    std::size_t m_threads;
    std::array<PlanePoint, 2> m_ends; // where S and Z stand
    std::vector<Node> m_tour;         // node at each place of the cycle
    std::vector<Node> m_pos;          // place of each node
    bool m_exact = false;
    std::size_t m_budget = 0; // places the last passes may still turn round in long stretches
    bool m_spent = false;     // too little of it left for one more
    Scratch m_scratch;

    static constexpr std::uint8_t Wide = 255; // a view beyond the nearest places
    std::vector<std::uint8_t> m_view;         // what each place's last look took in
    std::vector<char> m_touched;              // by a move since the last pass over places
    std::vector<Node> m_touchedList;
    std::vector<Node> m_queue; // a ring, oldest first
    std::vector<char> m_queued;
    std::size_t m_head = 0;
    std::size_t m_waiting = 0;

    bool m_logging = false;
    std::vector<std::array<Node, 4>> m_log;
    double m_gained = 0; // by the moves since the kick
    double m_moved = 0;  // the lengths those gains came from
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

bool withinReach(PlanePoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= Farthest &&
           std::fabs(p.y) <= Farthest;
}

// A long path in stretches along the curve, each mended on its own from the
// place where the one before ends to the place where the next begins; then
// neighbouring stretches two by two, four by four and so on, each group
// from its first place to its last, the places near the other half first;
// last the whole path, until no place has a move left. A move between two
// stretches turns round no more than the group that holds them, and the
// groups of a round are mended on threads. The curve is followed from the
// end nearer the start.
Order stretchedPath(const std::vector<PlanePoint> &places, PlanePoint start, const PointTree &tree,
                    Neighbourhood &near, std::size_t threads) {
    const std::size_t n = places.size();
    const std::size_t stretches = n / StretchPlaces;
    const bool forward = distance(start, places.front()) <= distance(start, places.back());
    // Stretch j along the path holds places [lo(j), lo(j + 1)) when going
    // forward, else the places of stretch stretches - 1 - j.
    const auto bound = [&](std::size_t k) {
        return k * n / stretches;
    };
    std::vector<std::uint32_t> along(n);
    shareOut(stretches, threads, [&](std::size_t k) {
        for (std::size_t p = bound(k); p < bound(k + 1); ++p)
            along[p] = static_cast<std::uint32_t>(forward ? k : stretches - 1 - k);
    });
    const auto alongOf = [&](std::size_t place) {
        return along[place];
    };
    // The groups' orders, each held at the group's first stretch.
    std::vector<Order> parts(stretches);
    // The stretches j0 to j1 (not included) from their first place to their
    // last, the places in seeds looked at first; with seeds empty, every
    // place, from the order along the curve.
    const auto mendGroup = [&](std::size_t j0, std::size_t jm, std::size_t j1) {
        const bool opens = j0 == 0;
        const bool closes = j1 == stretches;
        const std::size_t lo = forward ? bound(j0) : bound(stretches - j1);
        const std::size_t hi = forward ? bound(j1) : bound(stretches - j0);
        Order order;
        if (jm == j1) {
            order.resize(hi - lo);
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<Node>(forward ? lo + i : hi - 1 - i);
        } else {
            order = std::move(parts[j0]);
            order.insert(order.end(), parts[jm].begin(), parts[jm].end());
            Order().swap(parts[jm]);
        }
        const std::size_t first = order.front();
        const std::size_t last = order.back();
        // The first and last places stay where they are: the places between
        // them are the stretch's, one at each end of lo to hi.
        const std::size_t from = lo + ((!opens && first == lo) || (!closes && last == lo));
        const std::size_t to = hi - ((!opens && first == hi - 1) || (!closes && last == hi - 1));
        Order inner;
        inner.reserve(to - from);
        for (const Node place : order) {
            if (place >= from && place < to)
                inner.push_back(static_cast<Node>(place - from));
        }
        Order().swap(order);
        Order seeds;
        if (jm != j1) {
            for (std::size_t p = from; p < to; ++p) {
                const bool before = alongOf(p) < jm;
                for (std::size_t i = 0; i < near.counts[p]; ++i) {
                    const std::size_t q = near.lists[p * Neighbours + i];
                    if (q >= from && q < to && (alongOf(q) < jm) != before) {
                        seeds.push_back(static_cast<Node>(p - from));
                        break;
                    }
                }
            }
        }
        PathSearch search(places, tree, near, from, to, opens ? start : places[first],
                          closes ? std::nullopt : std::optional<PlanePoint>(places[last]), 1);
        if (jm == j1) {
            // The stretch's own places' neighbours, all its search looks at.
            near.fill(lo, hi);
            search.runStretch(inner);
        } else {
            search.mendSeams(inner, seeds);
        }
        Order &part = parts[j0];
        part.clear();
        part.reserve(hi - lo);
        if (!opens)
            part.push_back(static_cast<Node>(first));
        search.appendOrder(part);
        if (!closes)
            part.push_back(static_cast<Node>(last));
    };
    shareOut(stretches, threads, [&](std::size_t j) { mendGroup(j, j + 1, j + 1); });
    std::size_t width = 1;
    for (; 2 * width < stretches; width *= 2) {
        shareOut((stretches + 2 * width - 1) / (2 * width), threads, [&](std::size_t g) {
            const std::size_t j0 = 2 * width * g;
            if (j0 + width < stretches)
                mendGroup(j0, j0 + width, std::min(stretches, j0 + 2 * width));
        });
    }
    // The whole path: the two last groups joined, then every place looked at.
    Order order = std::move(parts[0]);
    order.insert(order.end(), parts[width].begin(), parts[width].end());
    std::vector<char> seed(n, 0);
    shareOut(stretches, threads, [&](std::size_t k) {
        for (std::size_t p = bound(k); p < bound(k + 1); ++p) {
            const bool before = alongOf(p) < width;
            for (std::size_t i = 0; i < near.counts[p]; ++i) {
                if ((alongOf(near.lists[p * Neighbours + i]) < width) != before) {
                    seed[p] = 1;
                    break;
                }
            }
        }
    });
    Order seeds;
    for (std::size_t p = 0; p < n; ++p) {
        if (seed[p])
            seeds.push_back(static_cast<Node>(p));
    }
    PathSearch search(places, tree, near, 0, n, start, std::nullopt, threads);
    search.mend(order, seeds);
    return search.order();
}

} // namespace

std::vector<std::size_t> ShortestPath(const std::vector<PlanePoint> &points, PlanePoint start) {
    return ShortestPath(points, start, 0);
}

std::vector<std::size_t> ShortestPath(const std::vector<PlanePoint> &points, PlanePoint start,
                                      std::size_t threads) {
    if (threads == 0)
        threads = std::min<std::size_t>(MostThreads, usableCpuCount());
    std::vector<std::size_t> given(points.size());
    std::iota(given.begin(), given.end(), std::size_t(0));
    if (points.size() < 2 || !withinReach(start) ||
        !std::all_of(points.begin(), points.end(), withinReach))
        return given;
    const Places places = collapse(points, threads);
    Order order;
    if (places.at.size() < 2) {
        order.assign(places.at.size(), 0);
    } else if (places.at.size() <= ExactUpTo) {
        const std::vector<std::size_t> exact = exactPath(places.at, start);
        order.assign(exact.begin(), exact.end());
    } else if (places.at.size() >= 2 * StretchPlaces) {
        const PointTree tree(places.at, threads);
        Neighbourhood near(places.at, tree);
        order = stretchedPath(places.at, start, tree, near, threads);
    } else {
        PointTree tree(places.at);
        Neighbourhood near(places.at, tree);
        near.fillAll(threads);
        PathSearch search(places.at, tree, near, 0, places.at.size(), start, std::nullopt, threads);
        Order first(places.at.size());
        if (places.at.size() <= NearestFirstUpTo) {
            first = nearestNeighbourPath(places.at, start, tree);
        } else {
            // Along the curve both ways from the place nearest the start.
            const std::size_t nearest = tree.nearest(start);
            std::size_t at = 0;
            for (std::size_t k = nearest; k < first.size(); ++k)
                first[at++] = static_cast<Node>(k);
            for (std::size_t k = nearest; k-- > 0;)
                first[at++] = static_cast<Node>(k);
        }
        search.run(first);
        order = search.order();
    }
    std::vector<std::size_t> out;
    out.reserve(points.size());
    for (const Node place : order) {
        for (std::uint32_t k = places.first[place]; k < places.first[place + 1]; ++k)
            out.push_back(places.members[k]);
    }
    return out;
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
