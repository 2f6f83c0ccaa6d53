#pragma once

#include "conversion/pointtree.h"

#include <cstddef>
#include <vector>

namespace vesk {

// A short path through every point, from start: for a dozen places or fewer
// the shortest of all; for more, nearest neighbour first, then improved by
// 2-opt and Or-opt moves and small random kicks, until no 2-opt move and no
// move of one to three points to any other place, either way round, would
// shorten it. Points at one place are drilled one after another, the
// earlier first. The same points give the same order, every run; of points
// equally near, the one with the smaller x, then the smaller y, then the
// earlier one comes first. Returns indices into points, each once. Runs in
// about O(n log n) for any points: the neighbours come from a k-d tree, and
// the improvement looks only at each point's nearest few.
std::vector<std::size_t> ShortestPath(const std::vector<PlanePoint> &points, PlanePoint start);

// The length of the path from start through points in order.
double PathLength(const std::vector<PlanePoint> &points, const std::vector<std::size_t> &order,
                  PlanePoint start);

} // namespace vesk
