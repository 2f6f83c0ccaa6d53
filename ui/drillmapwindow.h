#pragma once

#include "board/drillholes.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QProgressDialog;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QSpinBox;
class QThread;

namespace vesk {

class DrillMapView;
class FileSaveDialog;
class MessageBoxes;

// Makes the plan of the shortest drilling order, when it is first asked for.
using ShortestPlanner = std::function<DrillPlan(const BoardDrill &board)>;

// The drill map of one board: the map, the legend whose rows show and hide
// the tools and the warnings, the warnings grouped by kind (a click centres
// the map on one and marks it), the drilling path of the shortest order, and
// the exports. Home, + and - work wherever the focus is; Escape closes it.
class DrillMapWindow : public QWidget {
    Q_OBJECT

public:
    DrillMapWindow(BoardDrill board, DrillPlan plan, QString boardPath,
                   ShortestPlanner planShortest, MessageBoxes &messageBoxes,
                   FileSaveDialog &saveDialog, QWidget *parent = nullptr);
    ~DrillMapWindow() override;

    // The board read again: everything shown is made anew from it, the
    // drilling path too when it is shown; a zoomed map keeps its view.
    void setSource(BoardDrill board, DrillPlan plan);

    const QString &boardPath() const { return m_boardPath; }
    const BoardDrill &board() const { return m_board; }
    DrillMapView *view() const { return m_view; }
    QTreeWidget *legend() const { return m_legend; }
    // One row per kind of warning, with its count and a tick that shows the
    // kind on the map; below each, its findings.
    QTreeWidget *warnings() const { return m_warnings; }
    QCheckBox *pathBox() const { return m_pathBox; }
    QLabel *holeInfo() const { return m_holeInfo; }
    QLabel *travel() const { return m_travel; }
    QSpinBox *pngResolution() const { return m_pngResolution; }
    QPushButton *exportSvgButton() const { return m_exportSvg; }
    QPushButton *exportPngButton() const { return m_exportPng; }
    // The progress of a PNG export while one runs, else nullptr.
    QProgressDialog *exportProgress() const { return m_progress; }

    // The text shown for a hole: place, diameter, pad or via, the pad's name.
    QString describeHole(int hole) const;
    // What the line under the map says when nothing is under the mouse.
    static QString hint();

signals:
    // A PNG export has ended: written, failed or cancelled.
    void pngExportEnded();

private:
    void fillLegend();
    void fillWarnings();
    void legendChanged(QTreeWidgetItem *item);
    void warningChanged(QTreeWidgetItem *item);
    void warningClicked(QTreeWidgetItem *item);
    void showPath(bool shown);
    void showTravel();
    void showHovered();
    void exportSvg();
    void exportPng();
    void pngDrawn();
    QString suggestedPath(const QString &extension) const;
    void exportFailed(const std::string &message);

    struct PngJob;

    BoardDrill m_board;
    DrillPlan m_plan;
    std::optional<DrillPlan> m_shortest;
    QString m_boardPath;
    ShortestPlanner m_planShortest;
    MessageBoxes &m_messageBoxes;
    FileSaveDialog &m_saveDialog;

    DrillMapView *m_view = nullptr;
    QTreeWidget *m_legend = nullptr;
    QTreeWidget *m_warnings = nullptr;
    QCheckBox *m_pathBox = nullptr;
    QLabel *m_holeInfo = nullptr;
    QLabel *m_travel = nullptr;
    QSpinBox *m_pngResolution = nullptr;
    QPushButton *m_exportSvg = nullptr;
    QPushButton *m_exportPng = nullptr;

    std::shared_ptr<PngJob> m_pngJob;
    QThread *m_pngThread = nullptr;
    QProgressDialog *m_progress = nullptr;
};

} // namespace vesk
