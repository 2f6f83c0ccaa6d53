#pragma once

#include "base/result.h"
#include "files/itemwriter.h"
#include "system/filelock.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

// The outputs of one conversion, replaced as one set: after commit() either
// every target holds its new file or every target is as it was, also when a
// rename fails, and a kill at any moment leaves a state that the next claim()
// of the same set settles (back to the old files). While claimed, the set is
// locked against every other conversion writing the same files.
//
// The replacement: each new file is on the disk; each old file gets a second,
// hidden name (.KEY.TAG.N.vesk-old); a record of the set is written
// (.KEY.TAG.vesk-set) and the directory flushed; each new file is renamed over
// its target, so no target is ever missing; the directory is flushed; the
// record is removed, which is the moment the new set counts; then the
// backups go.
class OutputSet {
public:
    // Locks the set that target belongs to (the outputs beside it under its
    // name up to the extension; a path in UTF-8), waiting up to wait while
    // another conversion holds it, then settles what an earlier run of the
    // set left: puts back the old files of an unfinished replacement and
    // removes temporary files and backups. Errors name target.
    static Result<OutputSet> claim(const std::string &target,
                                   std::chrono::milliseconds wait = DefaultWait);
    // The same for the outputs of a board: a record left beside them never
    // makes the settling touch the board itself (boardName, a plain name).
    static Result<OutputSet> claim(const std::string &target, std::string_view boardName,
                                   std::chrono::milliseconds wait = DefaultWait);

    // What the settling found and left alone: hidden files under the set's
    // names that this program did not make, and names in a record that are
    // not the set's own outputs. One line for a person each.
    const std::vector<std::string> &warnings() const { return m_warnings; }

    // Puts each writer's file in place of its target, all or none. The
    // writers are those of the claimed targets; their temporary files are
    // gone afterwards either way.
    // afterRename, for tests, is called after each rename into place with
    // the number done so far: a test that ends the process there sees what a
    // kill at that moment leaves.
    Status commit(const std::vector<ItemWriter *> &writers,
                  const std::function<void(std::size_t)> &afterRename = {});

    static constexpr std::chrono::milliseconds DefaultWait{5000};

private:
    explicit OutputSet(FileLock lock) : m_lock(std::move(lock)) {}

    FileLock m_lock;
    std::vector<std::string> m_warnings;
};

} // namespace vesk
