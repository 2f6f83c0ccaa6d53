#include "ui/commands.h"

#include <QDir>

#include <utility>

namespace vesk {

Status deleteSelectedFile(FileDeleter &deleter, const QString &directory, const QString &fileName) {
    if (fileName.isEmpty())
        return Error{ErrorKind::BadArgument,
                     (directory + QStringLiteral(": no file is selected, so nothing was deleted"))
                         .toStdString()};
    return deleter.deleteFile(directory + QDir::separator() + fileName);
}

DeletionReport washDirectory(FileDeleter &deleter, const QString &directory) {
    DeletionReport washed;
    for (const char *pattern : WashPatterns) {
        DeletionReport report = deleter.deleteMatching(directory, QString::fromLatin1(pattern));
        washed.removed.append(report.removed);
        for (DeletionFailure &failure : report.failures)
            washed.failures.push_back(std::move(failure));
    }
    return washed;
}

QString failureMessage(const DeletionReport &report) {
    QStringList lines{QStringLiteral("These files could not be deleted:")};
    for (const DeletionFailure &failure : report.failures)
        lines.append(failure.path + QStringLiteral(": ") + failure.reason);
    return lines.join(QLatin1Char('\n'));
}

} // namespace vesk
