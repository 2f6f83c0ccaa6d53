/*
 * Lists the drill outputs in one directory that are the tool's own, in order of name: the
 * extension only picks the candidates, and isOwnDrillOutput decides on each, given the same native
 * path that is returned.
 */
#include "ui/drillwash.h"

#include "fab/ownoutput.h"

#include <QDir>
#include <QFileInfo>

namespace vesk {

QStringList ownDrillOutputsIn(const QString &directory) {
    // The tool writes these extensions in lower case only.
    const QFileInfoList candidates = QDir(directory).entryInfoList(
        {QStringLiteral("*.drl"), QStringLiteral("*.drr")},
        QDir::Files | QDir::NoDotAndDotDot | QDir::CaseSensitive, QDir::Name);
    QStringList own;
    for (const QFileInfo &candidate : candidates) {
        if (isOwnDrillOutput(QDir::toNativeSeparators(candidate.filePath()).toStdString()))
            own.append(QDir::toNativeSeparators(candidate.filePath()));
    }
    return own;
}

} // namespace vesk
