#include "files/outputset.h"

#include "base/nativepath.h"
#include "base/printabletext.h"
#include "files/outputnames.h"
#include "system/endingsignals.h"
#include "system/filesync.h"
#include "system/ownfile.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>

namespace vesk {

namespace {

namespace fs = std::filesystem;

// No record of this program's holds more than a few names.
constexpr std::size_t LongestRecord = 1 << 16;

// One entry of the record: whether the target had an old file (kept as
// backup number index while the set is replaced), and its name.
struct Entry {
    bool hadOld = false;
    fs::path target;
};

std::string recordOf(const std::vector<Entry> &entries) {
    std::string bytes;
    for (const Entry &entry : entries) {
        bytes += entry.hadOld ? 'o' : 'n';
        bytes += fromFsPath(entry.target.filename());
        bytes += '\0';
    }
    return bytes;
}

std::string shown(const fs::path &path) {
    return printableText(fromFsPath(path));
}

// The entries of a record, each kept at its index (the backups are named by
// it); a name that is not one of the set's own outputs is left out, and
// named in a warning, so a planted record reaches nothing else.
std::vector<std::optional<Entry>> entriesOf(const std::string &record, const fs::path &directory,
                                            std::string_view key, std::string_view boardName,
                                            const fs::path &journal,
                                            std::vector<std::string> &warnings) {
    std::vector<std::optional<Entry>> entries;
    std::size_t at = 0;
    while (at < record.size()) {
        const std::size_t end = record.find('\0', at);
        if (end == std::string::npos || end == at)
            break;
        const std::string name = record.substr(at + 1, end - at - 1);
        if ((record[at] == 'o' || record[at] == 'n') && isOwnOutputName(name, key, boardName)) {
            entries.push_back(Entry{record[at] == 'o', directory / toFsPath(name)});
        } else {
            entries.push_back(std::nullopt);
            warnings.push_back(shown(journal) + ": names \"" + printableText(name) +
                               "\", which is not one of this board's outputs; left alone");
        }
        at = end + 1;
    }
    return entries;
}

// A second name for the old file, so that the target never goes missing: a
// hard link where the file system has them, else a copy on the disk.
std::error_code keepBackup(const fs::path &target, const fs::path &backup) {
    std::error_code ec;
    fs::create_hard_link(target, backup, ec);
    if (!ec)
        return ec;
    ec.clear();
    fs::copy_file(target, backup, fs::copy_options::none, ec);
    if (!ec) {
        if (Status synced = syncFile(backup); !synced)
            ec = std::make_error_code(std::errc::io_error);
    }
    return ec;
}

// What a replacement killed on the way left, put back to the old set from
// its record alone: each kept old file returns to its place, each target
// that had none loses the new one. Safe to repeat. The first failure, after
// trying all. A backup that is not this user's own regular file is not put
// anywhere.
std::error_code restoreFromRecord(const std::vector<std::optional<Entry>> &entries,
                                  std::string_view tag, std::vector<std::string> &warnings) {
    std::error_code first;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i])
            continue;
        std::error_code ec;
        const fs::path &target = entries[i]->target;
        const fs::path backup = backupNameFor(target, tag, i);
        if (entries[i]->hadOld) {
            if (!nameIsTaken(backup))
                continue;
            if (!isOwnRegularFile(backup)) {
                warnings.push_back(shown(backup) + ": is not a file this program made; left alone");
                continue;
            }
            // Still the same file: it was never replaced.
            if (fs::equivalent(backup, target, ec))
                fs::remove(backup, ec);
            else
                fs::rename(backup, target, ec);
        } else if (isOwnRegularFile(target)) {
            fs::remove(target, ec);
        }
        if (ec && !first)
            first = ec;
    }
    return first;
}

// The same in the run itself, which knows how many targets it replaced.
std::error_code undoReplacements(const std::vector<Entry> &entries, std::string_view tag,
                                 std::size_t replaced) {
    std::error_code first;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::error_code ec;
        const fs::path &target = entries[i].target;
        const fs::path backup = backupNameFor(target, tag, i);
        if (i < replaced && entries[i].hadOld)
            fs::rename(backup, target, ec);
        else if (i < replaced)
            fs::remove(target, ec);
        else if (entries[i].hadOld)
            fs::remove(backup, ec);
        if (ec && !first)
            first = ec;
    }
    return first;
}

// Written whole or not at all, under the set's key, so that the clean-up of
// the next conversion finds its temporary file too. The directory is flushed
// by the caller.
Status writeRecord(const fs::path &journal, const fs::path &target, const std::string &record) {
    const fs::path temporary = temporaryNameFor(target);
    const RemovedOnSignal removedOnSignal(temporary);
    std::error_code ec;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return Error{ErrorKind::WriteFailed, "its record cannot be written"};
        }
    }
    if (Status synced = syncFile(temporary); !synced) {
        fs::remove(temporary, ec);
        return synced;
    }
    fs::rename(temporary, journal, ec);
    if (ec) {
        const std::string reason = ec.message();
        fs::remove(temporary, ec);
        return Error{ErrorKind::WriteFailed, reason};
    }
    return {};
}

// Puts back what one record of an interrupted replacement names; true when
// the record is not one this program wrote, and is left alone with its
// backups.
Result<bool> settleRecord(const fs::path &journal, std::string_view tag, std::string_view key,
                          std::string_view boardName, std::vector<std::string> &warnings) {
    const fs::path directory = journal.parent_path();
    if (!isOwnRegularFile(journal)) {
        warnings.push_back(shown(journal) + ": is not a file this program made; left alone");
        return true;
    }
    auto record = readOwnRegularFile(journal, LongestRecord);
    if (!record) {
        warnings.push_back(shown(journal) + ": cannot be read (" + record.error().message +
                           "); left alone");
        return true;
    }
    const std::size_t warned = warnings.size();
    const auto entries = entriesOf(record.value(), directory, key, boardName, journal, warnings);
    if (warnings.size() != warned)
        return true;
    if (const std::error_code restored = restoreFromRecord(entries, tag, warnings))
        return Error{ErrorKind::WriteFailed,
                     "an interrupted conversion left its files half replaced, and its "
                     "old files cannot be put back: " +
                         restored.message()};
    if (Status synced = syncDirectory(directory); !synced)
        return synced.error();
    std::error_code ec;
    fs::remove(journal, ec);
    return false;
}

// Settles what a run killed before its end left of this set. Only what
// this user's runs make is acted on; the rest is named in a warning.
Status settle(const fs::path &target, std::string_view boardName,
              std::vector<std::string> &warnings) {
    const fs::path directory = target.parent_path();
    const fs::path listed = directory.empty() ? fs::path(".") : directory;
    const std::string key = outputSetKey(target);
    const std::string stem = fromFsPath(fs::path(target.filename()).replace_extension());
    std::vector<std::pair<std::string, fs::path>> records;
    std::vector<fs::path> leftovers;
    // Whatever cannot be listed or removed here is tried again next time.
    std::error_code ec;
    for (fs::directory_iterator it(listed, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = fromFsPath(it->path().filename());
        if (name.size() < 2 || name[0] != '.')
            continue;
        if (auto tag = journalTagOf(name, key))
            records.emplace_back(std::move(*tag), directory / it->path().filename());
        else if (isTemporaryOf(name, key) || isBackupOf(name, key) ||
                 isEarlierTemporaryOf(name, stem))
            leftovers.push_back(directory / it->path().filename());
    }
    // In a steady order, whatever order the directory lists.
    std::sort(records.begin(), records.end());
    std::vector<std::string> keptTags;
    for (const auto &[tag, journal] : records) {
        const auto kept = settleRecord(journal, tag, key, boardName, warnings);
        if (!kept)
            return kept.error();
        if (kept.value())
            keptTags.push_back(tag);
    }
    std::sort(leftovers.begin(), leftovers.end());
    for (const fs::path &leftover : leftovers) {
        const auto tag = backupTagOf(fromFsPath(leftover.filename()), key);
        if (tag && std::find(keptTags.begin(), keptTags.end(), *tag) != keptTags.end())
            continue;
        if (!isOwnRegularFile(leftover)) {
            warnings.push_back(shown(leftover) + ": is not a file this program made; left alone");
            continue;
        }
        std::error_code ignored;
        fs::remove(leftover, ignored);
    }
    return {};
}

} // namespace

Result<OutputSet> OutputSet::claim(const std::string &target, std::chrono::milliseconds wait) {
    return claim(target, {}, wait);
}

Result<OutputSet> OutputSet::claim(const std::string &target, std::string_view boardName,
                                   std::chrono::milliseconds wait) {
    const fs::path path = toFsPath(target);
    std::vector<std::string> warnings;
    fs::path lockName = lockNameFor(path);
    if (nameIsTaken(lockName) && !isOwnRegularFile(lockName)) {
        warnings.push_back(shown(lockName) + ": is not a file this program made; left alone");
        lockName = spareLockNameFor(path);
    }
    auto lock = FileLock::acquire(lockName, wait);
    if (!lock) {
        if (FileLock::isBusy(lock.error()))
            return Error{ErrorKind::CannotOpen,
                         target + ": another conversion is writing the same files; try again "
                                  "when it has finished"};
        return Error{ErrorKind::CannotOpen,
                     target + ": cannot be written: " + lock.error().message};
    }
    if (Status settled = settle(path, boardName, warnings); !settled)
        return Error{settled.error().kind, target + ": " + settled.error().message};
    OutputSet set(std::move(lock).value());
    set.m_warnings = std::move(warnings);
    return set;
}

Status OutputSet::commit(const std::vector<ItemWriter *> &writers,
                         const std::function<void(std::size_t)> &afterRename) {
    const auto abandonAll = [&] {
        for (ItemWriter *writer : writers)
            writer->abandon();
    };
    if (writers.empty())
        return {};
    // The flushes may take a while on a slow disk; a signal meanwhile still
    // ends the run at once, with the old set untouched.
    for (ItemWriter *writer : writers) {
        if (Status finished = writer->finishWriting(); !finished) {
            abandonAll();
            return finished;
        }
    }
    // From here an ending signal waits until the set is whole, old or new.
    const EndingSignalsHeld held;

    std::vector<Entry> entries;
    for (ItemWriter *writer : writers) {
        std::error_code ec;
        const auto old = fs::symlink_status(writer->target(), ec);
        if (fs::is_directory(old)) {
            abandonAll();
            return Error{ErrorKind::CannotOpen, writer->path() + ": is a directory, not a file"};
        }
        // The replacement keeps who may read and write the file it replaces,
        // never a set-user or set-group bit.
        if (const auto status = fs::status(writer->target(), ec); fs::is_regular_file(status))
            fs::permissions(writer->temporaryPath(), status.permissions() & fs::perms::all, ec);
        entries.push_back({fs::exists(old), writer->target()});
    }
    const ItemWriter &first = *writers.front();
    const fs::path directory = first.target().parent_path();
    const std::string tag = newReplacementTag();
    const fs::path journal = journalNameFor(first.target(), tag);

    // From the first backup on, a failure puts the old set back.
    std::size_t replaced = 0;
    const auto fail = [&](const std::string &path, const std::string &reason) -> Status {
        const std::error_code undone = undoReplacements(entries, tag, replaced);
        abandonAll();
        std::string message = path + ": " + reason;
        if (undone) {
            // The record stays, so the next conversion of the board tries again.
            message += "; the old files are kept hidden beside it and are put back by the next "
                       "conversion of this board";
        } else {
            (void)syncDirectory(directory);
            std::error_code ec;
            fs::remove(journal, ec);
        }
        return Error{ErrorKind::WriteFailed, std::move(message)};
    };
    for (std::size_t i = 0; i < writers.size(); ++i) {
        if (!entries[i].hadOld)
            continue;
        if (const std::error_code ec =
                keepBackup(entries[i].target, backupNameFor(entries[i].target, tag, i)))
            return fail(writers[i]->path(), "cannot be replaced: " + ec.message());
    }
    if (Status recorded = writeRecord(journal, first.target(), recordOf(entries)); !recorded)
        return fail(first.path(), "cannot be replaced: " + recorded.error().message);
    if (Status synced = syncDirectory(directory); !synced)
        return fail(first.path(), "cannot be flushed to disk: " + synced.error().message);

    for (; replaced < writers.size(); ++replaced) {
        std::error_code ec;
        fs::rename(writers[replaced]->temporaryPath(), entries[replaced].target, ec);
        if (ec)
            return fail(writers[replaced]->path(), "cannot be replaced: " + ec.message());
        if (afterRename)
            afterRename(replaced + 1);
    }
    if (Status synced = syncDirectory(directory); !synced)
        return fail(first.path(), "cannot be flushed to disk: " + synced.error().message);

    // The record's removal is the moment the new set counts.
    for (ItemWriter *writer : writers)
        writer->placed();
    std::error_code ec;
    fs::remove(journal, ec);
    const Status synced = syncDirectory(directory);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].hadOld)
            fs::remove(backupNameFor(entries[i].target, tag, i), ec);
    }
    if (!synced)
        return Error{ErrorKind::WriteFailed,
                     first.path() + ": cannot be flushed to disk: " + synced.error().message};
    return {};
}

} // namespace vesk
