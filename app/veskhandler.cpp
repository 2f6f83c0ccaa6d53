// The window program: the main window over the desktop's own services.

#include "conversion/filetable.h"
#include "platform/drives.h"
#include "platform/qtfiledeleter.h"
#include "platform/qtlauncher.h"
#include "platform/qtmessageboxes.h"
#include "platform/qtprocessstarter.h"
#include "platform/qtprogramend.h"
#include "platform/qtscreen.h"
#include "settings/settings.h"
#include "ui/veskform.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("veskhandler");

    vesk::FileTable files;
    vesk::QtMessageBoxes messageBoxes;
    vesk::QtScreen screen;
    vesk::SystemDrives drives;
    vesk::QtProcessStarter processStarter;
    vesk::QtLauncher launcher(processStarter);
    vesk::QtFileDeleter deleter;
    vesk::QtProgramEnd programEnd;
    vesk::Veskform window(files, messageBoxes, screen, drives, launcher, deleter, programEnd, {},
                          vesk::SettingsDir(), QDir::currentPath());
    window.load();
    window.show();
    return QApplication::exec();
}
