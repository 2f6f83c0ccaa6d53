#pragma once

#include <QPushButton>

namespace vesk {

// A command button whose caption wraps onto more lines when it is wider than
// the button, as the proportional layout can make the buttons narrow. Enter
// (Return) presses it while it has the focus, as Space does.
class CommandButton : public QPushButton {
    Q_OBJECT

public:
    CommandButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace vesk
