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
// with its reason: given to deleteFile it fails that call; lying directly in
// a washed directory and matching the pattern, it is reported as a failure
// of that wash.
class ScriptedFileDeleter final : public FileDeleter {
public:
    Status deleteFile(const QString &path) override {
        deletedFiles.append(path);
        const auto failure = cannotRemove.constFind(path);
        if (failure != cannotRemove.constEnd())
            return Error{ErrorKind::WriteFailed,
                         (path + ": cannot be deleted: " + *failure).toStdString()};
        return {};
    }

    DeletionReport deleteMatching(const QString &directory, const QString &pattern) override {
        washes.emplace_back(directory, pattern);
        DeletionReport report;
        const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern));
        for (auto failure = cannotRemove.constBegin(); failure != cannotRemove.constEnd();
             ++failure) {
            const QFileInfo file(failure.key());
            if (QDir::cleanPath(file.path()) == QDir::cleanPath(directory) &&
                match.match(file.fileName()).hasMatch())
                report.failures.push_back({failure.key(), failure.value()});
        }
        return report;
    }

    QStringList deletedFiles;
    // Each wash as its directory and its pattern, in the order asked.
    std::vector<std::pair<QString, QString>> washes;
    QMap<QString, QString> cannotRemove;
};

} // namespace vesk::testing
