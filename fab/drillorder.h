#pragma once

#include "fab/pointtree.h"

#include <cstddef>
#include <vector>

namespace vesk {

// A short path through every point, from start: for a dozen places or fewer
// the shortest of all; for more, nearest neighbour first (along a Hilbert
// curve beyond 20,000 places, cut into stretches mended on threads beyond
// 40,000), then improved by 2-opt and Or-opt moves and, up to 20,000
// places, small random kicks, until no 2-opt move and no move of one to
// three points to any other place, either way round, would shorten it (a
// bound on the work, far above what boards need, may leave a long move on
// points laid out to defeat it). Points at one place are drilled one after
// another, the earlier first. The same points give the same order, every
// run, on any number of threads; of points equally near, the one with the
// smaller x, then the smaller y, then the earlier one comes first. Returns
// indices into points, each once; points beyond 1e150 or not finite keep
// their order.
std::vector<std::size_t> ShortestPath(const std::vector<PlanePoint> &points, PlanePoint start);

// The same, on at most threads threads (0: as many as this process may
// use); the order is the same for any number.
std::vector<std::size_t> ShortestPath(const std::vector<PlanePoint> &points, PlanePoint start,
                                      std::size_t threads);

// The length of the path from start through points in order.
double PathLength(const std::vector<PlanePoint> &points, const std::vector<std::size_t> &order,
                  PlanePoint start);

} // namespace vesk
