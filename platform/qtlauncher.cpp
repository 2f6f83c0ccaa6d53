#include "platform/qtlauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace vesk {

namespace {

const QChar Blank = QLatin1Char(' ');
const QChar Quote = QLatin1Char('"');

Error launchError(ErrorKind kind, const QString &message) {
    return Error{kind, message.toStdString()};
}

bool isProgramFile(const QString &path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool holdsSeparator(const QString &name) {
    return name.contains(QLatin1Char('/')) || name.contains(QDir::separator());
}

// What the program is given: the whole rest as one argument when it names
// something on disk, so that a board path with blanks arrives intact.
QStringList argumentsFrom(const QString &rest) {
    if (rest.isEmpty())
        return {};
    if (QFileInfo::exists(rest))
        return {rest};
    return QProcess::splitCommand(rest);
}

Error noProgram(const QString &commandLine) {
    return launchError(ErrorKind::NotFound, QStringLiteral("No program can be started from \"") +
                                                commandLine +
                                                QStringLiteral("\": there is no such program"));
}

Error notAProgram(const QString &path) {
    return launchError(ErrorKind::CannotOpen,
                       path + QStringLiteral(": is not a program that can be started"));
}

// A name without a directory is looked up on the search path only, as a
// shell would, never in whatever the current directory happens to be.
Result<LaunchCommand> commandFor(const QString &program, const QString &rest,
                                 const QString &commandLine) {
    if (!holdsSeparator(program)) {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            return noProgram(commandLine);
        return LaunchCommand{found, argumentsFrom(rest)};
    }
    if (isProgramFile(program))
        return LaunchCommand{program, argumentsFrom(rest)};
    if (QFileInfo(program).isFile())
        return notAProgram(program);
    return noProgram(commandLine);
}

// A line that starts with a quote: the program is what the quotes hold.
Result<LaunchCommand> splitQuoted(const QString &line) {
    const qsizetype closing = line.indexOf(Quote, 1);
    if (closing > 1 && (closing + 1 == line.size() || line[closing + 1] == Blank))
        return commandFor(line.mid(1, closing - 1), line.mid(closing + 2), line);
    // Quotes that do not simply wrap the program: the usual splitting rules.
    QStringList parts = QProcess::splitCommand(line);
    if (parts.isEmpty())
        return launchError(ErrorKind::BadArgument,
                           QStringLiteral("There is no program to start: the line is empty"));
    const QString program = parts.takeFirst();
    Result<LaunchCommand> command = commandFor(program, QString(), line);
    if (command)
        command.value().arguments = parts;
    return command;
}

} // namespace

Result<LaunchCommand> splitCommandLine(const QString &commandLine) {
    qsizetype start = 0;
    while (start < commandLine.size() && commandLine[start].isSpace())
        ++start;
    const QString line = commandLine.mid(start);
    if (line.trimmed().isEmpty())
        return launchError(ErrorKind::BadArgument,
                           QStringLiteral("There is no program to start: the line is empty"));
    if (line.startsWith(Quote))
        return splitQuoted(line);

    // Split at every single blank so that joining the words back gives the
    // line exactly, runs of blanks included.
    const QStringList words = line.split(Blank);
    QString plainFile;
    for (qsizetype count = words.size(); count > 0; --count) {
        const QString candidate = words.first(count).join(Blank);
        if (!holdsSeparator(candidate))
            continue;
        if (isProgramFile(candidate))
            return LaunchCommand{candidate, argumentsFrom(line.mid(candidate.size() + 1))};
        if (plainFile.isEmpty() && QFileInfo(candidate).isFile())
            plainFile = candidate;
    }
    Result<LaunchCommand> byName =
        commandFor(words.first(), line.mid(words.first().size() + 1), line);
    if (!byName && !plainFile.isEmpty())
        return notAProgram(plainFile);
    return byName;
}

Status QtLauncher::launch(const QString &commandLine) {
    Result<LaunchCommand> command = splitCommandLine(commandLine);
    if (!command)
        return command.error();

    QProcess process;
    process.setProgram(command.value().program);
    process.setArguments(command.value().arguments);
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *arguments) {
        arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        arguments->startupInfo->wShowWindow = SW_SHOWMAXIMIZED;
    });
#endif
    qint64 processId = 0;
    if (!process.startDetached(&processId)) {
        QString reason = process.errorString();
        if (reason.isEmpty())
            reason = QStringLiteral("the system refused to run it");
        return launchError(ErrorKind::CannotOpen, command.value().program +
                                                      QStringLiteral(": cannot be started: ") +
                                                      reason);
    }
#ifdef Q_OS_WIN
    // Our window has the foreground while the user clicks; hand that right on
    // so the started program's window comes up in front and takes the focus.
    AllowSetForegroundWindow(static_cast<DWORD>(processId));
#endif
    return {};
}

} // namespace vesk
