#include "ui/boardwindows.h"

#include "board/boardmodel.h"
#include "platform/messageboxes.h"
#include "ui/plaintext.h"

#include <QEvent>

namespace vesk {

Result<std::shared_ptr<const BoardScene>> LoadBoardScene(const std::string &boardPath,
                                                         const BoardSceneOptions &options) {
    Result<BoardModel> model = readBoardModel(boardPath);
    if (!model)
        return model.error();
    return BoardScene::make(std::make_shared<const BoardModel>(std::move(model).value()), options);
}

std::vector<BoardCheck> ModelChecks(const BoardScene &scene) {
    std::vector<BoardCheck> checks;
    if (!scene.model)
        return checks;
    for (const BoardFinding &finding : scene.model->findings())
        checks.push_back({QObject::tr("Records not taken whole"),
                          QString::fromStdString(finding.message(scene.model->boardPath())),
                          std::nullopt});
    return checks;
}

BoardWindows::BoardWindows(BoardSceneLoader load, BoardChecker check, MessageBoxes &messageBoxes,
                           FileSaveDialog &saveDialog, QString errorTitle, QWidget *owner)
    : QObject(owner), m_load(std::move(load)), m_check(std::move(check)),
      m_messageBoxes(messageBoxes), m_saveDialog(saveDialog), m_errorTitle(std::move(errorTitle)),
      m_owner(owner) {}

BoardWindow *BoardWindows::window(const QString &boardPath) const {
    const auto found = m_windows.find(boardPath);
    return found == m_windows.end() ? nullptr : found->second.window.data();
}

bool BoardWindows::reload(const QString &boardPath, Open &open) {
    // Stamped before the reading, so a change during it is seen next time.
    open.stamp = stampOf(boardPath);
    Result<std::shared_ptr<const BoardScene>> loaded = m_load(boardPath.toStdString(), options());
    if (!loaded) {
        if (open.window)
            open.window->close();
        m_messageBoxes.showMessage(m_owner, printable(loaded.error().message), m_errorTitle,
                                   MessageIcon::Critical);
        return false;
    }
    open.window->setScene(loaded.value());
    if (m_check)
        open.window->setChecks(m_check(*loaded.value()));
    return true;
}

BoardWindow *BoardWindows::show(const QString &boardPath) {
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
    Result<std::shared_ptr<const BoardScene>> loaded = m_load(boardPath.toStdString(), options());
    if (!loaded) {
        m_messageBoxes.showMessage(m_owner, printable(loaded.error().message), m_errorTitle,
                                   MessageIcon::Critical);
        return nullptr;
    }
    // Owned by the main window so that it goes with it, yet a window of its own.
    auto *board = new BoardWindow(loaded.value(), boardPath, m_messageBoxes, m_saveDialog, m_owner);
    board->setAttribute(Qt::WA_DeleteOnClose);
    board->installEventFilter(this);
    if (m_check)
        board->setChecks(m_check(*loaded.value()));
    m_windows[boardPath] = Open{board, stamp};
    board->show();
    board->raise();
    board->activateWindow();
    return board;
}

void BoardWindows::boardConverted(const QString &boardPath) {
    const auto found = m_windows.find(boardPath);
    if (found != m_windows.end() && found->second.window)
        reload(boardPath, found->second);
}

void BoardWindows::optionsChanged() {
    for (auto &[path, open] : m_windows)
        if (open.window)
            reload(path, open);
}

bool BoardWindows::eventFilter(QObject *watched, QEvent *event) {
    // Coming back to a board after editing it shows the board as it is.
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
