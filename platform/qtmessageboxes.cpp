/*
 * Shows modal message boxes and reports the user's answer as a bool or an index. Each method
 * builds its own box, switches it to plain text before exec, and reads the answer after exec
 * returns. Offered actions stand beside an OK button that is both the default and the Escape
 * button, so a hasty key press does not trigger an action.
 */
#include "platform/qtmessageboxes.h"

#include <algorithm>
#include <vector>

#include <QMessageBox>
#include <QPushButton>

namespace vesk {

namespace {

// Every text shown holds names from files and boards: never markup, however
// tag-like a name may look.
void showAsPlainText(QMessageBox &box) {
    box.setTextFormat(Qt::PlainText);
}

} // namespace

void QtMessageBoxes::showMessage(QWidget *parent, const QString &text, const QString &title,
                                 MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon,
                    title, text, QMessageBox::Ok, parent);
    showAsPlainText(box);
    box.exec();
}

bool QtMessageBoxes::askYesNo(QWidget *parent, const QString &text, const QString &title) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    showAsPlainText(box);
    // Enter and Escape both land on No, so true needs a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtMessageBoxes::showMessageOffering(QWidget *parent, const QString &text, const QString &title,
                                         MessageIcon icon, const QString &action) {
    QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon,
                    title, text, QMessageBox::Ok, parent);
    showAsPlainText(box);
    QPushButton *offered = box.addButton(action, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    // For a button added by its text, the value exec returns says nothing useful, so the clicked
    // button itself is compared.
    return box.clickedButton() == offered;
}

int QtMessageBoxes::showMessageOfferingChoice(QWidget *parent, const QString &text,
                                              const QString &title, MessageIcon icon,
                                              const QStringList &actions) {
    QMessageBox box(icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon,
                    title, text, QMessageBox::Ok, parent);
    showAsPlainText(box);
    std::vector<QPushButton *> offered;
    for (const QString &action : actions)
        offered.push_back(box.addButton(action, QMessageBox::ActionRole));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    // Buttons are stored in the order of actions, so the offset is the index: a click on the
    // second gives 1, while OK is not in the list and gives -1.
    const auto chosen = std::find(offered.begin(), offered.end(), box.clickedButton());
    return chosen == offered.end() ? -1 : int(chosen - offered.begin());
}

} // namespace vesk
