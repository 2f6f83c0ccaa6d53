#pragma once

#include "settings/fabchoices.h"

#include <QMenu>

#include <functional>
#include <optional>
#include <string>

class QAction;

namespace vesk {

class FileTable;
class MessageBoxes;

// Asks for the mask expansion in mil, starting from current; none when the
// user cancels.
using MaskExpansionAsker = std::function<std::optional<double>(QWidget *parent, double current)>;

// The "Fab" menu beside "Drill": the fab outputs "create nc drill file"
// adds, the mask's expansion and open vias, the board window, and the fab
// packages of every board in the list. Each choice is saved in the settings
// directory the moment it changes, and read back when the window opens.
class FabMenu : public QMenu {
    Q_OBJECT

public:
    FabMenu(FileTable &files, MessageBoxes &messageBoxes, std::string settingsDir,
            QWidget *parent = nullptr);

    FabChoices choices() const;
    // Replaces the dialog that asks for the mask expansion (tests).
    void setMaskExpansionAsker(MaskExpansionAsker asker) { m_askExpansion = std::move(asker); }

    QAction *AlsoWriteGerber() const { return m_gerber; }
    QAction *AlsoWriteFabPackage() const { return m_package; }
    QAction *MaskExpansion() const { return m_maskExpansion; }
    QAction *OpenVias() const { return m_openVias; }
    // Connected by the window: the selected board's window (Ctrl+B), and
    // the packages of every board in the list.
    QAction *ShowBoard() const { return m_showBoard; }
    QAction *FabPackagesOfEveryBoard() const { return m_everyBoard; }

signals:
    // The mask expansion or the open vias changed: what a board window draws.
    void maskChanged();

private:
    void save();
    void askMaskExpansion();
    void showExpansion();

    FileTable &m_files;
    MessageBoxes &m_messageBoxes;
    std::string m_settingsDir;
    double m_expansion = FabChoices{}.maskExpansionMil;
    MaskExpansionAsker m_askExpansion;
    QAction *m_gerber = nullptr;
    QAction *m_package = nullptr;
    QAction *m_maskExpansion = nullptr;
    QAction *m_openVias = nullptr;
    QAction *m_showBoard = nullptr;
    QAction *m_everyBoard = nullptr;
};

} // namespace vesk
