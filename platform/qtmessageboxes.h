#pragma once

#include "platform/messageboxes.h"

class QWidget;

namespace vesk {

class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void showMessage(const QString &text, const QString &title, MessageIcon icon) override;
    bool askYesNo(const QString &text, const QString &title) override;

private:
    QWidget *m_parent;
};

} // namespace vesk
