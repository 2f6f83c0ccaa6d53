#pragma once

#include "base/result.h"

#include <QListWidget>
#include <QString>

namespace vesk {

// The file list File1: the files of one directory whose names match a
// wildcard pattern, no directories. It is filled the moment its path or
// pattern is set, and no file is selected after that.
class FileList : public QListWidget {
    Q_OBJECT

public:
    explicit FileList(const QString &startPath, QWidget *parent = nullptr);

    // The directory whose files are listed, in the platform's form.
    QString path() const { return m_path; }
    // Fails for a directory that does not exist or cannot be read; the list
    // then stays as it was.
    Status setPath(const QString &path);

    // Wildcards, several separated by ";"; names match whatever their case.
    QString pattern() const { return m_pattern; }
    void setPattern(const QString &pattern);

    // The selected file's name without its directory; empty while none is
    // selected.
    QString fileName() const;

    // Reads the directory again.
    void refresh();

signals:
    void pathChange();
    void patternChange();
    // A file was selected, by mouse or keyboard, or the selected one clicked.
    void click();
    // A file was double-clicked; the click of its first press came first.
    void dblClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onItemSelectionChanged();

    QString m_path;
    QString m_pattern = "*";
    bool m_filling = false;
    // Whether the press now under way selected a file and so raised its click.
    bool m_pressSelected = false;
    int m_pressRow = -1;
};

} // namespace vesk
