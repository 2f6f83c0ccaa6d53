/*
 * Gives the settings directory with its final separator, so a file name can be appended directly;
 * it does not create the directory.
 */
#include "platform/settingsdir.h"

#include <QStandardPaths>
#include <QString>

namespace vesk {

std::string SettingsDir() {
#ifdef Q_OS_WIN
    return "c:\\program files\\common files\\veskhandler\\";
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.toStdString() + "/veskhandler/";
#endif
}

} // namespace vesk
