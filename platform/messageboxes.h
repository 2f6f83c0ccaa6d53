#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vesk {

enum class MessageIcon { None, Critical };

// The desktop's message boxes. Every box is modal, shown over parent, the
// window it speaks for: the call returns when the user has closed it.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A box with an OK button only.
    virtual void showMessage(QWidget *parent, const QString &text, const QString &title,
                             MessageIcon icon) = 0;
    // Yes and No with the critical icon; No is the default button, and
    // Escape or closing the box answers No. True for Yes.
    virtual bool askYesNo(QWidget *parent, const QString &text, const QString &title) = 0;
    // A box with OK and one more button, labelled action, that offers a next
    // step; true when the user chose it. Without a box of its own, a plain
    // message that offers nothing.
    virtual bool showMessageOffering(QWidget *parent, const QString &text, const QString &title,
                                     MessageIcon icon, const QString &action) {
        (void)action;
        showMessage(parent, text, title, icon);
        return false;
    }
    // The same with a button for each of actions: the index of the one the
    // user chose, or -1 for OK. Without a box of its own, the first action
    // alone is offered.
    virtual int showMessageOfferingChoice(QWidget *parent, const QString &text,
                                          const QString &title, MessageIcon icon,
                                          const QStringList &actions) {
        if (actions.isEmpty()) {
            showMessage(parent, text, title, icon);
            return -1;
        }
        return showMessageOffering(parent, text, title, icon, actions.front()) ? 0 : -1;
    }
};

} // namespace vesk
