#pragma once

#include "platform/filesavedialog.h"

namespace vesk {

// Qt's file-save dialog; it asks before a chosen file is replaced.
class QtFileSaveDialog final : public FileSaveDialog {
public:
    QString askSavePath(QWidget *parent, const QString &title, const QString &suggested,
                        const QString &filter) override;
};

} // namespace vesk
