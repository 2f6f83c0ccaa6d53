#pragma once

#include "platform/messageboxes.h"

namespace vesk {

class QtMessageBoxes final : public MessageBoxes {
public:
    void showMessage(QWidget *parent, const QString &text, const QString &title,
                     MessageIcon icon) override;
    bool askYesNo(QWidget *parent, const QString &text, const QString &title) override;
};

} // namespace vesk
