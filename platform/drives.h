#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// What the drive list offers. On Windows these are the drive letters ("c:");
// where there are no drive letters they are the mounted file systems a user
// would browse, each named by its mount point, "/" first.
class Drives {
public:
    virtual ~Drives() = default;
    // In the order the drive list shows them.
    virtual QStringList drives() const = 0;
    // The drive that holds path (a whole path, or a drive alone); empty when
    // no drive does.
    virtual QString driveOf(const QString &path) const = 0;
    // The top directory of drive, in native form.
    virtual QString rootOf(const QString &drive) const = 0;
};

// The drives of the machine the program runs on.
class SystemDrives final : public Drives {
public:
    QStringList drives() const override;
    QString driveOf(const QString &path) const override;
    QString rootOf(const QString &drive) const override;
};

// path made absolute (against the program's current directory) and clean,
// in the platform's own form: the form in which the lists report paths.
QString absoluteNativePath(const QString &path);

// The drive among mountPoints that holds path: the longest mount point that
// path lies in. Shared by every platform without drive letters.
QString mountPointHolding(const QStringList &mountPoints, const QString &path);

} // namespace vesk
