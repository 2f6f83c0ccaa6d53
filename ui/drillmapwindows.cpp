#include "ui/drillmapwindows.h"

#include "base/printabletext.h"
#include "conversion/boardholes.h"
#include "conversion/drillplan.h"
#include "platform/messageboxes.h"

#include <QWidget>

namespace vesk {

Result<DrillMapSource> LoadDrillMap(const std::string &boardPath) {
    Result<BoardDrill> board = ReadBoardDrill(boardPath);
    if (!board)
        return board.error();
    DrillPlan plan = PlanDrilling(board.value(), DrillOrder::Sorted);
    return DrillMapSource{std::move(board).value(), std::move(plan)};
}

DrillPlan PlanShortestDrilling(const BoardDrill &board) {
    return PlanDrilling(board, DrillOrder::Shortest);
}

DrillMapWindows::DrillMapWindows(DrillMapLoader load, ShortestPlanner planShortest,
                                 MessageBoxes &messageBoxes, FileSaveDialog &saveDialog,
                                 QString errorTitle, QWidget *owner)
    : QObject(owner), m_load(std::move(load)), m_planShortest(std::move(planShortest)),
      m_messageBoxes(messageBoxes), m_saveDialog(saveDialog), m_errorTitle(std::move(errorTitle)),
      m_owner(owner) {}

DrillMapWindow *DrillMapWindows::window(const QString &boardPath) const {
    const auto found = m_windows.find(boardPath);
    return found == m_windows.end() ? nullptr : found->second.data();
}

DrillMapWindow *DrillMapWindows::show(const QString &boardPath) {
    if (DrillMapWindow *open = window(boardPath); open != nullptr) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    Result<DrillMapSource> loaded = m_load(boardPath.toStdString());
    if (!loaded) {
        // A board's name can hold control characters; shown as escapes.
        m_messageBoxes.showMessage(m_owner,
                                   QString::fromStdString(printableText(loaded.error().message)),
                                   m_errorTitle, MessageIcon::Critical);
        return nullptr;
    }
    DrillMapSource &source = loaded.value();
    // Owned by the main window so that it goes with it, yet a window of its own.
    auto *map = new DrillMapWindow(std::move(source.board), std::move(source.plan), boardPath,
                                   m_planShortest, m_messageBoxes, m_saveDialog, m_owner);
    map->setAttribute(Qt::WA_DeleteOnClose);
    m_windows[boardPath] = map;
    map->show();
    map->raise();
    map->activateWindow();
    return map;
}

} // namespace vesk
