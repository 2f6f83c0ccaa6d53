#pragma once

#include "base/result.h"

#include <QString>

namespace vesk {

// Starts other programs from a complete command line: the program's path,
// then its arguments, separated by blanks.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the program and returns at once; the program lives on by itself,
    // neither watched nor waited for. Fails, with a message for the user, when
    // the line is empty or no program can be started from it.
    virtual Status launch(const QString &commandLine) = 0;
};

} // namespace vesk
