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

// Qt name filters from "description|pattern|..." text: "Text Files(*.txt)"
// and "*.txt" give "Text Files (*.txt)". A description's own bracketed
// patterns are replaced by the pair's pattern, ";" between patterns becomes a
// blank, and "*.*" becomes "*" so that names without a dot are listed too.
QStringList qtNameFilters(const QString &filter);

// Gives dialog the name filters of settings.Filter and selects the
// FilterIndex-th; an index outside the list leaves the first selected.
void applyFilter(const FileOpenDialog &settings, QFileDialog &dialog);

} // namespace vesk
