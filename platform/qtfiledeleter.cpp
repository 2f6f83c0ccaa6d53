#include "platform/qtfiledeleter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vesk {

namespace {

Error deletionError(ErrorKind kind, const QString &path, const QString &reason) {
    return Error{kind, (path + QStringLiteral(": cannot be deleted: ") + reason).toStdString()};
}

bool holdsSeparator(const QString &name) {
    return name.contains(QLatin1Char('/')) || name.contains(QDir::separator());
}

QString canonicalDirectory(const QString &path) {
    return QFileInfo(path).canonicalFilePath();
}

// Whether a file that the trash reports as moved really lies in a trash: the
// reported place is checked rather than trusted (see trashReady).
bool liesInTrash(const QString &source, const QString &inTrash) {
    if (inTrash.isEmpty() || !QDir::isAbsolutePath(inTrash) || QFileInfo::exists(source))
        return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // <trash>/files/<name>, where <trash> is the home trash in the data
    // directory, or <mount>/.Trash-<uid> or <mount>/.Trash/<uid> for a file on
    // another file system.
    const QFileInfo filesDirectory(QFileInfo(inTrash).path());
    if (filesDirectory.fileName() != QLatin1String("files"))
        return false;
    const QFileInfo trash(filesDirectory.path());
    const QString homeTrash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/Trash");
    if (canonicalDirectory(trash.filePath()) == canonicalDirectory(homeTrash))
        return true;
    return trash.fileName().startsWith(QLatin1String(".Trash-")) ||
           QFileInfo(trash.path()).fileName() == QLatin1String(".Trash");
#else
    return QDir::cleanPath(inTrash) != QDir::cleanPath(QFileInfo(source).absoluteFilePath());
#endif
}

// Whether the desktop's own trash can take a file now. On freedesktop
// systems the trash is made ready here, and refused when it cannot be, for
// Qt 6.4 gets it wrong on its own: with the trash directory missing and no
// way to make it, moveToTrash reports success and leaves the file in
// "./files/" of the current directory; with an info directory it cannot write
// to, it never returns.
bool trashReady() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return false;
    const QString trash = data + QStringLiteral("/Trash");
    const QString files = trash + QStringLiteral("/files");
    const QString info = trash + QStringLiteral("/info");
    const bool existed = QFileInfo(trash).isDir();
    if (!QDir().mkpath(files) || !QDir().mkpath(info))
        return false;
    // What the user threw away is for the user's eyes only.
    if (!existed)
        QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
    return QFileInfo(files).isWritable() && QFileInfo(info).isWritable();
#else
    return true;
#endif
}

// Removes the record a trash keeps beside a file it took, "<trash>/info/
// <name>.trashinfo", for a file that went elsewhere than the trash.
void removeTrashRecord(const QString &misplaced) {
    const QFileInfo file(misplaced);
    const QString record = QFileInfo(file.path()).path() + QStringLiteral("/info/") +
                           file.fileName() + QStringLiteral(".trashinfo");
    if (QFileInfo(record).isFile())
        QFile::remove(record);
}

// Why path is not a file the deleter takes; empty when it is one.
Status checkIsFile(const QString &path) {
    const QFileInfo info(path);
    if (info.isSymLink())
        return {};
    if (info.isDir())
        return deletionError(ErrorKind::BadArgument, path,
                             QStringLiteral("it is a directory, not a file"));
    if (!info.exists())
        return deletionError(ErrorKind::NotFound, path, QStringLiteral("there is no such file"));
    return {};
}

// A link goes as a link: unlinking never touches what it points to.
QString removeForGood(const QString &path) {
    QFile file(path);
    if (file.remove())
        return {};
    return file.errorString();
}

} // namespace

Result<Removal> QtFileDeleter::deleteFile(const QString &path) {
    if (Status file = checkIsFile(path); !file)
        return file.error();
    const Outcome outcome = remove(path);
    if (!outcome.reason.isEmpty())
        return deletionError(ErrorKind::WriteFailed, path, outcome.reason);
    return outcome.removal;
}

Status QtFileDeleter::deleteForGood(const QString &path) {
    if (Status file = checkIsFile(path); !file)
        return file;
    if (const QString reason = removeForGood(path); !reason.isEmpty())
        return deletionError(ErrorKind::WriteFailed, path, reason);
    return {};
}

DeletionReport QtFileDeleter::deleteMatching(const QString &directory, const QString &pattern) {
    DeletionReport report;
    const QString where = QDir::toNativeSeparators(directory);
    if (pattern.isEmpty() || holdsSeparator(pattern)) {
        report.failures.push_back(
            {QDir::toNativeSeparators(QDir(directory).filePath(pattern)),
             QStringLiteral("the pattern must be a file name, without a directory")});
        return report;
    }
    const QFileInfo directoryInfo(directory);
    if (!directoryInfo.isDir()) {
        report.failures.push_back({where, QStringLiteral("there is no such directory")});
        return report;
    }
    if (!directoryInfo.isReadable()) {
        report.failures.push_back({where, QStringLiteral("the directory cannot be read")});
        return report;
    }

    // Files, and links to files, only: no subdirectory, no link to one, no
    // hidden file, nothing the file list does not show.
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
#ifndef Q_OS_WIN
    filters |= QDir::CaseSensitive;
#endif
    const QFileInfoList matches =
        QDir(directory).entryInfoList(QStringList{pattern}, filters, QDir::Name);
    for (const QFileInfo &match : matches) {
        const QString path = QDir::toNativeSeparators(match.filePath());
        const Outcome outcome = remove(match.filePath());
        if (!outcome.reason.isEmpty())
            report.failures.push_back({path, outcome.reason});
        else if (outcome.removal == Removal::KeptForNoTrash)
            report.keptForNoTrash.append(path);
        else
            report.removed.append(path);
    }
    return report;
}

QtFileDeleter::Outcome QtFileDeleter::remove(const QString &path) const {
    if (m_disposal == Disposal::ForGood)
        return {Removal::Removed, removeForGood(path)};
    // A file its directory does not let go of cannot be removed either way.
    if (!QFileInfo(QFileInfo(path).path()).isWritable())
        return {Removal::Removed, QStringLiteral("its directory does not let it be removed")};
    if (!trashReady())
        return {Removal::KeptForNoTrash, {}};
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return {Removal::KeptForNoTrash, {}};
    if (liesInTrash(path, inTrash))
        return {Removal::Removed, {}};
    // Moved, but not into a trash: put it back where the user left it.
    if (!inTrash.isEmpty() && QFileInfo::exists(inTrash)) {
        removeTrashRecord(inTrash);
        if (!QFile::rename(inTrash, path))
            return {Removal::Removed, QStringLiteral("it was moved to ") +
                                          QDir::toNativeSeparators(inTrash) +
                                          QStringLiteral(" instead of the trash, and stays there")};
    }
    return {Removal::KeptForNoTrash, {}};
}

} // namespace vesk
