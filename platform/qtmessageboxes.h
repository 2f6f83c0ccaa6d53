/*
 * Declares message boxes that keep no state between calls; each call blocks until the user has
 * answered.
 */
#pragma once

#include "platform/messageboxes.h"

namespace vesk {

class QtMessageBoxes final : public MessageBoxes {
public:
    void showMessage(QWidget *parent, const QString &text, const QString &title,
                     MessageIcon icon) override;
    bool askYesNo(QWidget *parent, const QString &text, const QString &title) override;
    bool showMessageOffering(QWidget *parent, const QString &text, const QString &title,
                             MessageIcon icon, const QString &action) override;
    // Returns the clicked action's position in actions, counted from 0, or -1 when the box was
    // dismissed with OK.
    int showMessageOfferingChoice(QWidget *parent, const QString &text, const QString &title,
                                  MessageIcon icon, const QStringList &actions) override;
};

} // namespace vesk
