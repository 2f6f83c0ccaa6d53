#include "fab/drillorder.h"
#include "fab/pointtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <string>

namespace vesk {
namespace {

std::vector<PlanePoint> scattered(std::size_t n, std::uint32_t seed, int spread) {
    std::mt19937 random(seed);
    std::vector<PlanePoint> points;
    for (std::size_t i = 0; i < n; ++i) {
        // Whole mils on a coarse grid, so that ties and repeated places occur.
        points.push_back({static_cast<double>(random() % static_cast<unsigned>(spread)) * 25,
                          static_cast<double>(random() % static_cast<unsigned>(spread)) * 25});
    }
    return points;
}

bool isPermutation(std::vector<std::size_t> order, std::size_t n) {
    std::sort(order.begin(), order.end());
    std::vector<std::size_t> each(n);
    std::iota(each.begin(), each.end(), std::size_t(0));
    return order == each;
}

// The moves of 2-opt (a stretch turned round) and of Or-opt (one to three
// points to another place, either way round) on the path from start
// through points in order, the path's end included: what each would save,
// as a share of the connections it takes out.
class PathMoves {
public:
    PathMoves(const std::vector<PlanePoint> &points, const std::vector<std::size_t> &order,
              PlanePoint start)
        : m_path{start} {
        for (const std::size_t k : order)
            m_path.push_back(points[k]);
        m_last = m_path.size() - 1;
    }

    // Every move tried: 0 when none shortens the path.
    double bestGain() const {
        double best = 0;
        for (std::size_t i = 0; i + 2 <= m_last; ++i) {
            for (std::size_t j = i + 2; j <= m_last; ++j)
                best = std::max(best, turn(i, j));
        }
        for (std::size_t s = 1; s <= m_last; ++s) {
            for (std::size_t e = s; e <= std::min(s + 2, m_last); ++e) {
                for (std::size_t k = 0; k <= m_last; ++k)
                    best = std::max(best, shift(s, e, k));
            }
        }
        return best;
    }

    // The same, found by trying fewer moves: one that saves anything makes a
    // new connection no longer than r, or takes out one longer than r, so
    // only the places within r of the moved ones, found on a grid, and the
    // long connections need trying. Quick where few connections are long.
    double bestGainQuickly() const {
        double total = 0;
        for (std::size_t i = 0; i < m_last; ++i)
            total += d(i, i + 1);
        const double r =
            std::max(1e-9, 2 * total / static_cast<double>(std::max<std::size_t>(1, m_last)));
        std::map<std::pair<long long, long long>, std::vector<std::size_t>> grid;
        const auto cell = [&](std::size_t i) {
            return std::make_pair(static_cast<long long>(std::floor(m_path[i].x / r)),
                                  static_cast<long long>(std::floor(m_path[i].y / r)));
        };
        for (std::size_t i = 0; i <= m_last; ++i)
            grid[cell(i)].push_back(i);
        const auto within = [&](std::size_t i, const auto &visit) {
            const auto [cx, cy] = cell(i);
            for (long long x = cx - 1; x <= cx + 1; ++x) {
                for (long long y = cy - 1; y <= cy + 1; ++y) {
                    const auto found = grid.find({x, y});
                    if (found == grid.end())
                        continue;
                    for (const std::size_t j : found->second) {
                        if (d(i, j) <= r)
                            visit(j);
                    }
                }
            }
        };
        // The connections, longest first.
        std::vector<std::size_t> longest(m_last);
        std::iota(longest.begin(), longest.end(), std::size_t(0));
        std::sort(longest.begin(), longest.end(),
                  [&](std::size_t a, std::size_t b) { return d(a, a + 1) > d(b, b + 1); });
        double best = 0;
        const auto tryTurn = [&](std::size_t i, std::size_t j) {
            if (i > j)
                std::swap(i, j);
            if (j >= i + 2 && j <= m_last)
                best = std::max(best, turn(i, j));
        };
        for (std::size_t i = 0; i + 2 <= m_last; ++i)
            tryTurn(i, m_last); // the path's end turned round
        for (std::size_t i = 0; i < m_last; ++i) {
            within(i, [&](std::size_t j) { tryTurn(i, j); });         // new i-j
            within(i + 1, [&](std::size_t j) { tryTurn(i, j - 1); }); // new i+1 - j+1
        }
        for (const std::size_t i : longest) {
            if (d(i, i + 1) <= r)
                break;
            for (std::size_t j = 0; j < m_last; ++j)
                tryTurn(i, j);
        }
        for (std::size_t s = 1; s <= m_last; ++s) {
            for (std::size_t e = s; e <= std::min(s + 2, m_last); ++e) {
                const auto tryShift = [&](std::size_t k) {
                    if (k <= m_last)
                        best = std::max(best, shift(s, e, k));
                };
                tryShift(m_last); // to the path's end
                for (const std::size_t end : {s, e}) {
                    within(end, [&](std::size_t k) {
                        tryShift(k);
                        if (k > 0)
                            tryShift(k - 1);
                    });
                }
                // Else both new connections are longer than r, and the one
                // taken out is longer than both less what the move saves.
                const double saved = removed(s, e);
                for (const std::size_t k : longest) {
                    if (d(k, k + 1) <= 2 * r - saved)
                        break;
                    tryShift(k);
                }
            }
        }
        return best;
    }

private:
    double d(std::size_t i, std::size_t j) const {
        return std::hypot(m_path[i].x - m_path[j].x, m_path[i].y - m_path[j].y);
    }
    static double share(double removed, double added) {
        return removed - added > 1e-9 * removed ? (removed - added) / removed : 0.0;
    }
    // path[i + 1] to path[j] turned round.
    double turn(std::size_t i, std::size_t j) const {
        const bool last = j == m_last;
        return share(d(i, i + 1) + (last ? 0 : d(j, j + 1)),
                     d(i, j) + (last ? 0 : d(i + 1, j + 1)));
    }
    // What taking path[s] to path[e] out saves.
    double removed(std::size_t s, std::size_t e) const {
        return e == m_last ? d(s - 1, s) : d(s - 1, s) + d(e, e + 1) - d(s - 1, e + 1);
    }
    // path[s] to path[e] put after path[k], the better way round.
    double shift(std::size_t s, std::size_t e, std::size_t k) const {
        if (k + 1 >= s && k <= e)
            return 0; // where it is, or inside it
        const bool atEnd = e == m_last;
        const double out = d(s - 1, s) + (atEnd ? 0 : d(e, e + 1));
        const double saved = removed(s, e);
        const bool toEnd = k == m_last;
        const double cut = toEnd ? 0 : d(k, k + 1);
        double best = 0;
        for (const bool keepsWay : {true, false}) {
            const std::size_t nearEnd = keepsWay ? s : e;
            const std::size_t farEnd = keepsWay ? e : s;
            const double added = d(k, nearEnd) + (toEnd ? 0 : d(farEnd, k + 1)) - cut;
            best = std::max(best, share(out + cut, out + cut - saved + added));
        }
        return best;
    }

    std::vector<PlanePoint> m_path;
    std::size_t m_last = 0;
};

double bestMoveGain(const std::vector<PlanePoint> &points, const std::vector<std::size_t> &order,
                    PlanePoint start) {
    return PathMoves(points, order, start).bestGain();
}

TEST(DrillOrder, NeverLongerThanTheGivenOrderAndTheSameEveryTime) {
    for (const std::size_t n : {1u, 2u, 3u, 10u, 200u, 5000u}) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << n << " points, seed " << seed);
            const auto points = scattered(n, seed, n < 50 ? 4 : 200);
            const PlanePoint start{-100, 50};
            const auto order = ShortestPath(points, start);
            std::vector<std::size_t> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            std::vector<std::size_t> each(n);
            std::iota(each.begin(), each.end(), std::size_t(0));
            ASSERT_EQ(sorted, each); // every point once
            std::vector<std::size_t> given(n);
            std::iota(given.begin(), given.end(), std::size_t(0));
            EXPECT_LE(PathLength(points, order, start), PathLength(points, given, start));
            EXPECT_EQ(ShortestPath(points, start), order);
        }
    }
}

TEST(DrillOrder, AFewPointsGetTheShortestPathOfAll) {
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        const auto points = scattered(7, seed, 40);
        const PlanePoint start{0, 0};
        std::vector<std::size_t> every(points.size());
        std::iota(every.begin(), every.end(), std::size_t(0));
        double shortest = PathLength(points, every, start);
        while (std::next_permutation(every.begin(), every.end()))
            shortest = std::min(shortest, PathLength(points, every, start));
        EXPECT_NEAR(PathLength(points, ShortestPath(points, start), start), shortest, 1e-6)
            << "seed " << seed;
    }
}

TEST(DrillOrder, FindsTheStraightPathAlongALine) {
    const std::vector<PlanePoint> points = {{500, 0}, {100, 0}, {400, 0}, {200, 0}, {300, 0}};
    EXPECT_EQ(ShortestPath(points, {0, 0}), (std::vector<std::size_t>{1, 3, 4, 2, 0}));
}

TEST(DrillOrder, UndoesCrossings) {
    // Nearest neighbour alone goes right, back left, and crosses over.
    std::vector<PlanePoint> points;
    for (int i = 0; i < 40; ++i)
        points.push_back(
            {static_cast<double>(i % 2 ? 1000 + i : i), static_cast<double>(i * 37 % 101)});
    const auto order = ShortestPath(points, {0, 0});
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        for (std::size_t j = i + 2; j + 1 < order.size(); ++j) {
            // No two connections of the path may be improved by swapping their ends.
            const auto at = [&](std::size_t k) {
                return points[order[k]];
            };
            const auto d = [](PlanePoint a, PlanePoint b) {
                return std::hypot(a.x - b.x, a.y - b.y);
            };
            EXPECT_LE(d(at(i), at(i + 1)) + d(at(j), at(j + 1)),
                      d(at(i), at(j)) + d(at(i + 1), at(j + 1)) + 1e-6)
                << i << " " << j;
        }
    }
}

TEST(DrillOrder, TiesGoToTheSmallerXThenY) {
    const std::vector<PlanePoint> points = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    PointTree tree(points);
    EXPECT_EQ(tree.nearest({0, 0}), 2u);
    tree.remove(2);
    EXPECT_EQ(tree.nearest({0, 0}), 3u);
    tree.remove(3);
    tree.remove(1);
    EXPECT_EQ(tree.nearest({0, 0}), 0u);
    tree.remove(0);
    EXPECT_EQ(tree.nearest({0, 0}), PointTree::None);
}

// Boards as they come: rows of pads at a tenth of an inch, pads of two
// sizes on one tool, vias between the parts, and now and then a hole drilled
// twice at one place.
std::vector<PlanePoint> boardLike(std::uint32_t seed, std::size_t parts) {
    std::mt19937 random(seed);
    std::vector<PlanePoint> points;
    for (std::size_t part = 0; part < parts; ++part) {
        const double x = static_cast<double>(random() % 4000);
        const double y = static_cast<double>(random() % 3000);
        const int pins = 2 + static_cast<int>(random() % 7);
        for (int pin = 0; pin < pins; ++pin)
            points.push_back({x + 100 * (pin % (pins / 2 + 1)), y + 300 * (pin / (pins / 2 + 1))});
        if (random() % 3 == 0)
            points.push_back(
                {static_cast<double>(random() % 4000) + 0.5, static_cast<double>(random() % 3000)});
        if (random() % 10 == 0)
            points.push_back(points.back());
    }
    return points;
}

struct Fixture {
    std::string name;
    std::vector<PlanePoint> points;
    PlanePoint start;
};

std::vector<Fixture> fixtures() {
    std::vector<Fixture> out;
    out.push_back({"board-like, 40 parts", boardLike(1, 40), {0, 0}});
    out.push_back({"board-like, 70 parts, from far", boardLike(2, 70), {-20000, 9000}});
    out.push_back({"a coarse grid with repeated places", scattered(300, 4, 20), {-100, 50}});
    out.push_back({"scattered", scattered(250, 5, 5000), {0, 0}});
    std::vector<PlanePoint> circle;
    for (int i = 0; i < 120; ++i)
        circle.push_back({1000 * std::cos(i * 0.7), 1000 * std::sin(i * 0.7)});
    out.push_back({"a circle, in a jumbled order", circle, {0, 0}});
    std::vector<PlanePoint> huge = scattered(200, 6, 1000);
    for (PlanePoint &p : huge)
        p = {p.x * 4e7 + 3e12, p.y * 4e7 - 5e11};
    out.push_back({"spread over 1e12 mil", huge, {0, 0}});
    // Closer together than the finest cell of a curve over the whole.
    std::vector<PlanePoint> crowd = scattered(250, 8, 1000);
    for (PlanePoint &p : crowd)
        p = {p.x * 1e-6, p.y * 1e-6};
    for (const PlanePoint &p : scattered(10, 9, 1000))
        crowd.push_back({p.x * 4e7, p.y * 4e7});
    out.push_back({"a crowd a billionth of the board's size", crowd, {0, 0}});
    return out;
}

TEST(DrillOrder, NoMoveOfTwoOptOrOrOptShortensThePath) {
    for (const Fixture &fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        const auto order = ShortestPath(fixture.points, fixture.start);
        ASSERT_TRUE(isPermutation(order, fixture.points.size()));
        EXPECT_EQ(bestMoveGain(fixture.points, order, fixture.start), 0.0);
    }
}

// Many holes at one place once took time that grew as their square.
TEST(DrillOrder, HolesAtOnePlaceAreDrilledTogetherAndQuickly) {
    // 120,000 at one place and five elsewhere: the path is the shortest
    // through the six places.
    std::vector<PlanePoint> points(120000, PlanePoint{300, 300});
    const std::vector<PlanePoint> elsewhere = {
        {0, 900}, {1200, 0}, {700, 700}, {50, 50}, {900, 100}};
    for (std::size_t i = 0; i < elsewhere.size(); ++i)
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(i * 20000), elsewhere[i]);
    std::vector<PlanePoint> places = elsewhere;
    places.push_back({300, 300});
    const PlanePoint start{0, 0};
    std::vector<std::size_t> each(places.size());
    std::iota(each.begin(), each.end(), std::size_t(0));
    double shortest = PathLength(places, each, start);
    while (std::next_permutation(each.begin(), each.end()))
        shortest = std::min(shortest, PathLength(places, each, start));
    const auto order = ShortestPath(points, start);
    ASSERT_TRUE(isPermutation(order, points.size()));
    EXPECT_NEAR(PathLength(points, order, start), shortest, 1e-9 * shortest);

    // 250 places with 200 holes at each: the same travel as one hole at each
    // place, and the holes of a place one after another, the earlier first.
    std::vector<PlanePoint> one = scattered(250, 7, 400);
    std::sort(one.begin(), one.end(),
              [](PlanePoint a, PlanePoint b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    one.erase(std::unique(one.begin(), one.end(),
                          [](PlanePoint a, PlanePoint b) { return a.x == b.x && a.y == b.y; }),
              one.end());
    std::vector<PlanePoint> many;
    for (int round = 0; round < 200; ++round)
        many.insert(many.end(), one.begin(), one.end());
    const auto manyOrder = ShortestPath(many, start);
    ASSERT_TRUE(isPermutation(manyOrder, many.size()));
    EXPECT_NEAR(PathLength(many, manyOrder, start),
                PathLength(one, ShortestPath(one, start), start), 1e-6);
    for (std::size_t k = 0; k < manyOrder.size(); ++k) {
        if (k % 200 != 0) {
            ASSERT_EQ(manyOrder[k], manyOrder[k - 1] + one.size()) << k;
        }
    }
}

// A fixed smallest gain once lay below the rounding of such distances, and
// the search never ended.
TEST(DrillOrder, EndsOnHolesSpreadOverHugeDistances) {
    for (const double spread : {1e10, 1e12, 1e15}) {
        SCOPED_TRACE(testing::Message() << "spread " << spread);
        std::mt19937 random(11);
        std::vector<PlanePoint> points;
        for (int i = 0; i < 3000; ++i) {
            const double x = static_cast<double>(random()) / 4294967296.0 * spread;
            const double y = static_cast<double>(random()) / 4294967296.0 * spread;
            points.push_back({x, y});
            if (i % 3 == 0)
                points.push_back({x + 1, y}); // a mil apart, far out
        }
        std::vector<PlanePoint> sorted = points;
        std::sort(sorted.begin(), sorted.end(),
                  [](PlanePoint a, PlanePoint b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        const auto order = ShortestPath(sorted, {0, 0});
        ASSERT_TRUE(isPermutation(order, sorted.size()));
        std::vector<std::size_t> given(sorted.size());
        std::iota(given.begin(), given.end(), std::size_t(0));
        EXPECT_LE(PathLength(sorted, order, {0, 0}), PathLength(sorted, given, {0, 0}));
    }
}

// The quick count of moves left stands in for the full one on long paths.
TEST(DrillOrder, TheQuickLookForMovesFindsWhatTheFullOneFinds) {
    for (const Fixture &fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        std::vector<std::size_t> given(fixture.points.size());
        std::iota(given.begin(), given.end(), std::size_t(0));
        const PathMoves moves(fixture.points, given, fixture.start);
        EXPECT_GT(moves.bestGain(), 0.0);
        EXPECT_EQ(moves.bestGainQuickly(), moves.bestGain());
        const auto order = ShortestPath(fixture.points, fixture.start);
        EXPECT_EQ(PathMoves(fixture.points, order, fixture.start).bestGainQuickly(), 0.0);
    }
}

// Long enough to be mended in stretches, on threads, then as a whole: the
// whole is left with no move, and is the same on any number of threads.
TEST(DrillOrder, ALongPathIsLeftWithNoMoveOnAnyNumberOfThreads) {
    // Holes a tenth of an inch apart, give or take, with gaps.
    std::mt19937 random(12);
    std::vector<PlanePoint> points;
    for (int x = 0; x < 300; ++x) {
        for (int y = 0; y < 300; ++y) {
            if (random() % 16 != 0)
                points.push_back({100.0 * x + static_cast<double>(random() % 61) - 30,
                                  100.0 * y + static_cast<double>(random() % 61) - 30});
        }
    }
    std::shuffle(points.begin(), points.end(), random);
    const PlanePoint start{31000, -500};
    const auto order = ShortestPath(points, start, 1);
    ASSERT_TRUE(isPermutation(order, points.size()));
    EXPECT_EQ(PathMoves(points, order, start).bestGainQuickly(), 0.0);
    for (const std::size_t threads : {2u, 5u})
        EXPECT_EQ(ShortestPath(points, start, threads), order) << threads << " threads";
}

// Above the size where the work is shared out to threads.
TEST(DrillOrder, ALargeBoardGetsTheSameOrderEveryTime) {
    std::vector<PlanePoint> points;
    for (std::uint32_t seed = 1; points.size() < 60000; ++seed) {
        const auto part = boardLike(seed, 400);
        points.insert(points.end(), part.begin(), part.end());
    }
    const auto order = ShortestPath(points, {0, 0});
    ASSERT_TRUE(isPermutation(order, points.size()));
    EXPECT_EQ(ShortestPath(points, {0, 0}), order);
}

} // namespace
} // namespace vesk
