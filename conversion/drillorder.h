#pragma once

#include <cstddef>
#include <vector>

namespace vesk {

struct PlanePoint {
    double x = 0;
    double y = 0;
};

// A short path through every point, from start: for a dozen points or fewer
// the shortest of all; for more, nearest neighbour first, then improved by
// 2-opt and Or-opt moves until none shortens it. The same points give
// the same order; of points equally near, the one with the smaller x, then
// the smaller y, then the earlier one comes first. Returns indices into
// points, each once. Runs in about O(n log n): the neighbours come from a
// k-d tree, and the improvement looks only at each point's nearest few.
std::vector<std::size_t> ShortestPath(const std::vector<PlanePoint> &points, PlanePoint start);

// The length of the path from start through points in order.
double PathLength(const std::vector<PlanePoint> &points, const std::vector<std::size_t> &order,
                  PlanePoint start);

} // namespace vesk
