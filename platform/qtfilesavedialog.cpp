/*
 * Asks for a save path through Qt's static dialog and returns it with native separators, or a null
 * string on cancel.
 */
#include "platform/qtfilesavedialog.h"

#include <QDir>
#include <QFileDialog>

namespace vesk {

QString QtFileSaveDialog::askSavePath(QWidget *parent, const QString &title,
                                      const QString &suggested, const QString &filter) {
    const QString chosen = QFileDialog::getSaveFileName(parent, title, suggested, filter);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

} // namespace vesk
