#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// path made absolute (against the program's current directory) and clean,
// in the platform's own form: the form in which the lists report paths.
QString absoluteNativePath(const QString &path);

// The drive among mountPoints that holds path: the longest mount point that
// path lies in. Shared by every platform without drive letters.
QString mountPointHolding(const QStringList &mountPoints, const QString &path);

} // namespace vesk
