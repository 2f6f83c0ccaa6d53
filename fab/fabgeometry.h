#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vesk::fabgeometry {

// Plane geometry in mil for the package's checks: points, segments, boxes.
struct Point {
    double x = 0;
    double y = 0;
};

struct Segment {
    Point a, b;
};

inline double distance(Point p, Point q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

inline double pointSegmentDistance(Point p, const Segment &s) {
    const double dx = s.b.x - s.a.x;
    const double dy = s.b.y - s.a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, {s.a.x + t * dx, s.a.y + t * dy});
}

inline double cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

inline bool segmentsCross(const Segment &s, const Segment &t) {
    const double d1 = cross(t.a, t.b, s.a);
    const double d2 = cross(t.a, t.b, s.b);
    const double d3 = cross(s.a, s.b, t.a);
    const double d4 = cross(s.a, s.b, t.b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

inline double segmentDistance(const Segment &s, const Segment &t) {
    if (segmentsCross(s, t))
        return 0;
    return std::min({pointSegmentDistance(s.a, t), pointSegmentDistance(s.b, t),
                     pointSegmentDistance(t.a, s), pointSegmentDistance(t.b, s)});
}

// Whether p lies inside the closed chain of chords (even-odd).
inline bool insideChords(const std::vector<Segment> &chords, Point p) {
    bool in = false;
    for (const Segment &s : chords) {
        if ((s.a.y > p.y) != (s.b.y > p.y)) {
            const double x = s.a.x + (p.y - s.a.y) * (s.b.x - s.a.x) / (s.b.y - s.a.y);
            if (x > p.x)
                in = !in;
        }
    }
    return in;
}

// The points of an arc of a circle, counter-clockwise from one angle to
// another (in quarter turns), as short chords.
inline std::vector<Point> arcPoints(Point centre, double radius, int fromQuarter, int toQuarter,
                                    int chordsPerQuarter = 8) {
    std::vector<Point> out;
    const int steps = (toQuarter - fromQuarter) * chordsPerQuarter;
    for (int i = 0; i <= steps; ++i) {
        const double angle = (fromQuarter + double(i) / chordsPerQuarter) * std::numbers::pi / 2.0;
        out.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return out;
}

// The runs of set bits of an arc's quadrant mask, each as the quarter it
// begins at and the quarter it ends before (up to 8 where it wraps past 4);
// the full circle is one run from 0 to 4.
inline std::vector<std::pair<int, int>> quadrantRuns(int mask) {
    mask &= 15;
    if (mask == 15)
        return {{0, 4}};
    std::vector<std::pair<int, int>> out;
    for (int q = 0; q < 4; ++q) {
        const bool set = (mask >> q & 1) != 0;
        const bool before = (mask >> ((q + 3) % 4) & 1) != 0;
        if (!set || before)
            continue;
        int end = q;
        while ((mask >> (end % 4) & 1) != 0 && end < q + 4)
            ++end;
        out.emplace_back(q, end);
    }
    return out;
}

} // namespace vesk::fabgeometry
