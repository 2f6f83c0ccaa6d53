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

// What one deletion by pattern did: every file it removed and every file it
// could not, so that the caller can tell the user once, at the end.
struct DeletionReport {
    QStringList removed;
    std::vector<DeletionFailure> failures;

    bool ok() const { return failures.empty(); }
};

// Removes files for good, or into the desktop's trash where it has one, so
// that a mistaken click can be undone there.
class FileDeleter {
public:
    virtual ~FileDeleter() = default;
    // Removes the one file at path; a symbolic link is removed as a link, its
    // target left alone. A directory or a path that names nothing fails.
    virtual Status deleteFile(const QString &path) = 0;
    // Removes every file directly in directory whose name matches pattern, a
    // wildcard name such as "*.txt" that holds no directory. Subdirectories
    // and what they hold are never taken. Goes on past a file it cannot
    // remove, so the report lists each one.
    virtual DeletionReport deleteMatching(const QString &directory, const QString &pattern) = 0;
};

} // namespace vesk
