/*
 * Carries out two kinds of deletion: one selected file, and a wash of a directory's by-products.
 * Both try FileDeleter's ordinary route first and fall back to deleteForGood only after a Yes from
 * askForGood. The wash sorts the paths into removed, kept and failed, and failureMessage turns the
 * failed ones into text for the user.
 */
#include "ui/commands.h"

#include "ui/drillwash.h"

#include <QDir>

#include <utility>

namespace vesk {

namespace {

// An error's message without the path it starts with, for a list that names
// each path itself.
QString reasonOf(const Error &error, const QString &path) {
    const QString message = QString::fromStdString(error.message);
    // For path /a/b.drl the message "/a/b.drl: busy" becomes "busy"; a message without that prefix
    // is returned whole.
    const QString named = path + QStringLiteral(": ");
    return message.startsWith(named) ? message.mid(named.size()) : message;
}

} // namespace

Status deleteSelectedFile(FileDeleter &deleter, const QString &directory, const QString &fileName,
                          const AskYesNo &askForGood) {
    if (fileName.isEmpty())
        return Error{ErrorKind::BadArgument,
                     (directory + QStringLiteral(": no file is selected, so nothing was deleted"))
                         .toStdString()};
    const QString path = directory + QDir::separator() + fileName;
    const Result<Removal> removal = deleter.deleteFile(path);
    if (!removal)
        return removal.error();
    // A No ends in success, just as a completed removal does: keeping the file is the user's
    // choice, not an error.
    if (removal.value() == Removal::KeptForNoTrash &&
        askForGood(fileName + QStringLiteral(" cannot be moved to the trash. Delete it for good?")))
        return deleter.deleteForGood(path);
    return {};
}

DeletionReport washDirectory(FileDeleter &deleter, const QString &directory,
                             const AskYesNo &askForGood) {
    DeletionReport washed;
    for (const char *pattern : WashPatterns) {
        DeletionReport report = deleter.deleteMatching(directory, QString::fromLatin1(pattern));
        washed.removed.append(report.removed);
        washed.keptForNoTrash.append(report.keptForNoTrash);
        for (DeletionFailure &failure : report.failures)
            washed.failures.push_back(std::move(failure));
    }
    // Then this tool's own Excellon files and drill reports, and no others.
    for (const QString &path : ownDrillOutputsIn(directory)) {
        const Result<Removal> removal = deleter.deleteFile(path);
        if (!removal)
            washed.failures.push_back({path, reasonOf(removal.error(), path)});
        else if (removal.value() == Removal::KeptForNoTrash)
            washed.keptForNoTrash.append(path);
        else
            washed.removed.append(path);
    }
    // The question comes after everything else has been dealt with, so a No undoes nothing; it
    // leaves the paths in keptForNoTrash.
    if (washed.keptForNoTrash.isEmpty())
        return washed;
    QStringList question{QStringLiteral("These files cannot be moved to the trash:")};
    question.append(washed.keptForNoTrash);
    question.append(QString());
    question.append(QStringLiteral("Delete them for good?"));
    if (!askForGood(question.join(QLatin1Char('\n'))))
        return washed;
    // The exchange empties the list before the loop, so each path ends up in removed or failures
    // and is not still reported as kept.
    for (const QString &path : std::exchange(washed.keptForNoTrash, {})) {
        if (const Status removed = deleter.deleteForGood(path); removed)
            washed.removed.append(path);
        else
            washed.failures.push_back({path, reasonOf(removed.error(), path)});
    }
    return washed;
}

// With an empty failures list the text is the heading alone.
QString failureMessage(const DeletionReport &report) {
    QStringList lines{QStringLiteral("These files could not be deleted:")};
    for (const DeletionFailure &failure : report.failures)
        lines.append(failure.path + QStringLiteral(": ") + failure.reason);
    return lines.join(QLatin1Char('\n'));
}

} // namespace vesk
