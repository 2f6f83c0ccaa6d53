#pragma once

#include "platform/launcher.h"
#include "platform/processstarter.h"

#include <QString>
#include <QStringList>

namespace vesk {

// What is started: the program by its full path, and what it is given.
struct LaunchCommand {
    QString program;
    QStringList arguments;
};

// Works out what a request runs, and refuses what must never run:
// - a line as composed runs the setting with the board as its one last
//   argument; a setting that names an existing file (once blanks at its ends
//   are dropped) is the program itself, blanks and all, any other is split as a command line with
//   double quotes grouping (so "kate -n" works);
// - a line the user typed is split the same way, and what it says is run;
// - nothing runs for an empty program, a program that is the board or any
//   file whose name ends in ".pcb" (whatever its case), a bare name not found
//   on the search path (whose relative entries, and so the current directory
//   and the board's, are never searched), or a relative path with a
//   directory in it.
Result<LaunchCommand> commandFor(const LaunchRequest &request);

// Starts what commandFor gives through starter, which outlives the launcher.
class QtLauncher final : public Launcher {
public:
    explicit QtLauncher(ProcessStarter &starter) : m_starter(starter) {}

    Status launch(const LaunchRequest &request) override;

private:
    ProcessStarter &m_starter;
};

} // namespace vesk
