#pragma once

#include "files/threadcount.h"
#include "files/workerthreads.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace vesk {

// The start of piece k of pieces equal pieces of total things; piece
// pieces is total.
constexpr std::size_t pieceStart(std::size_t total, std::size_t pieces, std::size_t k) {
    // total * k / pieces, without the product overflowing.
    return pieces == 0 ? 0 : total / pieces * k + total % pieces * k / pieces;
}

// How many pieces of at least least things each make total, up to four a
// thread so that a thread the system lets wait holds up little.
inline std::size_t pieceCount(std::size_t total, std::size_t least) {
    const std::size_t most = std::size_t(conversionThreadCount()) * 4;
    return std::clamp<std::size_t>(total / std::max<std::size_t>(least, 1), 1, most);
}

// job(k) for every piece k from 0 to pieces - 1, on up to the conversion's
// threads; what a job throws is thrown here once all have ended.
template <typename Job> void runInPieces(std::size_t pieces, Job job) {
    if (pieces <= 1) {
        if (pieces == 1)
            job(std::size_t(0));
        return;
    }
    std::atomic<std::size_t> next = 0;
    const std::size_t threads = std::min<std::size_t>(conversionThreadCount(), pieces);
    runOnThreads(threads, [&](std::size_t) {
        for (std::size_t k = next++; k < pieces; k = next++)
            job(k);
    });
}

} // namespace vesk
