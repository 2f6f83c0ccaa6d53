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

} // namespace vesk
