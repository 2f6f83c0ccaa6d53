#pragma once

#include "base/result.h"
#include "conversion/addedoutputs.h"
#include "drillfiles/drillconversion.h"
#include "platform/desktop.h"
#include "settings/settings.h"
#include "ui/browserform.h"

#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

class BoardWindows;
class DirList;
class DrillMenu;
class FabBatch;
class FabMenu;
class DrillMapWindows;
class DriveList;
class FileList;
class FileTable;
class OuterFrame;

// The main window, "Vesk File Handler": the file browser at the left, the
// command buttons at the right, the two command lines and the PCB directory
// below.
class Veskform : public QMainWindow {
    Q_OBJECT

public:
    // files is the program's one file table; desktop its platform services,
    // shared with the path settings window. settingsDir holds the three
    // settings files; startPath is where the browsing lists start (the
    // program's current directory).
    Veskform(FileTable &files, const Desktop &desktop, std::string settingsDir,
             const QString &startPath, QWidget *parent = nullptr);
    ~Veskform() override;

    // The start-up, run once before the window is first shown: font size,
    // window size and place, the proportional layout, then the remembered
    // paths and the file browser pointed at the PCB directory.
    void load();

    QString EditorPath() const { return QString::fromStdString(m_paths.EditorPath); }
    QString PrinterPath() const { return QString::fromStdString(m_paths.PrinterPath); }
    QString PcbDirPath() const { return QString::fromStdString(m_paths.PcbDirPath); }

    // The board file and its three derived files of the last conversion;
    // empty before the first.
    QString PcbPath() const { return QString::fromStdString(m_drillPaths.PcbPath); }
    QString TxtPath() const { return QString::fromStdString(m_drillPaths.TxtPath); }
    QString SrtPath() const { return QString::fromStdString(m_drillPaths.SrtPath); }
    QString FinPath() const { return QString::fromStdString(m_drillPaths.FinPath); }

    // The path settings window while there is one; it may be closed (hidden).
    BrowserForm *browserForm() const { return m_browserForm.get(); }

    QPushButton *Command1() const { return m_Command1; }
    QPushButton *Command2() const { return m_Command2; }
    QPushButton *CreateNCDrillFile() const { return m_CreateNCDrillFile; }
    QPushButton *refresh_file_list() const { return m_refresh_file_list; }
    QPushButton *Command3() const { return m_Command3; }
    QPushButton *Command4() const { return m_Command4; }
    QLineEdit *Text1() const { return m_Text1; }
    QLineEdit *Text2() const { return m_Text2; }
    QLineEdit *Text3() const { return m_Text3; }
    QLabel *Label1() const { return m_Label1; }
    QLabel *Label2() const { return m_Label2; }
    QLabel *Label3() const { return m_Label3; }
    QLabel *Label4() const { return m_Label4; }
    QLabel *Label5() const { return m_Label5; }
    DriveList *Drive1() const { return m_Drive1; }
    DirList *Dir1() const { return m_Dir1; }
    FileList *File1() const { return m_File1; }
    QAction *ConfigurePaths() const { return m_ConfigurePaths; }
    DrillMenu *drillMenu() const { return m_drillMenu; }
    DrillMapWindows *drillMaps() const { return m_drillMaps; }
    FabMenu *fabMenu() const { return m_fabMenu; }
    BoardWindows *boardWindows() const { return m_boardWindows; }
    // The fab packages of every board in the list while they are made.
    FabBatch *fabBatch() const { return m_fabBatch; }

private:
    void createControls(const QString &startPath);
    void placeAsDesigned();
    void setTabOrderAsDesigned();
    void buildMenuBar();
    void connectEvents();
    void applyLayout(int fontStep);
    Status loadPaths();

    // The file browser's events.
    void Drive1_Change();
    void Dir1_Change();
    void File1_PathChange();
    void File1_PatternChange();
    void File1_Click();

    // The commands.
    void Command1_Click();
    void Command2_Click();
    void File1_DblClick();
    void Command4_Click();
    void refresh_file_list_Click();
    void Command3_Click();
    void ConfigurePaths_Click();
    void CreateNCDrillFile_Click();

    // What a command line box was last given by File1_Click.
    struct ComposedLine {
        QString setting;
        QString board;
        QString text;
    };

    // Launches what box holds; a launch that fails or is refused shows message.
    void launch(const QLineEdit &box, const ComposedLine &composed, const QString &message);
    // The message that ends a conversion that put its files in place.
    void showConversionDone(const ConversionWithOutputs &done);
    // The selected board's drill map window; a name that is no board's, or a
    // board that cannot be read, shows its error as the conversion does.
    void showDrillMap();
    // The selected board's window, as showDrillMap does.
    void showBoard();
    // Converts every board of the list with the chosen outputs.
    void fabPackagesOfEveryBoard();
    // The selected board's path; its error shown when no board is selected.
    std::optional<QString> selectedBoard();
    // Enables the drill map's and the board's items exactly while a board
    // is selected.
    void offerDrillMap();
    void showError(const Error &error, const QString &title);

    FileTable &m_files;
    Desktop m_desktop;
    std::string m_settingsDir;
    StoredPaths m_paths;
    DrillPaths m_drillPaths;
    ComposedLine m_editorLine;
    ComposedLine m_printerLine;
    std::unique_ptr<BrowserForm> m_browserForm;
    OuterFrame *m_outerFrame = nullptr;

    QPushButton *m_Command1 = nullptr;
    QPushButton *m_Command2 = nullptr;
    QPushButton *m_CreateNCDrillFile = nullptr;
    QPushButton *m_refresh_file_list = nullptr;
    QPushButton *m_Command3 = nullptr;
    QPushButton *m_Command4 = nullptr;
    QLineEdit *m_Text1 = nullptr;
    QLineEdit *m_Text2 = nullptr;
    QLineEdit *m_Text3 = nullptr;
    QLabel *m_Label1 = nullptr;
    QLabel *m_Label2 = nullptr;
    QLabel *m_Label3 = nullptr;
    QLabel *m_Label4 = nullptr;
    QLabel *m_Label5 = nullptr;
    DriveList *m_Drive1 = nullptr;
    DirList *m_Dir1 = nullptr;
    FileList *m_File1 = nullptr;
    QAction *m_ConfigurePaths = nullptr;
    DrillMenu *m_drillMenu = nullptr;
    DrillMapWindows *m_drillMaps = nullptr;
    FabMenu *m_fabMenu = nullptr;
    BoardWindows *m_boardWindows = nullptr;
    FabBatch *m_fabBatch = nullptr;
};

} // namespace vesk
