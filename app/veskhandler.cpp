// The window program: the main window over the desktop's own services.

#include "drives.h"
#include "filetable.h"
#include "qtfiledeleter.h"
#include "qtlauncher.h"
#include "qtmessageboxes.h"
#include "qtprogramend.h"
#include "qtscreen.h"
#include "settings.h"
#include "veskform.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("veskhandler");

    vesk::FileTable files;
    vesk::QtMessageBoxes messageBoxes;
    vesk::QtScreen screen;
    vesk::SystemDrives drives;
    vesk::QtLauncher launcher;
    vesk::QtFileDeleter deleter;
    vesk::QtProgramEnd programEnd;
    vesk::Veskform window(files, messageBoxes, screen, drives, launcher, deleter, programEnd, {},
                          vesk::SettingsDir(), QDir::currentPath());
    window.load();
    window.show();
    return QApplication::exec();
}
