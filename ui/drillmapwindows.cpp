#include "ui/drillmapwindows.h"

#include "board/boarddrill.h"
#include "board/boardmodel.h"
#include "fab/drillplan.h"
#include "platform/messageboxes.h"
#include "ui/plaintext.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QWidget>

namespace vesk {

Result<DrillMapSource> LoadDrillMap(const std::string &boardPath) {
    // The holes from the board model, as the conversion's added outputs
    // take them: a large board is read in parts at once.
    Result<BoardModel> model = readBoardModel(boardPath);
    if (!model)
        return model.error();
    BoardDrill board = deriveBoardDrill(model.value());
    DrillPlan plan = planDrilling(board, DrillOrder::Sorted);
    return DrillMapSource{std::move(board), std::move(plan)};
}

DrillPlan PlanShortestDrilling(const BoardDrill &board) {
    return planDrilling(board, DrillOrder::Shortest);
}

BoardStamp stampOf(const QString &boardPath) {
    const QFileInfo info(boardPath);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified(), info.metadataChangeTime()};
}

DrillMapWindows::DrillMapWindows(DrillMapLoader load, ShortestPlanner planShortest,
                                 MessageBoxes &messageBoxes, FileSaveDialog &saveDialog,
                                 QString errorTitle, QWidget *owner)
    : QObject(owner), m_load(std::move(load)), m_planShortest(std::move(planShortest)),
      m_messageBoxes(messageBoxes), m_saveDialog(saveDialog), m_errorTitle(std::move(errorTitle)),
      m_owner(owner) {}

DrillMapWindow *DrillMapWindows::window(const QString &boardPath) const {
    const auto found = m_windows.find(boardPath);
    return found == m_windows.end() ? nullptr : found->second.window.data();
}

void DrillMapWindows::showError(const Error &error) {
    // A board's name can hold control characters; shown as escapes.
    m_messageBoxes.showMessage(m_owner, printable(error.message), m_errorTitle,
                               MessageIcon::Critical);
}

bool DrillMapWindows::reload(const QString &boardPath, Open &open) {
    // Stamped before the reading, so a change during it is seen next time.
    open.stamp = stampOf(boardPath);
    Result<DrillMapSource> loaded = m_load(boardPath.toStdString());
    if (!loaded) {
        // What the window shows is no longer the board: it goes.
        if (open.window)
            open.window->close();
        showError(loaded.error());
        return false;
    }
    open.window->setSource(std::move(loaded.value().board), std::move(loaded.value().plan));
    return true;
}

DrillMapWindow *DrillMapWindows::show(const QString &boardPath) {
    if (const auto found = m_windows.find(boardPath);
        found != m_windows.end() && found->second.window) {
        Open &open = found->second;
        if (open.stamp != stampOf(boardPath) && !reload(boardPath, open))
            return nullptr;
        open.window->showNormal();
        open.window->raise();
        open.window->activateWindow();
        return open.window;
    }
    const BoardStamp stamp = stampOf(boardPath);
    Result<DrillMapSource> loaded = m_load(boardPath.toStdString());
    if (!loaded) {
        showError(loaded.error());
        return nullptr;
    }
    DrillMapSource &source = loaded.value();
    // Owned by the main window so that it goes with it, yet a window of its own.
    auto *map = new DrillMapWindow(std::move(source.board), std::move(source.plan), boardPath,
                                   m_planShortest, m_messageBoxes, m_saveDialog, m_owner);
    map->setAttribute(Qt::WA_DeleteOnClose);
    map->installEventFilter(this);
    m_windows[boardPath] = Open{map, stamp};
    if (m_pathShownAtOpen && m_pathShownAtOpen())
        map->pathBox()->setChecked(true);
    map->show();
    map->raise();
    map->activateWindow();
    return map;
}

void DrillMapWindows::boardConverted(const QString &boardPath) {
    const auto found = m_windows.find(boardPath);
    if (found != m_windows.end() && found->second.window)
        reload(boardPath, found->second);
}

bool DrillMapWindows::eventFilter(QObject *watched, QEvent *event) {
    // Coming back to a map after editing its board shows the board as it is.
    if (event->type() == QEvent::WindowActivate) {
        for (auto &[path, open] : m_windows) {
            if (open.window == watched) {
                if (open.stamp != stampOf(path))
                    reload(path, open);
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vesk
