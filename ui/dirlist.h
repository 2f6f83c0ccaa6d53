#pragma once

#include "base/result.h"

#include <QHash>
#include <QString>
#include <QTreeWidget>

namespace vesk {

class Drives;

// The directory list Dir1: the shown directory with the directories above
// it, and its subdirectories to open. A directory opens by double-click or
// Enter.
class DirList : public QTreeWidget {
    Q_OBJECT

public:
    DirList(Drives &drives, const QString &startPath, QWidget *parent = nullptr);

    // The full path of the shown directory, in the platform's form.
    QString path() const { return m_path; }
    // Shows the directory path. A drive alone shows that drive's current
    // directory: the one last shown on it, else its top. Fails for a
    // directory that does not exist or cannot be read, and the list then
    // stays as it was.
    Status setPath(const QString &path);

signals:
    // The shown directory changed, by the user or by setPath.
    void change();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Every directory of the chain is always open, so there is nothing to
    // expand or collapse: the indent alone shows the nesting.
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;

private:
    // Shows the directory target itself, even the top of a drive.
    Status showDirectory(const QString &target);
    QString currentDirectoryOf(const QString &drive) const;
    void fill();
    void open(QTreeWidgetItem *item);

    Drives &m_drives;
    QString m_path;
    // Each drive's current directory, as this run has left it.
    QHash<QString, QString> m_currentByDrive;
};

} // namespace vesk
