#include "platform/qtprocessstarter.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace vesk {

Status QtProcessStarter::start(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *created) {
        created->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        created->startupInfo->wShowWindow = SW_SHOWMAXIMIZED;
    });
#endif
    qint64 processId = 0;
    if (!process.startDetached(&processId)) {
        QString reason = process.errorString();
        if (reason.isEmpty())
            reason = QStringLiteral("the system refused to run it");
        return Error{ErrorKind::CannotOpen,
                     (program + QStringLiteral(": cannot be started: ") + reason).toStdString()};
    }
#ifdef Q_OS_WIN
    // Our window has the foreground while the user clicks; hand that right on
    // so the started program's window comes up in front and takes the focus.
    AllowSetForegroundWindow(static_cast<DWORD>(processId));
#endif
    return {};
}

} // namespace vesk
