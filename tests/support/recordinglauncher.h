#pragma once

#include "platform/launcher.h"

#include <QString>
#include <QStringList>

namespace vesk::testing {

// Records every line instead of starting a program; fails each launch while
// failing is set.
class RecordingLauncher final : public Launcher {
public:
    Status launch(const QString &commandLine) override {
        lines.append(commandLine);
        if (failing)
            return Error{ErrorKind::NotFound,
                         ("No program can be started from \"" + commandLine + "\"").toStdString()};
        return {};
    }

    QStringList lines;
    bool failing = false;
};

} // namespace vesk::testing
