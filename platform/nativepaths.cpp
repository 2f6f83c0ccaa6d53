/*
 * Makes paths absolute and clean without resolving symbolic links, and finds a path's mount point
 * by comparing such text.
 */
#include "platform/nativepaths.h"

#include <QDir>
#include <QFileInfo>

namespace vesk {

QString absoluteNativePath(const QString &path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QString mountPointHolding(const QStringList &mountPoints, const QString &path) {
    if (path.isEmpty())
        return {};
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString best;
    for (const QString &mountPoint : mountPoints) {
        const QString root = QDir::cleanPath(QDir::fromNativeSeparators(mountPoint));
        // The added slash keeps /mnt/a from claiming /mnt/ab; the root "/" already ends in one.
        const bool holds =
            absolute == root || absolute.startsWith(root.endsWith('/') ? root : root + '/');
        // For /home/x, /home (5) beats / (1) in either order; on equal lengths the first stays.
        if (holds && root.size() > QDir::cleanPath(best).size())
            best = mountPoint;
    }
    return best;
}

} // namespace vesk
