#pragma once

#include "platform/launcher.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vesk::testing {

// Records every request instead of starting a program; fails each launch
// while failing is set.
class RecordingLauncher final : public Launcher {
public:
    Status launch(const LaunchRequest &request) override {
        requests.push_back(request);
        lines.append(request.commandLine);
        if (failing)
            return Error{
                ErrorKind::NotFound,
                ("No program can be started from \"" + request.commandLine + "\"").toStdString()};
        return {};
    }

    std::vector<LaunchRequest> requests;
    // Each request's command line, in turn.
    QStringList lines;
    bool failing = false;
};

} // namespace vesk::testing
