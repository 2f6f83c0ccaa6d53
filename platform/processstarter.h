#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

namespace vesk {

// Starts one program as a process of its own with exactly these arguments,
// never through a shell, and does not wait for it.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // program is a full path. Fails, naming it, when the system cannot start it.
    virtual Status start(const QString &program, const QStringList &arguments) = 0;
};

} // namespace vesk
