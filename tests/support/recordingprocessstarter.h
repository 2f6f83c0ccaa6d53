/*
 * Keeps each program and its arguments in call order for a test to read, and reports success each
 * time, so a caller's handling of failure is not reached.
 */
#pragma once

#include "platform/processstarter.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vesk::testing {

// Records every start instead of making a process.
class RecordingProcessStarter final : public ProcessStarter {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };

    Status start(const QString &program, const QStringList &arguments) override {
        started.push_back({program, arguments});
        return {};
    }

    std::vector<Started> started;
};

} // namespace vesk::testing
