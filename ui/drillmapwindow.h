#pragma once

#include "conversion/drillholes.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QSpinBox;

namespace vesk {

class DrillMapView;
class FileSaveDialog;
class MessageBoxes;

// Makes the plan of the shortest drilling order, when it is first asked for.
using ShortestPlanner = std::function<DrillPlan(const BoardDrill &board)>;

// The drill map of one board: the map, the legend whose rows show and hide
// the tools, the warnings (a click centres the map on one), the drilling
// path of the shortest order, and the exports.
class DrillMapWindow : public QWidget {
    Q_OBJECT

public:
    DrillMapWindow(BoardDrill board, DrillPlan plan, QString boardPath,
                   ShortestPlanner planShortest, MessageBoxes &messageBoxes,
                   FileSaveDialog &saveDialog, QWidget *parent = nullptr);

    const QString &boardPath() const { return m_boardPath; }
    DrillMapView *view() const { return m_view; }
    QTreeWidget *legend() const { return m_legend; }
    QListWidget *warnings() const { return m_warnings; }
    QCheckBox *pathBox() const { return m_pathBox; }
    QLabel *holeInfo() const { return m_holeInfo; }
    QSpinBox *pngResolution() const { return m_pngResolution; }
    QPushButton *exportSvgButton() const { return m_exportSvg; }
    QPushButton *exportPngButton() const { return m_exportPng; }

    // The text shown for a hole: place, diameter, pad or via, the pad's name.
    QString describeHole(int hole) const;

private:
    void fillLegend();
    void fillWarnings();
    void legendChanged(QTreeWidgetItem *item);
    void warningClicked(QListWidgetItem *item);
    void showPath(bool shown);
    void showHole(int hole);
    void exportSvg();
    void exportPng();
    QString suggestedPath(const QString &extension) const;
    void exportFailed(const std::string &message);

    BoardDrill m_board;
    DrillPlan m_plan;
    std::optional<DrillPlan> m_shortest;
    QString m_boardPath;
    ShortestPlanner m_planShortest;
    MessageBoxes &m_messageBoxes;
    FileSaveDialog &m_saveDialog;

    DrillMapView *m_view = nullptr;
    QTreeWidget *m_legend = nullptr;
    QListWidget *m_warnings = nullptr;
    QCheckBox *m_pathBox = nullptr;
    QLabel *m_holeInfo = nullptr;
    QSpinBox *m_pngResolution = nullptr;
    QPushButton *m_exportSvg = nullptr;
    QPushButton *m_exportPng = nullptr;
};

} // namespace vesk
