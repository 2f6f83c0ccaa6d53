// The window program: the main window over the desktop's own services.

#include "files/filetable.h"
#include "platform/desktop.h"
#include "platform/qtfiledeleter.h"
#include "platform/qtfileopendialog.h"
#include "platform/qtfilesavedialog.h"
#include "platform/qtlauncher.h"
#include "platform/qtmessageboxes.h"
#include "platform/qtprocessstarter.h"
#include "platform/qtprogramend.h"
#include "platform/qtscreen.h"
#include "platform/settingsdir.h"
#include "platform/systemdrives.h"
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
    vesk::QtFileSaveDialog saveDialog;
    const vesk::Desktop desktop{messageBoxes, screen,     drives,     launcher,
                                deleter,      programEnd, saveDialog, vesk::makeQtFileOpenDialog};

    vesk::Veskform window(files, desktop, vesk::SettingsDir(), QDir::currentPath());
    window.load();
    window.show();
    // The program ends when its last window is closed, with every file
    // closed; nobody is left to be told of one that cannot be put in place.
    const int exitCode = QApplication::exec();
    static_cast<void>(files.CloseAllFiles());
    return exitCode;
}
