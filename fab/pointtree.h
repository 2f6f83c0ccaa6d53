#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

struct PlanePoint {
    double x = 0;
    double y = 0;
};

// A k-d tree over fixed points, built once, from which points can be taken
// out. A subtree whose points are all gone is never entered, so the search
// for the nearest point left stays quick when few points are left far apart.
// The searches keep no state of their own: a tree may be searched from
// several threads as long as none takes points out.
class PointTree {
public:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    // points must outlive the tree and stay as they are. Built on up to
    // threads threads; the tree is the same for any number.
    explicit PointTree(const std::vector<PlanePoint> &points, std::size_t threads = 1);

    // The nearest point still in the tree, None when it is empty; of points
    // equally near, the smallest by x, then y, then index.
    std::size_t nearest(PlanePoint from) const;
    void remove(std::size_t point);

    // The k points nearest to point (itself left out), nearest first, ties
    // as for nearest, over every point the tree was built with.
    void nearestOf(std::size_t point, std::size_t k, std::vector<std::size_t> &out) const;

    // Every point the tree was built with no farther than radius from from,
    // in no particular order (the same every time).
    void within(PlanePoint from, double radius, std::vector<std::size_t> &out) const;

private:
    static constexpr std::size_t LeafSize = 16;
    struct Node {
        double minX, minY, maxX, maxY;
        std::uint32_t alive;
    };
    struct Subtree {
        std::size_t node, lo, hi;
    };
    void build(std::size_t node, std::size_t lo, std::size_t hi, std::size_t depth,
               std::vector<Subtree> &later);
    double boxDistance(const Node &node, PlanePoint from) const;
    bool better(std::size_t a, double da, std::size_t b, double db) const;
    template <typename Bound, typename Visit>
    void search(PlanePoint from, bool aliveOnly, const Bound &bound, const Visit &visit) const;

    const std::vector<PlanePoint> &m_points;
    std::vector<std::uint32_t> m_order; // point indices, grouped by node
    std::vector<std::uint32_t> m_where; // position of each point in m_order
    std::vector<PlanePoint> m_at;       // the points by position, near in memory as in the plane
    std::vector<char> m_alive;          // by position
    std::vector<Node> m_nodes;          // heap numbered: children of k are 2k+1, 2k+2
};

} // namespace vesk
