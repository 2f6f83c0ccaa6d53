#pragma once

#include "platform/filedeleter.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vesk::testing {

// Records every deletion and removes nothing. A path in cannotRemove fails
// with its reason: given to deleteFile or deleteForGood it fails that call;
// lying directly in a washed directory and matching the pattern, it is
// reported as a failure of that wash. A path in untrashable is one the trash
// cannot take: deleteFile and a wash keep it, deleteForGood removes it.
class ScriptedFileDeleter final : public FileDeleter {
public:
    Result<Removal> deleteFile(const QString &path) override {
        deletedFiles.append(path);
        if (Status failed = scriptedFailure(path); !failed)
            return failed.error();
        return untrashable.contains(path) ? Removal::KeptForNoTrash : Removal::Removed;
    }

    DeletionReport deleteMatching(const QString &directory, const QString &pattern) override {
        washes.emplace_back(directory, pattern);
        DeletionReport report;
        const auto matches = [&](const QString &path) {
            const QRegularExpression match(
                QRegularExpression::wildcardToRegularExpression(pattern));
            const QFileInfo file(path);
            return QDir::cleanPath(file.path()) == QDir::cleanPath(directory) &&
                   match.match(file.fileName()).hasMatch();
        };
        for (auto failure = cannotRemove.constBegin(); failure != cannotRemove.constEnd();
             ++failure) {
            if (matches(failure.key()))
                report.failures.push_back({failure.key(), failure.value()});
        }
        for (const QString &path : untrashable) {
            if (matches(path) && !cannotRemove.contains(path))
                report.keptForNoTrash.append(path);
        }
        return report;
    }

    Status deleteForGood(const QString &path) override {
        deletedForGood.append(path);
        return scriptedFailure(path);
    }

    QStringList deletedFiles;
    QStringList deletedForGood;
    // Each wash as its directory and its pattern, in the order asked.
    std::vector<std::pair<QString, QString>> washes;
    QMap<QString, QString> cannotRemove;
    QStringList untrashable;

private:
    Status scriptedFailure(const QString &path) const {
        const auto failure = cannotRemove.constFind(path);
        if (failure == cannotRemove.constEnd())
            return {};
        return Error{ErrorKind::WriteFailed,
                     (path + ": cannot be deleted: " + *failure).toStdString()};
    }
};

} // namespace vesk::testing
