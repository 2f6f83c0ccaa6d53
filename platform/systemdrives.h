#pragma once

#include "platform/drives.h"

namespace vesk {

// The drives of the machine the program runs on.
class SystemDrives final : public Drives {
public:
    QStringList drives() const override;
    QString driveOf(const QString &path) const override;
    QString rootOf(const QString &drive) const override;
};

} // namespace vesk
