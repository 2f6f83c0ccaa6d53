// The window program: the main window over the desktop's own services.

#include "drives.h"
#include "filetable.h"
#include "qtmessageboxes.h"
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
    vesk::Veskform window(files, messageBoxes, screen, drives, vesk::SettingsDir(),
                          QDir::currentPath());
    window.load();
    window.show();
    return QApplication::exec();
}
