#pragma once

#include "platform/fileopendialog.h"

#include <QStringList>

class QFileDialog;

namespace vesk {

// Qt's file-open dialog, shown modal over its parent. Qt's dialogs, its own
// and the native ones it uses, have no read-only check box, so the
// HideReadOnly flag needs nothing further.
class QtFileOpenDialog final : public FileOpenDialog {
public:
    explicit QtFileOpenDialog(QWidget *parent = nullptr) : m_parent(parent) {}

    bool ShowOpen() override;

private:
    QWidget *m_parent;
};

std::unique_ptr<FileOpenDialog> makeQtFileOpenDialog(QWidget *parent);

// Qt name filters from "description|pattern|..." text: each description as
// it stands, then its pair's patterns in brackets, "*.*" made "*" so that
// names without a dot are listed too and ";" between patterns made a blank:
// "All Files (*.*)" and "*.*" give "All Files (*.*) (*)", shown to the user
// as "All Files (*.*)".
QStringList qtNameFilters(const QString &filter);

// Which pair, counted from 1, the dialog opens on: filterIndex, unless that
// pair shows only ".exe" files on a desktop whose programs have no such
// ending, where it would hide every program; then the first pair that shows
// every file. An index outside the list gives the first.
int preselectedFilter(const QString &filter, int filterIndex);

// Gives dialog the name filters of settings.Filter and selects the one
// preselectedFilter names.
void applyFilter(const FileOpenDialog &settings, QFileDialog &dialog);

} // namespace vesk
