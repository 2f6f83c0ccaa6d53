#pragma once

#include "ui/boardscene.h"

#include <QPointF>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk {

class BoardView;
class FileSaveDialog;
class MessageBoxes;
struct BoardHit;
struct BoardNets;

// One thing the checks of a board found, listed beside the map: an open or a
// short of the netlist check, a warning about the outline, or a record the
// model could not take. A check with a place is centred and marked on a
// click.
struct BoardCheck {
    QString kind; // the heading it is listed under
    QString text;
    std::optional<QPointF> at; // mil
};

// What the checks of a board found, and the nets of its copper (none when
// they could not be made).
struct BoardFindings {
    std::vector<BoardCheck> checks;
    std::shared_ptr<const BoardNets> nets;
};

// The checks of a board, made off the window's thread; stop, once true,
// asks them to end soon, since what they would find is no longer wanted.
using BoardChecker =
    std::function<BoardFindings(const BoardScene &scene, const std::atomic<bool> *stop)>;

// The board window, "Board - NAME": the board drawn layer by layer from its
// model, a list of the layers with their colours and a tick each, the top or
// the mirrored bottom view, what is under the cursor, the checks, and the
// exports. Home, + and - work wherever the focus is; Escape closes it.
class BoardWindow : public QWidget {
    Q_OBJECT

public:
    BoardWindow(std::shared_ptr<const BoardScene> scene, QString boardPath,
                MessageBoxes &messageBoxes, FileSaveDialog &saveDialog, QWidget *parent = nullptr);
    ~BoardWindow() override;

    // The board read again: drawn afresh, a zoomed view kept where it is.
    void setScene(std::shared_ptr<const BoardScene> scene);
    // What the checks found, listed beside the map.
    void setChecks(std::vector<BoardCheck> checks);
    // The nets hovering names; none until they are given.
    void setNets(std::shared_ptr<const BoardNets> nets);
    const std::shared_ptr<const BoardNets> &nets() const { return m_nets; }
    // Runs checker on the board shown off the window's thread, then lists
    // what it found and names the nets; "Checking" until then. A board
    // shown anew, a check begun again or the window closed before it ends
    // stops it and drops what it finds.
    void check(BoardChecker checker);

    const QString &boardPath() const { return m_boardPath; }
    BoardView *view() const { return m_view; }
    QTreeWidget *layers() const { return m_layers; }
    QTreeWidget *checks() const { return m_checks; }
    QRadioButton *topButton() const { return m_top; }
    QRadioButton *bottomButton() const { return m_bottom; }
    QLabel *info() const { return m_info; }
    QSpinBox *pngResolution() const { return m_pngResolution; }
    QPushButton *exportSvgButton() const { return m_exportSvg; }
    QPushButton *exportPngButton() const { return m_exportPng; }
    QProgressDialog *exportProgress() const { return m_progress; }

    // What the line under the map says of an object under the cursor.
    QString describe(const BoardHit &hit) const;
    static QString hint();

    // The board as shown with its legend at pixelsPerMil, as Export PNG
    // draws it.
    static QImage renderWithLegend(const BoardScene &scene, const struct BoardShown &shown,
                                   const QString &title, double pixelsPerMil,
                                   const std::atomic<bool> *cancel = nullptr);

signals:
    void pngExportEnded();
    // What check() found is shown.
    void checked();

private:
    void fillLayers();
    void layerChanged(QTreeWidgetItem *item);
    void checkClicked(QTreeWidgetItem *item);
    void showHovered();
    void exportSvg();
    void exportPng();
    void pngDrawn();
    QString suggestedPath(const QString &extension) const;
    QString boardName() const;

    struct PngJob;
    struct CheckJob;
    void checkEnded(const std::shared_ptr<CheckJob> &job, BoardFindings findings);

    std::shared_ptr<const BoardScene> m_scene;
    QString m_boardPath;
    MessageBoxes &m_messageBoxes;
    FileSaveDialog &m_saveDialog;
    std::vector<BoardCheck> m_checkList;
    std::shared_ptr<const BoardNets> m_nets;
    std::shared_ptr<CheckJob> m_checkJob;

    BoardView *m_view = nullptr;
    QTreeWidget *m_layers = nullptr;
    QTreeWidget *m_checks = nullptr;
    QRadioButton *m_top = nullptr;
    QRadioButton *m_bottom = nullptr;
    QLabel *m_info = nullptr;
    QSpinBox *m_pngResolution = nullptr;
    QPushButton *m_exportSvg = nullptr;
    QPushButton *m_exportPng = nullptr;
    std::shared_ptr<PngJob> m_pngJob;
    QThread *m_pngThread = nullptr;
    QProgressDialog *m_progress = nullptr;
};

} // namespace vesk
