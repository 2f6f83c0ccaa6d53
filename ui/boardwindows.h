#pragma once

#include "base/result.h"
#include "ui/boardscene.h"
#include "ui/boardwindow.h"
#include "ui/drillmapwindows.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class FileSaveDialog;
class MessageBoxes;

// What a board window is made from.
using BoardSceneLoader = std::function<Result<std::shared_ptr<const BoardScene>>(
    const std::string &boardPath, const BoardSceneOptions &options)>;
// Reads the board's model and makes its scene.
Result<std::shared_ptr<const BoardScene>> LoadBoardScene(const std::string &boardPath,
                                                         const BoardSceneOptions &options);

// The checks listed beside the map, and the nets hovering names: made off
// the window's thread, so they may take long. ModelChecks gives the
// netlist's opens and shorts, each with its place, the outline's warnings
// and what the model could not take (by line); and the nets, from one
// connecting of the copper. Stopped, it finds only that it was not checked.
BoardFindings ModelChecks(const BoardScene &scene, const std::atomic<bool> *stop = nullptr);

// The open board windows, one per board: showing a board again raises its
// window, drawn afresh when the board's file changed since it was read.
class BoardWindows : public QObject {
    Q_OBJECT

public:
    BoardWindows(BoardSceneLoader load, BoardChecker check, MessageBoxes &messageBoxes,
                 FileSaveDialog &saveDialog, QString errorTitle, QWidget *owner);

    // Shows boardPath's window; a board that cannot be read shows its error
    // instead and gives nullptr (and an open window of it is closed).
    BoardWindow *show(const QString &boardPath);
    BoardWindow *window(const QString &boardPath) const;
    // A conversion has just read boardPath: its open window is drawn afresh.
    void boardConverted(const QString &boardPath);
    // The mask expansion and the open vias come from the Fab menu; a change
    // redraws every open window.
    void setOptions(std::function<BoardSceneOptions()> options) { m_options = std::move(options); }
    void optionsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Open {
        QPointer<BoardWindow> window;
        BoardStamp stamp;
    };
    bool reload(const QString &boardPath, Open &open);
    BoardSceneOptions options() const { return m_options ? m_options() : BoardSceneOptions{}; }

    BoardSceneLoader m_load;
    BoardChecker m_check;
    MessageBoxes &m_messageBoxes;
    FileSaveDialog &m_saveDialog;
    QString m_errorTitle;
    QWidget *m_owner;
    std::function<BoardSceneOptions()> m_options;
    std::map<QString, Open> m_windows;
};

} // namespace vesk
