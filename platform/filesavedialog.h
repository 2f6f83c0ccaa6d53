#pragma once

#include <QString>

class QWidget;

namespace vesk {

// The desktop's file-save dialog: where to write a file the user exports.
class FileSaveDialog {
public:
    virtual ~FileSaveDialog() = default;

    // Shows the dialog modal over parent, opened on suggested, listing the
    // files filter names ("SVG (*.svg)"); returns the chosen path with the
    // platform's separators, or an empty text when the user cancels.
    virtual QString askSavePath(QWidget *parent, const QString &title, const QString &suggested,
                                const QString &filter) = 0;
};

} // namespace vesk
