// The added outputs on synthetic boards: how long the shortest drilling
// order takes, against its goal (100,000 holes within 1 s, 1,000,000 within
// 10 s), and what vesk-drill --excellon --report --order=shortest and
// --excellon --order=shortest cost as whole processes next to the plain
// conversion of the same board, measured in the same run.
//
// With --boards, how short the order is on the given boards instead: each
// tool's travel against an iterated local search from the same start
// (every 2-opt and Or-opt move tried, then random double bridges, each kept
// when it shortens the path), and whether any 2-opt or Or-opt move is left.
//
//   vesk-orderbench [POINTS...]   (default 100000 1000000)
//   vesk-orderbench --boards BOARD...

#include "board/boardholes.h"
#include "boardgenerator.h"
#include "fab/drillorder.h"
#include "fab/drillplan.h"

#include "drillrun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for one run of vesk-drill with args, or -1 when it failed.
double runDrill(std::vector<std::string> args) {
    return vesk::bench::runProgram(VESK_DRILL, std::move(args)).seconds;
}

using vesk::bench::median;

// A path from a fixed start through points, by brute force: every 2-opt
// and Or-opt move (one to three points to any place, either way round)
// tried, the first that shortens it taken, until none does.
class BrutePath {
public:
    BrutePath(const std::vector<vesk::PlanePoint> &points, vesk::PlanePoint start,
              std::vector<std::size_t> order)
        : m_points(points), m_start(start), m_order(std::move(order)) {}

    const std::vector<std::size_t> &order() const { return m_order; }
    double length() const { return vesk::PathLength(m_points, m_order, m_start); }

    // One move that shortens the path, made; false when there is none.
    bool improveOnce() {
        const std::size_t n = m_order.size();
        const auto at = [&](std::size_t i) {
            return i == 0 ? m_start : m_points[m_order[i - 1]];
        };
        const auto d = [&](std::size_t i, std::size_t j) {
            const vesk::PlanePoint a = at(i), b = at(j);
            return std::hypot(a.x - b.x, a.y - b.y);
        };
        const auto better = [](double removed, double added) {
            return removed - added > 1e-9 * removed;
        };
        // Places 0 (the start) to n; place i is m_order[i - 1].
        for (std::size_t i = 0; i + 2 <= n; ++i) {
            for (std::size_t j = i + 2; j <= n; ++j) {
                const bool last = j == n;
                if (better(d(i, i + 1) + (last ? 0 : d(j, j + 1)),
                           d(i, j) + (last ? 0 : d(i + 1, j + 1)))) {
                    std::reverse(m_order.begin() + static_cast<std::ptrdiff_t>(i),
                                 m_order.begin() + static_cast<std::ptrdiff_t>(j));
                    return true;
                }
            }
        }
        for (std::size_t i = 1; i <= n; ++i) {
            for (std::size_t length = 1; length <= 3 && i + length - 1 <= n; ++length) {
                const std::size_t e = i + length - 1;
                const bool atEnd = e == n;
                const double out = d(i - 1, i) + (atEnd ? 0 : d(e, e + 1));
                const double saved = out - (atEnd ? 0 : d(i - 1, e + 1));
                for (std::size_t k = 0; k <= n; ++k) {
                    if (k + 1 >= i && k <= e)
                        continue;
                    const bool toEnd = k == n;
                    const double cut = toEnd ? 0 : d(k, k + 1);
                    for (const bool keepsWay : {true, false}) {
                        const double added =
                            d(k, keepsWay ? i : e) + (toEnd ? 0 : d(keepsWay ? e : i, k + 1)) - cut;
                        if (!better(out + cut, out + cut - saved + added))
                            continue;
                        std::vector<std::size_t> segment(
                            m_order.begin() + static_cast<std::ptrdiff_t>(i - 1),
                            m_order.begin() + static_cast<std::ptrdiff_t>(e));
                        if (!keepsWay)
                            std::reverse(segment.begin(), segment.end());
                        m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i - 1),
                                      m_order.begin() + static_cast<std::ptrdiff_t>(e));
                        const std::size_t to = k < i ? k : k - length;
                        m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(to),
                                       segment.begin(), segment.end());
                        return true;
                    }
                }
            }
        }
        return false;
    }

    void improve() {
        while (improveOnce()) {
        }
    }

    // Iterated local search: a random double bridge (the path cut in four,
    // the middle two swapped), mended, and kept only when shorter.
    void iterate(std::size_t kicks, std::uint32_t seed) {
        improve();
        const std::size_t n = m_order.size();
        if (n < 8)
            return;
        std::mt19937 random(seed);
        double best = length();
        for (std::size_t k = 0; k < kicks; ++k) {
            std::size_t cut[3];
            for (std::size_t &c : cut)
                c = 1 + random() % (n - 1);
            std::sort(cut, cut + 3);
            if (cut[0] == cut[1] || cut[1] == cut[2])
                continue;
            const std::vector<std::size_t> kept = m_order;
            std::vector<std::size_t> next(m_order.begin(), m_order.begin() + cut[0]);
            next.insert(next.end(), m_order.begin() + cut[1], m_order.begin() + cut[2]);
            next.insert(next.end(), m_order.begin() + cut[0], m_order.begin() + cut[1]);
            next.insert(next.end(), m_order.begin() + cut[2], m_order.end());
            m_order = std::move(next);
            improve();
            const double now = length();
            if (now < best * (1 - 1e-12))
                best = now;
            else
                m_order = kept;
        }
    }

private:
    const std::vector<vesk::PlanePoint> &m_points;
    vesk::PlanePoint m_start;
    std::vector<std::size_t> m_order;
};

// Each tool of each board: its holes in the shortest order against an
// iterated local search from the same start, begun from the sorted order.
int compareBoards(int argc, char **argv) {
    std::printf("| board | tool | holes | shortest in | search in | ratio | moves left | s |\n"
                "|---|---:|---:|---:|---:|---:|:---:|---:|\n");
    double worst = 0;
    for (int i = 2; i < argc; ++i) {
        const auto read = vesk::readBoardDrill(argv[i]);
        if (!read) {
            std::fprintf(stderr, "vesk-orderbench: %s\n", read.error().message.c_str());
            return 1;
        }
        const vesk::BoardDrill &board = read.value();
        const auto start = Clock::now();
        const vesk::DrillPlan shortest = vesk::planDrilling(board, vesk::DrillOrder::Shortest);
        const double seconds = since(start);
        const vesk::DrillPlan sorted = vesk::planDrilling(board, vesk::DrillOrder::Sorted);
        const std::string name = fs::path(argv[i]).filename().string();
        vesk::PlanePoint from{0, 0};
        double ours = 0;
        double theirs = 0;
        for (std::size_t t = 0; t < shortest.tools.size(); ++t) {
            std::vector<vesk::PlanePoint> points;
            std::vector<std::size_t> identity;
            for (const std::size_t h : shortest.tools[t].holes) {
                identity.push_back(points.size());
                points.push_back({board.holes[h].xMil, board.holes[h].yMil});
            }
            // The sorted order of the same holes, as indices into points.
            std::vector<std::size_t> begin;
            for (const std::size_t h : sorted.tools[t].holes) {
                const auto where =
                    std::find(shortest.tools[t].holes.begin(), shortest.tools[t].holes.end(), h);
                begin.push_back(static_cast<std::size_t>(where - shortest.tools[t].holes.begin()));
            }
            const double length = vesk::PathLength(points, identity, from);
            BrutePath check(points, from, identity);
            const bool left = check.improveOnce();
            BrutePath search(points, from, begin);
            search.iterate(
                points.size() <= 200 ? std::max<std::size_t>(2000, 100 * points.size()) : 2000, 1);
            const double best = std::min(search.length(), length);
            ours += length;
            theirs += best;
            worst = std::max(worst, length / best);
            std::printf("| %s | %d | %zu | %.3f | %.3f | %.4f | %s | |\n", name.c_str(),
                        shortest.tools[t].number, points.size(), length / 1000, best / 1000,
                        best > 0 ? length / best : 1.0, left ? "YES" : "no");
            if (!points.empty())
                from = points.back();
        }
        std::printf("| %s | all | %zu | %.3f | %.3f | %.4f | | %.3f |\n", name.c_str(),
                    board.holes.size(), ours / 1000, theirs / 1000,
                    theirs > 0 ? ours / theirs : 1.0, seconds);
    }
    std::printf("worst tool: %.4f\n", worst);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::string(argv[1]) == "--boards")
        return compareBoards(argc, argv);
    std::vector<unsigned long long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {100000, 1000000};
    const fs::path dir =
        fs::temp_directory_path() / ("vesk-orderbench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string board = (dir / "board.pcb").string();

    std::printf("| holes | read s | plan sorted s | plan shortest s | goal s | within | "
                "sorted in | shortest in | cut | plain run s | all outputs run s | ratio | "
                "excellon shortest run s | ratio |\n"
                "|---:|---:|---:|---:|---:|:---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const unsigned long long points : sizes) {
        {
            std::ofstream out(board, std::ios::binary);
            vesk::bench::generateBoard(out, points, 42);
        }
        auto start = Clock::now();
        const auto read = vesk::readBoardDrill(board);
        const double readSeconds = since(start);
        if (!read) {
            std::fprintf(stderr, "vesk-orderbench: %s\n", read.error().message.c_str());
            return 1;
        }
        start = Clock::now();
        const vesk::DrillPlan sorted = vesk::planDrilling(read.value(), vesk::DrillOrder::Sorted);
        const double sortedSeconds = since(start);
        start = Clock::now();
        const vesk::DrillPlan shortest =
            vesk::planDrilling(read.value(), vesk::DrillOrder::Shortest);
        const double shortestSeconds = since(start);
        // The goal is for the order itself: the plan's time beyond the sorted one.
        const double goal = points <= 100000 ? 1.0 : 10.0 * double(points) / 1e6;
        const double orderSeconds = shortestSeconds - sortedSeconds;

        std::vector<double> plain;
        std::vector<double> all;
        std::vector<double> excellon;
        runDrill({board}); // the files exist from here on, as for a user converting again
        for (int pair = 0; pair < 3; ++pair) {
            plain.push_back(runDrill({board}));
            all.push_back(runDrill({"--excellon", "--report", "--order=shortest", board}));
            excellon.push_back(runDrill({"--excellon", "--order=shortest", board}));
        }
        std::printf("| %llu | %.3f | %.3f | %.3f | %.1f | %s | %.1f | %.1f | %.0f %% | %.3f | "
                    "%.3f | %.1f | %.3f | %.1f |\n",
                    points, readSeconds, sortedSeconds, shortestSeconds, goal,
                    orderSeconds <= goal ? "yes" : "NO", sorted.sortedTravelInch,
                    shortest.shortestTravelInch,
                    100 * (1 - shortest.shortestTravelInch / shortest.sortedTravelInch),
                    median(plain), median(all), median(all) / median(plain), median(excellon),
                    median(excellon) / median(plain));
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
