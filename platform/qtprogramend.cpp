#include "platform/qtprogramend.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace vesk {

void QtProgramEnd::endProgram() {
    QApplication::closeAllWindows();
    // A window that refuses to close is still taken off the screen; deleting
    // it is left to its owner, which may hold it by value.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->hide();
    }

    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    } else {
        // exec() forgets an exit asked for before it runs; ask again as its
        // first event.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
}

} // namespace vesk
