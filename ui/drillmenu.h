#pragma once

#include "conversion/addedoutputs.h"

#include <QMenu>
#include <QString>

#include <string>

class QAction;

namespace vesk {

class FileTable;
class MessageBoxes;

// The "Drill" menu beside "Set &Paths": which outputs "create nc drill file"
// adds to the three files. Each choice is saved in the settings directory the
// moment it changes, and read back when the window opens.
class DrillMenu : public QMenu {
    Q_OBJECT

public:
    DrillMenu(FileTable &files, MessageBoxes &messageBoxes, std::string settingsDir,
              QWidget *parent = nullptr);

    AddedOutputs choices() const;

    QAction *AlsoWriteExcellon() const { return m_excellon; }
    QAction *AlsoWriteReport() const { return m_report; }
    QAction *ShortestPath() const { return m_shortest; }
    // Opens the selected board's drill map (Ctrl+M); the window connects it.
    QAction *ShowDrillMap() const { return m_showMap; }

private:
    void save();

    FileTable &m_files;
    MessageBoxes &m_messageBoxes;
    std::string m_settingsDir;
    QAction *m_excellon = nullptr;
    QAction *m_report = nullptr;
    QAction *m_shortest = nullptr;
    QAction *m_showMap = nullptr;
};

// The completion message of a conversion: the final file's path above the
// words " created ok ", as ever; then the added outputs written and the
// warnings, grouped by kind with a count and the first few of each, or "No
// warnings"; and where they are all to be read.
QString completionMessage(const ConversionWithOutputs &done);

} // namespace vesk
