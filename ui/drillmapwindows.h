#pragma once

#include "base/result.h"
#include "conversion/drillholes.h"
#include "ui/drillmapwindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace vesk {

class FileSaveDialog;
class MessageBoxes;

// What a map is made from: the board's holes and the plan of its tools.
struct DrillMapSource {
    BoardDrill board;
    DrillPlan plan;
};
using DrillMapLoader = std::function<Result<DrillMapSource>(const std::string &boardPath)>;

// Reads the board's holes and plans its tools in the sorted order: what the
// window's maps are made from.
Result<DrillMapSource> LoadDrillMap(const std::string &boardPath);
// The plan of the shortest drilling order, for the map's path.
DrillPlan PlanShortestDrilling(const BoardDrill &board);

// The open drill map windows, one per board: showing a board's map again
// raises its window instead of opening a second one.
class DrillMapWindows : public QObject {
    Q_OBJECT

public:
    DrillMapWindows(DrillMapLoader load, ShortestPlanner planShortest, MessageBoxes &messageBoxes,
                    FileSaveDialog &saveDialog, QString errorTitle, QWidget *owner);

    // Shows the map of boardPath; a board that cannot be read shows its
    // error instead and gives nullptr.
    DrillMapWindow *show(const QString &boardPath);
    DrillMapWindow *window(const QString &boardPath) const;

private:
    DrillMapLoader m_load;
    ShortestPlanner m_planShortest;
    MessageBoxes &m_messageBoxes;
    FileSaveDialog &m_saveDialog;
    QString m_errorTitle;
    QWidget *m_owner;
    std::map<QString, QPointer<DrillMapWindow>> m_windows;
};

} // namespace vesk
