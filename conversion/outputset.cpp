#include "conversion/outputset.h"

#include "base/nativepath.h"
#include "conversion/outputnames.h"
#include "platform/system/endingsignals.h"
#include "platform/system/filesync.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace vesk {

namespace {

namespace fs = std::filesystem;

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

std::vector<Entry> entriesOf(const std::string &record, const fs::path &directory) {
    std::vector<Entry> entries;
    std::size_t at = 0;
    while (at < record.size()) {
        const std::size_t end = record.find('\0', at);
        if (end == std::string::npos || end == at)
            break;
        entries.push_back(
            {record[at] == 'o', directory / toFsPath(record.substr(at + 1, end - at - 1))});
        at = end + 1;
    }
    return entries;
}

// A second name for the old file, so that the target never goes missing: a
// hard link where the file system has them, else a copy on the disk.
std::error_code keepBackup(const fs::path &target, const fs::path &backup) {
    std::error_code ec;
    fs::remove(backup, ec);
    fs::create_hard_link(target, backup, ec);
    if (!ec)
        return ec;
    ec.clear();
    fs::copy_file(target, backup, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        if (Status synced = syncFile(backup); !synced)
            ec = std::make_error_code(std::errc::io_error);
    }
    return ec;
}

// What a replacement killed on the way left, put back to the old set from
// its record alone: each kept old file returns to its place, each target
// that had none loses the new one. Safe to repeat. The first failure, after
// trying all.
std::error_code restoreFromRecord(const std::vector<Entry> &entries) {
    std::error_code first;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::error_code ec;
        const fs::path &target = entries[i].target;
        const fs::path backup = backupNameFor(target, i);
        if (entries[i].hadOld) {
            if (!fs::exists(fs::symlink_status(backup, ec)))
                continue;
            // Still the same file: it was never replaced.
            if (fs::equivalent(backup, target, ec))
                fs::remove(backup, ec);
            else
                fs::rename(backup, target, ec);
        } else {
            fs::remove(target, ec);
        }
        if (ec && !first)
            first = ec;
    }
    return first;
}

// The same in the run itself, which knows how many targets it replaced.
std::error_code undoReplacements(const std::vector<Entry> &entries, std::size_t replaced) {
    std::error_code first;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::error_code ec;
        const fs::path &target = entries[i].target;
        const fs::path backup = backupNameFor(target, i);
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
        fs::remove(temporary, ec);
        return Error{ErrorKind::WriteFailed, ec.message()};
    }
    return {};
}

// Settles what a run killed before its end left of this set.
Status settle(const fs::path &target) {
    const fs::path directory = target.parent_path();
    const fs::path journal = journalNameFor(target);
    const std::string key = outputSetKey(target);
    const std::string stem = fromFsPath(fs::path(target.filename()).replace_extension());
    std::error_code ec;
    if (fs::exists(fs::symlink_status(journal, ec))) {
        std::string record;
        {
            // Closed before the record is removed: an open file cannot be,
            // on every system.
            std::ifstream in(journal, std::ios::binary);
            record.assign(std::istreambuf_iterator<char>(in), {});
            if (in.bad())
                return Error{ErrorKind::CannotOpen,
                             "the record of an interrupted conversion cannot be read"};
        }
        if (const std::error_code restored = restoreFromRecord(entriesOf(record, directory)))
            return Error{ErrorKind::WriteFailed,
                         "an interrupted conversion left its files half replaced, and its "
                         "old files cannot be put back: " +
                             restored.message()};
        if (Status synced = syncDirectory(directory); !synced)
            return synced;
        fs::remove(journal, ec);
    }
    // Whatever cannot be listed or removed here is tried again next time.
    for (fs::directory_iterator it(directory.empty() ? fs::path(".") : directory, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = fromFsPath(it->path().filename());
        if (name.size() > 1 && name[0] == '.' &&
            (isTemporaryOf(name, key) || isBackupOf(name, key) ||
             isEarlierTemporaryOf(name, stem))) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
    return {};
}

} // namespace

Result<OutputSet> OutputSet::claim(const std::string &target, std::chrono::milliseconds wait) {
    const fs::path path = toFsPath(target);
    auto lock = FileLock::acquire(lockNameFor(path), wait);
    if (!lock) {
        if (FileLock::isBusy(lock.error()))
            return Error{ErrorKind::CannotOpen,
                         target + ": another conversion is writing the same files; try again "
                                  "when it has finished"};
        return Error{ErrorKind::CannotOpen,
                     target + ": cannot be written: " + lock.error().message};
    }
    if (Status settled = settle(path); !settled)
        return Error{settled.error().kind, target + ": " + settled.error().message};
    return OutputSet(std::move(lock).value());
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
        // The replacement keeps the permissions of the file it replaces.
        if (const auto status = fs::status(writer->target(), ec); fs::is_regular_file(status))
            fs::permissions(writer->temporaryPath(), status.permissions(), ec);
        entries.push_back({fs::exists(old), writer->target()});
    }
    const ItemWriter &first = *writers.front();
    const fs::path directory = first.target().parent_path();
    const fs::path journal = journalNameFor(first.target());

    // From the first backup on, a failure puts the old set back.
    std::size_t replaced = 0;
    const auto fail = [&](const std::string &path, const std::string &reason) -> Status {
        const std::error_code undone = undoReplacements(entries, replaced);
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
                keepBackup(entries[i].target, backupNameFor(entries[i].target, i)))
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
            fs::remove(backupNameFor(entries[i].target, i), ec);
    }
    if (!synced)
        return Error{ErrorKind::WriteFailed,
                     first.path() + ": cannot be flushed to disk: " + synced.error().message};
    return {};
}

} // namespace vesk
