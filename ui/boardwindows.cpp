/*
 * Keeps one window per board path, each filled with a scene that the loader reads from the board's
 * file and, where a checker was given, checked off the window's thread. An open window is
 * refreshed through reload, which reads the board, replaces the scene and starts the check again.
 * A stamp of the file, kept beside each window, decides on showing a board again and on coming
 * back to it whether that is needed; a conversion or a change of options reloads without asking.
 * ModelChecks turns what the copper, netlist, outline and model report into the rows and nets a
 * window shows.
 */
#include "ui/boardwindows.h"

#include "board/boarddrill.h"
#include "board/boardmodel.h"
#include "fab/copperconnect.h"
#include "fab/netlist.h"
#include "fab/outlinecheck.h"
#include "fab/outlineloops.h"
#include "platform/messageboxes.h"
#include "ui/boardnets.h"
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

// A scene without a model gives no rows and null nets. Only the connecting of the copper is handed
// stop; once that is whole, the later steps run to their end.
BoardFindings ModelChecks(const BoardScene &scene, const std::atomic<bool> *stop) {
    BoardFindings findings;
    if (!scene.model)
        return findings;
    std::vector<BoardCheck> &checks = findings.checks;
    const BoardModel &model = *scene.model;
    // The netlist's check against the copper, as the fab package makes it.
    const CopperConnection copper = connectCopper(model, {.threads = 0, .stop = stop});
    // Copper joined only in part would list opens that are not there, so one row says so and nets
    // stays null.
    if (copper.stopped) {
        checks.push_back({QObject::tr("Not checked"),
                          QObject::tr("the check of the nets and the outline was stopped"),
                          std::nullopt});
        return findings;
    }
    const Netlist nets = buildNetlist(model, copper);
    // Made from the same copper and netlist as the rows below, so the names under the cursor agree
    // with the opens and shorts listed.
    findings.nets = std::make_shared<const BoardNets>(boardNets(model, copper, nets));
    for (const NetOpen &open : nets.opens) {
        QString pins;
        for (const std::string &pin : open.pins)
            pins += (pins.isEmpty() ? "" : ", ") + printable(pin);
        // Only the first place is marked: places at 100,200 and 900,200 put the mark at 100,200.
        // An open with no places still gets its row, without a mark.
        const std::optional<QPointF> at =
            open.places.empty()
                ? std::nullopt
                : std::optional<QPointF>(QPointF(open.places[0].x, open.places[0].y));
        checks.push_back(
            {QObject::tr("Opens"),
             QObject::tr("net %1: the copper leaves %2 apart").arg(printable(open.net), pins), at});
    }
    for (const NetShort &joined : nets.shorts)
        checks.push_back({QObject::tr("Shorts"),
                          QObject::tr("the copper joins nets %1 and %2")
                              .arg(printable(joined.first), printable(joined.second)),
                          QPointF(joined.at.x, joined.at.y)});
    const OutlineCheck outline =
        checkOutline(findOutlineLoops(model), model, deriveBoardDrill(model));
    // Added even when there are no warnings, so the outline has a row whenever the copper was
    // connected.
    checks.push_back({QObject::tr("Outline"), printable(outline.source), std::nullopt});
    for (const std::string &warning : outline.warnings)
        checks.push_back({QObject::tr("Outline"), printable(warning), std::nullopt});
    for (const BoardFinding &finding : model.findings())
        checks.push_back({QObject::tr("Records not taken whole"),
                          printable(finding.message(model.boardPath())), std::nullopt});
    return findings;
}

BoardWindows::BoardWindows(BoardSceneLoader load, BoardChecker check, MessageBoxes &messageBoxes,
                           FileSaveDialog &saveDialog, QString errorTitle, QWidget *owner)
    : QObject(owner), m_load(std::move(load)), m_check(std::move(check)),
      m_messageBoxes(messageBoxes), m_saveDialog(saveDialog), m_errorTitle(std::move(errorTitle)),
      m_owner(owner) {}

// A closed window leaves its entry in the map with a null pointer, so a board closed and a board
// not yet shown both give nullptr.
BoardWindow *BoardWindows::window(const QString &boardPath) const {
    const auto found = m_windows.find(boardPath);
    return found == m_windows.end() ? nullptr : found->second.window.data();
}

// The caller makes sure that open.window is not null, since a good load uses it untested. After a
// failed load the window is closed, so the message is shown over the owner instead.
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
    // Follows setScene, because showing a board anew drops a check already running.
    if (m_check)
        open.window->check(m_check);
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
    // Deletion on closing clears the pointer held in m_windows, which is how a later call knows to
    // make a new window.
    board->setAttribute(Qt::WA_DeleteOnClose);
    board->installEventFilter(this);
    if (m_check)
        board->check(m_check);
    // Replaces the entry a closed window may have left. The stamp is from before the load, so a
    // write during it counts as a change later.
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

// Stamps are not compared here: the scene depends on the options even when the file is the same.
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
    // The event is only observed, so the window still handles its own activation.
    return QObject::eventFilter(watched, event);
}

} // namespace vesk
