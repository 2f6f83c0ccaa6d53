#pragma once

#include "base/result.h"
#include "board/drillholes.h"
#include "ui/drillmapwindow.h"

#include <QDateTime>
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

// What tells that a board's file has changed since its map was read: its
// size, its times of change, and whether it is there at all.
struct BoardStamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    QDateTime changed;
    bool operator==(const BoardStamp &) const = default;
};
BoardStamp stampOf(const QString &boardPath);

// The open drill map windows, one per board: showing a board's map again
// raises its window instead of opening a second one, read afresh when the
// board's file has changed since.
class DrillMapWindows : public QObject {
    Q_OBJECT

public:
    DrillMapWindows(DrillMapLoader load, ShortestPlanner planShortest, MessageBoxes &messageBoxes,
                    FileSaveDialog &saveDialog, QString errorTitle, QWidget *owner);

    // Shows the map of boardPath; a board that cannot be read shows its
    // error instead and gives nullptr (and an open map of it, now stale,
    // is closed).
    DrillMapWindow *show(const QString &boardPath);
    DrillMapWindow *window(const QString &boardPath) const;

    // A conversion has just read boardPath: an open map of it is read again,
    // so that it shows what the outputs were made from.
    void boardConverted(const QString &boardPath);

    // Whether a new map starts with its drilling path shown (the Drill
    // menu's choice); by default it does not.
    void setPathShownAtOpen(std::function<bool()> shown) { m_pathShownAtOpen = std::move(shown); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Open {
        QPointer<DrillMapWindow> window;
        BoardStamp stamp;
    };
    // Reads the board again into its open window; false when it cannot be
    // read, its error shown and the window closed.
    bool reload(const QString &boardPath, Open &open);
    void showError(const Error &error);

    DrillMapLoader m_load;
    ShortestPlanner m_planShortest;
    MessageBoxes &m_messageBoxes;
    FileSaveDialog &m_saveDialog;
    QString m_errorTitle;
    QWidget *m_owner;
    std::function<bool()> m_pathShownAtOpen;
    std::map<QString, Open> m_windows;
};

} // namespace vesk
