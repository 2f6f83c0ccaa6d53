#pragma once

#include "base/result.h"

#include <QString>

#include <optional>

namespace vesk {

// What Edit, Print and the double-click hand to the launcher: the text of
// their command line box, and what the window knows about it.
struct LaunchRequest {
    // The box's text as it stands.
    QString commandLine;
    // The board the box's line was last composed for, by its full path;
    // empty when no line was composed yet.
    QString board;
    // The program setting the line was composed from, while the box still
    // holds exactly that line. The launch is then made from the setting and
    // the board, never from the text, so that no blank or quote of a file
    // name can change what runs.
    std::optional<QString> composedFrom;
};

// Starts other programs.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the program of request and returns at once; the program lives on
    // by itself, neither watched nor waited for. Fails, with a message for
    // the user, when no program may or can be started from it; nothing
    // starts then.
    virtual Status launch(const LaunchRequest &request) = 0;
};

} // namespace vesk
