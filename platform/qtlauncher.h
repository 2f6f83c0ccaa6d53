#pragma once

#include "platform/launcher.h"

#include <QString>
#include <QStringList>

namespace vesk {

// A command line taken apart: the program to start and what it is given.
struct LaunchCommand {
    QString program;
    QStringList arguments;
};

// Takes a command line apart the way the window composes it, "<program>
// <board>", both unquoted and either holding blanks:
// - a line that starts with a double quote names the program between the
//   quotes;
// - otherwise the program is the longest leading run of blank-separated words
//   that names an executable file, or else the first word found as a program
//   name on the search path;
// - the rest of the line, after one blank, is one argument when it names an
//   existing file or directory, else it is split at blanks, double quotes
//   holding a blank inside an argument.
// Fails when the line is empty or names no program that could be started.
Result<LaunchCommand> splitCommandLine(const QString &commandLine);

// Starts programs as separate processes, never through a shell, so no
// character of a typed line or a file name acts as a shell operator. On
// Windows the program is asked to open its window maximized and may take the
// foreground; X11 and Wayland offer no portable way to ask for either, so there
// the program opens its window as it likes.
class QtLauncher final : public Launcher {
public:
    Status launch(const QString &commandLine) override;
};

} // namespace vesk
