/*
 * Turns a launch request into a full program path and its arguments, and hands them to the starter
 * only when each check has passed. commandFor splits the setting or the typed line, resolveProgram
 * turns the first part into a path or an error, and only then is the board appended to a composed
 * line. launch returns an error from that work as it is, so nothing is started after a refusal.
 */
#include "platform/qtlauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace vesk {

namespace {

Error refused(ErrorKind kind, const QString &message) {
    return Error{kind, message.toStdString()};
}

// A forward slash counts everywhere, since Windows takes it as a separator beside its own
// backslash.
bool holdsSeparator(const QString &name) {
    return name.contains(QLatin1Char('/')) || name.contains(QDir::separator());
}

bool isBoardName(const QString &path) {
    return QFileInfo(path).fileName().endsWith(QStringLiteral(".pcb"), Qt::CaseInsensitive);
}

// Canonical paths see through links, but are empty for a file that does not exist, so two missing
// files must not match on them. The cleaned absolute paths still match one name spelled two ways,
// such as "/a/./b" and "/a/b".
bool sameFile(const QString &one, const QString &other) {
    if (one.isEmpty() || other.isEmpty())
        return false;
    const QString canonical = QFileInfo(one).canonicalFilePath();
    if (!canonical.isEmpty() && canonical == QFileInfo(other).canonicalFilePath())
        return true;
    return QDir::cleanPath(QFileInfo(one).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(other).absoluteFilePath());
}

// The search path's absolute entries only: an empty or relative entry would
// make the lookup depend on whatever the current directory happens to be.
QStringList searchDirectories() {
    QStringList directories;
    for (const QString &entry :
         qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            directories.append(entry);
    }
    return directories;
}

// The program by its full path, or why it may not or cannot run.
Result<QString> resolveProgram(const QString &program, const QString &board) {
    if (program.trimmed().isEmpty())
        return refused(ErrorKind::BadArgument,
                       QStringLiteral("There is no program to start: the line names none"));
    if (isBoardName(program))
        return refused(ErrorKind::BadArgument,
                       program + QStringLiteral(": is a board file, not a program"));

    QString found;
    if (!holdsSeparator(program)) {
        // findExecutable falls back to the system's search path when given an empty list, which
        // would bring back the relative entries just dropped.
        const QStringList directories = searchDirectories();
        if (!directories.isEmpty())
            found = QStandardPaths::findExecutable(program, directories);
        if (found.isEmpty())
            return refused(ErrorKind::NotFound,
                           program + QStringLiteral(": there is no such program on the search "
                                                    "path"));
    } else if (!QDir::isAbsolutePath(program)) {
        return refused(ErrorKind::BadArgument,
                       program + QStringLiteral(": a program is named by its full path or by "
                                                "its name alone"));
    } else {
        found = program;
    }

    const QFileInfo info(found);
    // A link named like a program may still lead to a board.
    if (sameFile(found, board) || isBoardName(info.canonicalFilePath()))
        return refused(ErrorKind::BadArgument,
                       program + QStringLiteral(": is a board file, not a program"));
    // These checks follow the board tests, so a board is reported as a board even when it is
    // missing or not executable.
    if (!info.exists())
        return refused(ErrorKind::NotFound, program + QStringLiteral(": there is no such program"));
    if (!info.isFile() || !info.isExecutable())
        return refused(ErrorKind::CannotOpen,
                       program + QStringLiteral(": is not a program that can be started"));
    return found;
}

} // namespace

Result<LaunchCommand> commandFor(const LaunchRequest &request) {
    QStringList parts;
    if (request.composedFrom) {
        // A blank left at either end of a setting by hand is no part of the
        // program's name.
        const QString &setting = *request.composedFrom;
        // The setting is tried whole before it is split: splitCommand would turn an existing
        // "/opt/my viewer" into the program "/opt/my" with the argument "viewer".
        if (QFileInfo(setting).isFile())
            parts = QStringList{setting};
        else if (QFileInfo(setting.trimmed()).isFile())
            parts = QStringList{setting.trimmed()};
        else
            parts = QProcess::splitCommand(setting);
    } else {
        parts = QProcess::splitCommand(request.commandLine);
    }
    // takeFirst needs a non-empty list; a blank line yields an empty program name, which
    // resolveProgram refuses.
    const QString program = parts.isEmpty() ? QString() : parts.takeFirst();
    Result<QString> resolved = resolveProgram(program, request.board);
    if (!resolved)
        return resolved.error();
    // Added after the splitting, so blanks in the board's path cannot break it into several
    // arguments.
    if (request.composedFrom)
        parts.append(request.board);
    return LaunchCommand{std::move(resolved).value(), parts};
}

Status QtLauncher::launch(const LaunchRequest &request) {
    const Result<LaunchCommand> command = commandFor(request);
    if (!command)
        return command.error();
    return m_starter.start(command.value().program, command.value().arguments);
}

} // namespace vesk
