#include "fab/drillplan.h"

#include "base/printabletext.h"
#include "board/inpieces.h"
#include "fab/decimaltext.h"
#include "fab/drillorder.h"
#include "files/entryorder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vesk {

namespace {

// The point line of a hole without its first character, as the sorted
// list holds it: x and y in their written forms, appended to out.
void appendSortedEntry(std::string &out, const DrillHole &hole) {
    // " x  y " with its first character dropped: a negative x has no space
    // before it, so nothing is dropped but the space a positive one has.
    out += hole.x;
    out += hole.y.front() != '-' ? "  " : " ";
    out += hole.y;
    out += ' ';
}

PlanePoint placeOf(const DrillHole &hole) {
    return {hole.xMil, hole.yMil};
}

std::string where(const DrillHole &hole) {
    return "(" + hole.x + ", " + hole.y + ")";
}

std::string what(const DrillHole &hole) {
    if (hole.kind == HoleKind::Via)
        return "via";
    // A name is the board's text, line ends and all: escaped, a finding
    // stays one line wherever it goes.
    return hole.name.empty() ? "pad" : "pad \"" + printableText(hole.name) + "\"";
}

DrillFinding finding(FindingKind kind, const DrillHole &hole, const std::string &text) {
    return DrillFinding{kind, hole.xMil, hole.yMil,
                        "line " + std::to_string(hole.line) + ": " + what(hole) + " at " +
                            where(hole) + " " + text,
                        hole.line};
}

// The length of the tools' paths one after another, from 0,0, in inches.
// Each step's length is found in pieces at once; they are added in order,
// one after another, so the sum is that of one pass.
double travelInch(const BoardDrill &board, const std::vector<DrillTool> &tools) {
    std::vector<const std::size_t *> starts; // each tool's first hole
    std::vector<std::size_t> firstStep;      // and its first step's place among all
    std::size_t steps = 0;
    for (const DrillTool &tool : tools) {
        starts.push_back(tool.holes.data());
        firstStep.push_back(steps);
        steps += tool.holes.size();
    }
    // Left unmade: each piece writes its own, so the memory is first
    // touched on all threads at once.
    const auto lengths = std::make_unique_for_overwrite<double[]>(steps);
    const std::size_t pieces = pieceCount(steps, 32 * 1024);
    runInPieces(pieces, [&](std::size_t k) {
        const std::size_t begin = pieceStart(steps, pieces, k);
        const std::size_t end = pieceStart(steps, pieces, k + 1);
        // The tool of the piece's first step, and the place before it.
        std::size_t t =
            std::upper_bound(firstStep.begin(), firstStep.end(), begin) - firstStep.begin() - 1;
        for (std::size_t step = begin; step < end; ++step) {
            while (step - firstStep[t] >= tools[t].holes.size())
                ++t;
            const std::size_t at = step - firstStep[t];
            PlanePoint here{0, 0};
            if (at > 0) {
                here = placeOf(board.holes[starts[t][at - 1]]);
            } else {
                for (std::size_t before = t; before-- > 0;) {
                    if (!tools[before].holes.empty()) {
                        here = placeOf(board.holes[tools[before].holes.back()]);
                        break;
                    }
                }
            }
            const PlanePoint next = placeOf(board.holes[starts[t][at]]);
            lengths[step] = std::hypot(next.x - here.x, next.y - here.y);
        }
    });
    double mil = 0;
    for (std::size_t step = 0; step < steps; ++step)
        mil += lengths[step];
    return mil / 1000;
}

// Each tool's own shortest path, from where the one before ended; a tool
// keeps its sorted order where that is no longer.
std::vector<DrillTool> shortestTools(const BoardDrill &board, std::vector<DrillTool> tools) {
    PlanePoint here{0, 0};
    std::vector<PlanePoint> points;
    for (DrillTool &tool : tools) {
        points.clear();
        for (const std::size_t index : tool.holes)
            points.push_back(placeOf(board.holes[index]));
        std::vector<std::size_t> sorted(points.size());
        std::iota(sorted.begin(), sorted.end(), std::size_t(0));
        const std::vector<std::size_t> shortest = ShortestPath(points, here);
        if (PathLength(points, shortest, here) < PathLength(points, sorted, here)) {
            std::vector<std::size_t> holes;
            holes.reserve(tool.holes.size());
            for (const std::size_t k : shortest)
                holes.push_back(tool.holes[k]);
            tool.holes = std::move(holes);
        }
        if (!tool.holes.empty())
            here = placeOf(board.holes[tool.holes.back()]);
    }
    return tools;
}

bool holeNotSmaller(const DrillHole &hole) {
    return hole.sized() && hole.copperMil > 0 && hole.diameterMil >= hole.copperMil;
}

void addFindings(const BoardDrill &board, const std::vector<std::size_t> &finalOrder,
                 DrillPlan &plan) {
    // The holes to tell of, found in pieces at once, each piece's in order.
    struct Found {
        std::vector<std::size_t> vias;
        std::vector<std::size_t> pads;
        std::vector<std::pair<std::size_t, std::size_t>> again; // hole, first hole there
    };
    const std::size_t count = board.holes.size();
    const std::size_t pieces = pieceCount(count, 32 * 1024);
    std::vector<Found> found(pieces);
    const auto samePlace = [&](std::size_t k) {
        const DrillHole &hole = board.holes[finalOrder[k]];
        const DrillHole &previous = board.holes[finalOrder[k - 1]];
        return hole.x == previous.x && hole.y == previous.y;
    };
    runInPieces(pieces, [&](std::size_t p) {
        const std::size_t begin = pieceStart(count, pieces, p);
        const std::size_t end = pieceStart(count, pieces, p + 1);
        Found &piece = found[p];
        for (std::size_t i = begin; i < end; ++i) {
            const DrillHole &hole = board.holes[i];
            if (holeNotSmaller(hole))
                (hole.kind == HoleKind::Via ? piece.vias : piece.pads).push_back(i);
        }
        // Holes at the same place stand next to each other in the final
        // file's order, the first drilled there first; a run of them may
        // begin in the piece before.
        if (begin >= end)
            return;
        std::size_t first = begin;
        while (first > 0 && samePlace(first))
            --first;
        for (std::size_t k = std::max<std::size_t>(begin, 1); k < end; ++k) {
            prefetchHole(board.holes, finalOrder, k);
            if (samePlace(k))
                piece.again.emplace_back(finalOrder[k], finalOrder[first]);
            else
                first = k;
        }
    });
    std::vector<DrillFinding> &out = plan.findings;
    for (const DrillHole &pad : board.undrilledPadsWithHole)
        out.push_back(finding(FindingKind::UndrilledPadWithHole, pad,
                              "has a " + pad.diameter +
                                  " mil hole but is not on layer 13, so it is not drilled"));
    std::vector<std::pair<std::size_t, std::size_t>> again;
    for (const Found &piece : found) {
        for (const std::size_t index : piece.vias) {
            const DrillHole &hole = board.holes[index];
            out.push_back(
                finding(FindingKind::ViaHoleNotSmaller, hole,
                        "has a " + hole.diameter + " mil hole, as large as its copper or larger"));
        }
        again.insert(again.end(), piece.again.begin(), piece.again.end());
    }
    std::sort(again.begin(), again.end());
    for (const auto &[index, firstIndex] : again)
        out.push_back(finding(FindingKind::DrilledTwice, board.holes[index],
                              "is drilled again where the record of line " +
                                  std::to_string(board.holes[firstIndex].line) + " is drilled"));
    for (const Found &piece : found) {
        for (const std::size_t index : piece.pads) {
            const DrillHole &hole = board.holes[index];
            out.push_back(finding(FindingKind::HoleAsLargeAsPad, hole,
                                  "has a " + hole.diameter +
                                      " mil hole, as large as its pad or larger: likely an "
                                      "unplated mounting hole"));
        }
    }
    for (const std::size_t index : plan.unsized)
        out.push_back(finding(FindingKind::UnsizedHole, board.holes[index],
                              "has no usable hole size; it is left out of the Excellon file"));
}

} // namespace

std::vector<std::size_t> FinalFileOrder(const BoardDrill &board) {
    // Each entry's first sixteen bytes, folded as the sorted list folds them,
    // decide almost every comparison; only longer entries that agree in all
    // sixteen are compared further, and equal entries by their board order.
    struct Key {
        std::uint64_t high;
        std::uint64_t low;
        std::size_t index;
    };
    // The rare tie past sixteen bytes makes its two entries again, in
    // strings of the sorting thread's own.
    struct Scratch {
        std::string first;
        std::string second;
    };
    struct Before {
        const BoardDrill *board;
        Scratch *scratch;
        bool operator()(const Key &a, const Key &b) const {
            if (a.high != b.high)
                return a.high < b.high;
            if (a.low != b.low)
                return a.low < b.low;
            scratch->first.clear();
            scratch->second.clear();
            appendSortedEntry(scratch->first, board->holes[a.index]);
            appendSortedEntry(scratch->second, board->holes[b.index]);
            const int order = compareEntriesFrom(scratch->first, scratch->second, 16);
            return order != 0 ? order < 0 : a.index < b.index;
        }
    };
    const std::size_t count = board.holes.size();
    const std::size_t pieces = pieceCount(count, 32 * 1024);
    std::vector<Scratch> scratch(pieces);
    // A hole's key, made where it is needed rather than kept for all.
    const auto keyOf = [&](std::size_t index, std::string &entry) {
        entry.clear();
        appendSortedEntry(entry, board.holes[index]);
        Key key{0, 0, index};
        for (std::size_t i = 0; i < 16; ++i) {
            const std::uint64_t byte = i < entry.size() ? foldedForOrder(entry[i]) : 0;
            (i < 8 ? key.high : key.low) |= byte << (8 * (7 - i % 8));
        }
        return key;
    };
    // Then cut into as many ranges of the order as there are pieces, at
    // keys sampled evenly: each piece puts its keys into their ranges, and
    // each range is sorted on its own. The order is a strict one (equal
    // entries by their board order), so how the ranges fall changes nothing.
    constexpr std::size_t Samples = 64; // a range
    std::vector<Key> cuts;
    if (pieces > 1) {
        std::vector<Key> sample;
        for (std::size_t i = 0; i < pieces * Samples; ++i)
            sample.push_back(keyOf(i * count / (pieces * Samples), scratch[0].first));
        std::sort(sample.begin(), sample.end(), Before{&board, &scratch[0]});
        for (std::size_t r = 1; r < pieces; ++r)
            cuts.push_back(sample[r * Samples]);
    }
    const std::size_t ranges = cuts.size() + 1;
    const auto rangeOf = [&](const Key &key, Scratch &own) {
        return static_cast<std::size_t>(
            std::upper_bound(cuts.begin(), cuts.end(), key, Before{&board, &own}) - cuts.begin());
    };
    // How many keys each piece has of each range, then where they go.
    std::vector<std::vector<std::size_t>> at(pieces, std::vector<std::size_t>(ranges, 0));
    auto rangeIndex = std::make_unique_for_overwrite<std::uint16_t[]>(count);
    runInPieces(pieces, [&](std::size_t k) {
        for (std::size_t i = pieceStart(count, pieces, k); i < pieceStart(count, pieces, k + 1);
             ++i) {
            const std::size_t range = rangeOf(keyOf(i, scratch[k].first), scratch[k]);
            rangeIndex[i] = static_cast<std::uint16_t>(range);
            ++at[k][range];
        }
    });
    std::vector<std::size_t> rangeStart(ranges + 1, 0);
    for (std::size_t r = 0, place = 0; r < ranges; ++r) {
        rangeStart[r] = place;
        for (std::size_t k = 0; k < pieces; ++k)
            place += std::exchange(at[k][r], place);
        rangeStart[r + 1] = place;
    }
    // Left unmade: each piece writes its own keys, so the memory is first
    // touched on all threads at once.
    auto sorted = std::make_unique_for_overwrite<Key[]>(count);
    runInPieces(pieces, [&](std::size_t k) {
        std::vector<std::size_t> &place = at[k];
        for (std::size_t i = pieceStart(count, pieces, k); i < pieceStart(count, pieces, k + 1);
             ++i)
            sorted[place[rangeIndex[i]]++] = keyOf(i, scratch[k].first);
    });
    rangeIndex.reset();
    runInPieces(ranges, [&](std::size_t r) {
        std::sort(sorted.get() + rangeStart[r], sorted.get() + rangeStart[r + 1],
                  Before{&board, &scratch[r]});
    });
    std::vector<std::size_t> order(count);
    runInPieces(pieces, [&](std::size_t k) {
        for (std::size_t i = pieceStart(count, pieces, k); i < pieceStart(count, pieces, k + 1);
             ++i)
            order[i] = sorted[i].index;
    });
    return order;
}

DrillPlan planDrilling(const BoardDrill &board, DrillOrder order) {
    DrillPlan plan;
    plan.order = order;
    const std::size_t count = board.holes.size();
    const std::size_t pieces = pieceCount(count, 32 * 1024);
    // Each piece's distinct diameter texts, with the first hole of each;
    // neighbours mostly share a size, so the last one is tried first.
    struct PieceTexts {
        std::unordered_map<std::string_view, std::size_t> first;
        std::vector<std::size_t> unsized;
    };
    std::vector<PieceTexts> texts(pieces);
    runInPieces(pieces, [&](std::size_t k) {
        PieceTexts &piece = texts[k];
        std::string_view last;
        bool any = false;
        for (std::size_t i = pieceStart(count, pieces, k); i < pieceStart(count, pieces, k + 1);
             ++i) {
            const DrillHole &hole = board.holes[i];
            if (!hole.sized()) {
                piece.unsized.push_back(i);
                continue;
            }
            const std::string_view diameter = hole.diameter;
            if (!any || diameter != last)
                piece.first.emplace(diameter, i);
            last = diameter;
            any = true;
        }
    });
    std::unordered_map<std::string_view, std::size_t> firstHole; // of each text, in board order
    for (const PieceTexts &piece : texts) {
        for (const auto &[text, first] : piece.first)
            firstHole.emplace(text, first); // an earlier piece's is earlier
        plan.unsized.insert(plan.unsized.end(), piece.unsized.begin(), piece.unsized.end());
    }
    // One tool per value, in ascending order, compared as decimals: the
    // board's text is exact ("28" and "28.0" are one tool). The text of a
    // value met first in board order names its tool.
    std::vector<std::pair<std::string_view, std::size_t>> distinct(firstHole.begin(),
                                                                   firstHole.end());
    std::sort(distinct.begin(), distinct.end(), [](const auto &a, const auto &b) {
        const int value = compareDecimal(a.first, b.first);
        return value != 0 ? value < 0 : a.second < b.second;
    });
    std::unordered_map<std::string_view, std::size_t> textTool;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        if (i == 0 || compareDecimal(distinct[i - 1].first, distinct[i].first) != 0) {
            DrillTool tool;
            tool.number = static_cast<int>(plan.tools.size()) + 1;
            tool.diameter = std::string(distinct[i].first);
            plan.tools.push_back(std::move(tool));
        }
        textTool.emplace(distinct[i].first, plan.tools.size() - 1);
    }
    // The tool of each hole, Unsized for none, with each piece's counts: the
    // holes themselves are not visited again in the final file's order.
    constexpr std::uint32_t Unsized = 0xFFFFFFFF;
    const std::size_t tools = plan.tools.size();
    std::vector<std::uint32_t> toolIndex(count, Unsized);
    struct PieceCounts {
        std::vector<std::size_t> pads, vias;
        std::vector<double> diameterMil; // of the piece's last hole of each tool
        std::vector<bool> met;
    };
    std::vector<PieceCounts> counts(pieces);
    runInPieces(pieces, [&](std::size_t k) {
        PieceCounts &piece = counts[k];
        piece.pads.assign(tools, 0);
        piece.vias.assign(tools, 0);
        piece.diameterMil.assign(tools, 0);
        piece.met.assign(tools, false);
        std::string_view last;
        std::size_t lastTool = Unsized;
        for (std::size_t i = pieceStart(count, pieces, k); i < pieceStart(count, pieces, k + 1);
             ++i) {
            const DrillHole &hole = board.holes[i];
            if (!hole.sized())
                continue;
            const std::string_view diameter = hole.diameter;
            if (lastTool == Unsized || diameter != last) {
                lastTool = textTool.find(diameter)->second;
                last = diameter;
            }
            toolIndex[i] = static_cast<std::uint32_t>(lastTool);
            piece.diameterMil[lastTool] = hole.diameterMil;
            piece.met[lastTool] = true;
            ++(hole.kind == HoleKind::Pad ? piece.pads : piece.vias)[lastTool];
        }
    });
    for (const PieceCounts &piece : counts) {
        for (std::size_t t = 0; t < tools; ++t) {
            DrillTool &tool = plan.tools[t];
            tool.pads += piece.pads[t];
            tool.vias += piece.vias[t];
            if (piece.met[t])
                tool.diameterMil = piece.diameterMil[t];
        }
    }
    counts = {};
    // Each tool's holes in the final file's order: each piece of that order
    // writes its own into the places its counts give.
    const std::vector<std::size_t> finalOrder = FinalFileOrder(board);
    for (DrillTool &tool : plan.tools)
        tool.holes.resize(tool.pads + tool.vias);
    std::vector<std::vector<std::size_t>> from(pieces, std::vector<std::size_t>(tools, 0));
    runInPieces(pieces, [&](std::size_t k) {
        for (std::size_t i = pieceStart(count, pieces, k); i < pieceStart(count, pieces, k + 1);
             ++i) {
            if (const std::uint32_t t = toolIndex[finalOrder[i]]; t != Unsized)
                ++from[k][t];
        }
    });
    for (std::size_t t = 0; t < tools; ++t) {
        std::size_t at = 0;
        for (std::size_t k = 0; k < pieces; ++k)
            at += std::exchange(from[k][t], at);
    }
    runInPieces(pieces, [&](std::size_t k) {
        std::vector<std::size_t> &at = from[k];
        for (std::size_t i = pieceStart(count, pieces, k); i < pieceStart(count, pieces, k + 1);
             ++i) {
            const std::size_t index = finalOrder[i];
            if (const std::uint32_t t = toolIndex[index]; t != Unsized)
                plan.tools[t].holes[at[t]++] = index;
        }
    });
    plan.sortedTravelInch = travelInch(board, plan.tools);
    if (order == DrillOrder::Shortest) {
        std::vector<DrillTool> shortest = shortestTools(board, plan.tools);
        const double travel = travelInch(board, shortest);
        // Each tool is no longer than before, but it may end elsewhere; the
        // whole is kept only where it is no longer either.
        if (travel <= plan.sortedTravelInch) {
            plan.tools = std::move(shortest);
            plan.shortestTravelInch = travel;
        } else {
            plan.shortestTravelInch = plan.sortedTravelInch;
        }
    }
    addFindings(board, finalOrder, plan);
    return plan;
}

} // namespace vesk
