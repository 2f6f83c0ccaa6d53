#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vesk {

// One file that could not be removed, and why, in words for the user.
struct DeletionFailure {
    QString path;
    QString reason;
};

// What became of one file given to the deleter.
enum class Removal {
    // In the desktop's trash, or gone where there is no trash to offer.
    Removed,
    // The trash cannot take it, so it is left where it was: removing it for
    // good is the user's call (deleteForGood).
    KeptForNoTrash,
};

// What one deletion by pattern did, so that the caller can tell the user
// once, at the end.
struct DeletionReport {
    QStringList removed;
    // Left where they were, since the trash cannot take them.
    QStringList keptForNoTrash;
    std::vector<DeletionFailure> failures;

    bool ok() const { return failures.empty(); }
};

// Moves files into the desktop's trash, so that a mistaken click can be
// undone there; a file goes for good only when asked for by deleteForGood.
class FileDeleter {
public:
    virtual ~FileDeleter() = default;
    // Removes the one file at path; a symbolic link is removed as a link, its
    // target left alone. A directory or a path that names nothing fails.
    virtual Result<Removal> deleteFile(const QString &path) = 0;
    // Removes every file directly in directory whose name matches pattern, a
    // wildcard name such as "*.txt" that holds no directory. Subdirectories
    // and what they hold are never taken. Goes on past a file it cannot
    // remove, so the report lists each one.
    virtual DeletionReport deleteMatching(const QString &directory, const QString &pattern) = 0;
    // Removes the one file at path for good, never into the trash.
    virtual Status deleteForGood(const QString &path) = 0;
};

} // namespace vesk
