#pragma once

#include "platform/drives.h"
#include "platform/nativepaths.h"

#include <QDir>

namespace vesk::testing {

// Drives that are directories of a test's own, so that a test can change
// drives without touching the machine's.
class ScriptedDrives final : public Drives {
public:
    explicit ScriptedDrives(QStringList roots) {
        for (const QString &root : roots)
            m_roots.append(QDir::toNativeSeparators(QDir::cleanPath(root)));
    }

    QStringList drives() const override { return m_roots; }
    QString driveOf(const QString &path) const override { return mountPointHolding(m_roots, path); }
    QString rootOf(const QString &drive) const override { return drive; }

private:
    QStringList m_roots;
};

} // namespace vesk::testing
