#include "conversion/drillorder.h"
#include "conversion/pointtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <algorithm>
#include <numeric>
#include <random>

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

} // namespace
} // namespace vesk
