#include "ui/veskform.h"

#include "base/printabletext.h"
#include "platform/filedeleter.h"
#include "platform/launcher.h"
#include "platform/messageboxes.h"
#include "platform/programend.h"
#include "platform/screen.h"
#include "ui/boardwindows.h"
#include "ui/commandbutton.h"
#include "ui/commands.h"
#include "ui/dirlist.h"
#include "ui/drillmapwindows.h"
#include "ui/drillmenu.h"
#include "ui/drivelist.h"
#include "ui/fabbatch.h"
#include "ui/fabmenu.h"
#include "ui/fabwiring.h"
#include "ui/filelist.h"
#include "ui/layout.h"
#include "ui/outerframe.h"
#include "ui/twips.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include <array>
#include <optional>
#include <utility>

namespace vesk {

namespace {

constexpr auto BoardPattern = "*.pcb";

struct DesignedFont {
    const char *face;
    float points;
};

constexpr DesignedFont SansSerif{"MS Sans Serif", 9.75F};
constexpr DesignedFont Verdana{"Verdana", 9.75F};

// Each control's designed place and size in twips, in tab order; controls
// without a font of their own use the window's.
struct DesignedPlace {
    const char *control;
    float left;
    float top;
    float width;
    float height;
    std::optional<DesignedFont> font;
};

constexpr std::array<DesignedPlace, 17> DesignedPlaces = {{
    {"Drive1", 120, 0, 2055, 336, SansSerif},
    {"Dir1", 120, 480, 2055, 2712, SansSerif},
    {"File1", 2760, 0, 2055, 2970, SansSerif},
    {"Command1", 5160, 0, 1575, 615, std::nullopt},
    {"Command2", 5160, 720, 1575, 615, std::nullopt},
    {"refresh_file_list", 5160, 2160, 1575, 615, std::nullopt},
    {"Command3", 5160, 3840, 1575, 615, std::nullopt},
    {"Command4", 3000, 5040, 1815, 375, std::nullopt},
    {"Text1", 120, 3600, 4695, 375, Verdana},
    {"Text2", 120, 4320, 4695, 375, SansSerif},
    {"Label1", 120, 3360, 975, 240, SansSerif},
    {"Label2", 120, 4080, 1020, 240, SansSerif},
    {"CreateNCDrillFile", 5160, 1440, 1575, 615, std::nullopt},
    {"Text3", 120, 5040, 2055, 375, SansSerif},
    {"Label3", 120, 4800, 1260, 240, SansSerif},
    {"Label4", 5160, 4800, 1545, 600, Verdana},
    {"Label5", 240, 5640, 1815, 375, std::nullopt},
}};

constexpr float DesignedClientWidth = 7305;
constexpr float DesignedClientHeight = 6105;

const QString NoPathsMessage = QStringLiteral("Please use Set Paths menu then reselect your file");
const QString NoPathsTitle = QStringLiteral("No Paths Defined");
const QString DeleteQuestion = QStringLiteral("Delete this file ?");
const QString DeleteTitle = QStringLiteral("PCB File Delete");
const QString WashTitle = QStringLiteral("Wash File List");
const QString ConversionTitle = QStringLiteral("Create NC Drill File");
const QString CompletionTitle = QStringLiteral("VeskProject");

} // namespace

Veskform::Veskform(FileTable &files, const Desktop &desktop, std::string settingsDir,
                   const QString &startPath, QWidget *parent)
    : QMainWindow(parent), m_files(files), m_desktop(desktop),
      m_settingsDir(std::move(settingsDir)) {
    setObjectName("Veskform");
    setWindowTitle("Vesk File Handler");
    buildMenuBar();
    createControls(startPath);
    placeAsDesigned();
    setTabOrderAsDesigned();
    m_File1->setPattern(BoardPattern);
    connectEvents();
    m_Drive1->setFocus();
}

Veskform::~Veskform() {
    // The children go after this body, the menus before the file list,
    // whose emptying would otherwise reach the menu gone.
    disconnect(m_File1->model(), nullptr, this, nullptr);
    disconnect(m_File1, nullptr, this, nullptr);
}

// The window's menu bar: "Set &Paths", an item with no sub-items, and the
// Drill menu of the added outputs.
void Veskform::buildMenuBar() {
    m_ConfigurePaths = menuBar()->addAction("Set &Paths");
    m_ConfigurePaths->setObjectName("ConfigurePaths");
    connect(m_ConfigurePaths, &QAction::triggered, this, &Veskform::ConfigurePaths_Click);
    m_drillMenu = new DrillMenu(m_files, m_desktop.messageBoxes, m_settingsDir, this);
    menuBar()->addMenu(m_drillMenu);
    m_drillMaps = new DrillMapWindows(LoadDrillMap, PlanShortestDrilling, m_desktop.messageBoxes,
                                      m_desktop.saveDialog, ConversionTitle, this);
    m_drillMaps->setPathShownAtOpen([this] { return m_drillMenu->ShortestPath()->isChecked(); });
    connect(m_drillMenu->ShowDrillMap(), &QAction::triggered, this, &Veskform::showDrillMap);
    m_fabMenu = new FabMenu(m_files, m_desktop.messageBoxes, m_settingsDir, this);
    menuBar()->addMenu(m_fabMenu);
    m_boardWindows = new BoardWindows(LoadBoardScene, ModelChecks, m_desktop.messageBoxes,
                                      m_desktop.saveDialog, ConversionTitle, this);
    m_boardWindows->setOptions([this] {
        const FabChoices fab = m_fabMenu->choices();
        return BoardSceneOptions{fab.maskExpansionMil, fab.openVias};
    });
    connect(m_fabMenu, &FabMenu::maskChanged, m_boardWindows, &BoardWindows::optionsChanged);
    connect(m_fabMenu->ShowBoard(), &QAction::triggered, this, &Veskform::showBoard);
    connect(m_fabMenu->FabPackagesOfEveryBoard(), &QAction::triggered, this,
            &Veskform::fabPackagesOfEveryBoard);
}

void Veskform::connectEvents() {
    connect(m_Drive1, &DriveList::change, this, &Veskform::Drive1_Change);
    connect(m_Dir1, &DirList::change, this, &Veskform::Dir1_Change);
    connect(m_File1, &FileList::pathChange, this, &Veskform::File1_PathChange);
    connect(m_File1, &FileList::patternChange, this, &Veskform::File1_PatternChange);
    connect(m_File1, &FileList::click, this, &Veskform::File1_Click);
    connect(m_File1, &FileList::dblClick, this, &Veskform::File1_DblClick);
    connect(m_Command1, &QPushButton::clicked, this, &Veskform::Command1_Click);
    connect(m_Command2, &QPushButton::clicked, this, &Veskform::Command2_Click);
    connect(m_Command4, &QPushButton::clicked, this, &Veskform::Command4_Click);
    connect(m_refresh_file_list, &QPushButton::clicked, this, &Veskform::refresh_file_list_Click);
    connect(m_Command3, &QPushButton::clicked, this, &Veskform::Command3_Click);
    connect(m_CreateNCDrillFile, &QPushButton::clicked, this, &Veskform::CreateNCDrillFile_Click);
    // The drill map needs a board: its item is offered only while one is
    // selected, whatever emptied or refilled the list.
    connect(m_File1, &QListWidget::itemSelectionChanged, this, &Veskform::offerDrillMap);
    connect(m_File1->model(), &QAbstractItemModel::modelReset, this, &Veskform::offerDrillMap);
    connect(m_File1->model(), &QAbstractItemModel::rowsRemoved, this, &Veskform::offerDrillMap);
    connect(m_File1->model(), &QAbstractItemModel::rowsInserted, this, &Veskform::offerDrillMap);
    offerDrillMap();
}

void Veskform::offerDrillMap() {
    const bool selected = !m_File1->fileName().isEmpty();
    m_drillMenu->ShowDrillMap()->setEnabled(selected);
    m_fabMenu->ShowBoard()->setEnabled(selected);
    m_fabMenu->FabPackagesOfEveryBoard()->setEnabled(m_File1->count() > 0);
}

void Veskform::createControls(const QString &startPath) {
    auto *client = new QWidget(this);
    setCentralWidget(client);

    auto button = [&](QPushButton *&control, const char *name, const QString &caption) {
        control = new CommandButton(caption, client);
        control->setObjectName(name);
    };
    auto textBox = [&](QLineEdit *&control, const char *name, const QString &text) {
        control = new QLineEdit(text, client);
        control->setObjectName(name);
    };
    auto label = [&](QLabel *&control, const char *name, const QString &caption,
                     Qt::Alignment alignment) {
        control = new QLabel(caption, client);
        control->setObjectName(name);
        control->setAlignment(alignment | Qt::AlignTop);
    };

    m_Drive1 = new DriveList(m_desktop.drives, startPath, client);
    m_Drive1->setObjectName("Drive1");
    m_Dir1 = new DirList(m_desktop.drives, startPath, client);
    m_Dir1->setObjectName("Dir1");
    m_File1 = new FileList(startPath, client);
    m_File1->setObjectName("File1");
    button(m_Command1, "Command1", "Edit");
    button(m_Command2, "Command2", "Print");
    button(m_refresh_file_list, "refresh_file_list", "Wash file list");
    button(m_Command3, "Command3", "Exit");
    button(m_Command4, "Command4", "Delete file");
    textBox(m_Text1, "Text1", "Editor Path");
    textBox(m_Text2, "Text2", "Printer Path");
    label(m_Label1, "Label1", "Editor Path", Qt::AlignLeft);
    label(m_Label2, "Label2", "Printer Path", Qt::AlignLeft);
    button(m_CreateNCDrillFile, "CreateNCDrillFile", "create nc drill file");
    textBox(m_Text3, "Text3", "Text3");
    label(m_Label3, "Label3", "PCB Directory", Qt::AlignLeft);
    label(m_Label4, "Label4", "Best viewed at 1024x768", Qt::AlignHCenter);
    m_Label4->setWordWrap(true);
    label(m_Label5, "Label5", "QOLMAR", Qt::AlignHCenter);
    m_Label5->setWordWrap(true);

    // Labels are drawn on the window itself, beneath the other controls.
    for (QLabel *caption : {m_Label1, m_Label2, m_Label3, m_Label4, m_Label5})
        caption->lower();
}

void Veskform::placeAsDesigned() {
    for (const DesignedPlace &place : DesignedPlaces) {
        auto *control = centralWidget()->findChild<QWidget *>(place.control);
        control->setGeometry(
            toPixels(m_desktop.screen, place.left), toPixels(m_desktop.screen, place.top),
            toPixels(m_desktop.screen, place.width), toPixels(m_desktop.screen, place.height));
        if (place.font) {
            QFont font(place.font->face);
            font.setStyleHint(QFont::SansSerif);
            font.setPointSizeF(place.font->points);
            control->setFont(font);
        }
    }
    // The window's size until the start-up replaces it.
    resize(toPixels(m_desktop.screen, DesignedClientWidth),
           toPixels(m_desktop.screen, DesignedClientHeight) + menuBar()->sizeHint().height());
}

void Veskform::setTabOrderAsDesigned() {
    QWidget *previous = nullptr;
    for (const DesignedPlace &place : DesignedPlaces) {
        auto *control = centralWidget()->findChild<QWidget *>(place.control);
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
}

void Veskform::load() {
    // Steps 1 to 5: font size from the screen width, then the window's outer
    // size, centred with the size it really took. Left, Top, Width and
    // Height are the outer frame: until the window is framed that is the
    // window itself, and once the frame is known the window is fitted to it.
    const Screen &screen = m_desktop.screen;
    const TwipsSize screenTwips = screen.sizeTwips();
    const int fontStep = computeFontStep(screenTwips.width);
    const TwipsSize wanted = windowSizeFor(screenTwips);
    const QMargins frame = frameMarginsOf(*this);
    resize(QSize(toPixels(screen, wanted.width), toPixels(screen, wanted.height)).shrunkBy(frame));
    const QRect taken = frameGeometry();
    const TwipsPoint origin = centredOrigin(
        screenTwips, {toTwips(screen, taken.width()), toTwips(screen, taken.height())});
    const QRect outer(toPixels(screen, origin.left), toPixels(screen, origin.top), taken.width(),
                      taken.height());
    m_outerFrame = new OuterFrame(*this, [outer](const QMargins &) { return outer; });
    m_outerFrame->place();

    applyLayout(fontStep);

    if (!loadPaths())
        m_desktop.messageBoxes.showMessage(this, NoPathsMessage, NoPathsTitle,
                                           MessageIcon::Critical);
}

void Veskform::applyLayout(int fontStep) {
    for (const LayoutAssignment &assignment :
         layoutAssignments({toTwips(m_desktop.screen, frameGeometry().width()),
                            toTwips(m_desktop.screen, frameGeometry().height())},
                           fontStep)) {
        auto *control =
            centralWidget()->findChild<QWidget *>(QString::fromLatin1(assignment.control));
        const int pixels = toPixels(m_desktop.screen, assignment.value);
        switch (assignment.property) {
        case LayoutProperty::Width:
            control->resize(pixels, control->height());
            break;
        case LayoutProperty::Height:
            control->resize(control->width(), pixels);
            break;
        case LayoutProperty::Top:
            control->move(control->x(), pixels);
            break;
        case LayoutProperty::Left:
            control->move(pixels, control->y());
            break;
        case LayoutProperty::FontSize: {
            QFont font = control->font();
            font.setPointSizeF(assignment.value);
            control->setFont(font);
            // The path labels size themselves to their captions.
            if (control == m_Label1 || control == m_Label2 || control == m_Label3)
                control->adjustSize();
            break;
        }
        }
    }
}

Status Veskform::loadPaths() {
    if (Status loaded = LoadSettings(m_files, m_settingsDir, m_paths); !loaded)
        return loaded;
    m_Text3->setText(PcbDirPath());
    // A path longer than the box shows its beginning, the drive first.
    m_Text3->setCursorPosition(0);
    if (Status drive = m_Drive1->setDrive(PcbDirPath()); !drive)
        return drive;
    if (Status dir = m_Dir1->setPath(PcbDirPath()); !dir)
        return dir;
    return m_File1->setPath(PcbDirPath());
}

void Veskform::Drive1_Change() {
    // Drive1 takes only drives it can read and Dir1 falls back to a drive's
    // top when its current directory has gone, so this fails only for a
    // drive lost in between. The cascade has no handling of its own: Dir1
    // stays where it was, and an assignment that follows (the start-up's
    // next step) meets the lost drive itself.
    [[maybe_unused]] const Status moved = m_Dir1->setPath(m_Drive1->drive());
}

void Veskform::Dir1_Change() {
    File1_PathChange();
}

void Veskform::File1_PathChange() {
    // File1 follows Dir1, which has just read the directory; should it have
    // gone in between, File1 keeps its list.
    if (m_File1->setPath(m_Dir1->path()))
        m_File1->setPattern(BoardPattern);
}

void Veskform::File1_PatternChange() {
    m_File1->refresh();
}

void Veskform::File1_Click() {
    const QString board = m_File1->path() + QDir::separator() + m_File1->fileName();
    const auto compose = [&board](const QString &setting) {
        return ComposedLine{setting, board, setting + ' ' + board};
    };
    m_editorLine = compose(EditorPath());
    m_Text1->setText(m_editorLine.text);
    m_printerLine = compose(PrinterPath());
    m_Text2->setText(m_printerLine.text);
}

void Veskform::Command1_Click() {
    launch(*m_Text1, m_editorLine, "Editor: " + NoPathsMessage);
}

void Veskform::Command2_Click() {
    launch(*m_Text2, m_printerLine, "Printer: " + NoPathsMessage);
}

void Veskform::File1_DblClick() {
    launch(*m_Text1, m_editorLine, NoPathsMessage);
}

void Veskform::launch(const QLineEdit &box, const ComposedLine &composed, const QString &message) {
    // The line as composed runs from its parts; once edited, it runs as typed.
    LaunchRequest request{box.text(), composed.board, std::nullopt};
    if (!composed.text.isNull() && box.text() == composed.text)
        request.composedFrom = composed.setting;
    if (!m_desktop.launcher.launch(request))
        m_desktop.messageBoxes.showMessage(this, message, NoPathsTitle, MessageIcon::Critical);
}

void Veskform::Command4_Click() {
    // Declining keeps the file and the program: nobody who says No to a
    // deletion means "quit".
    if (!m_desktop.messageBoxes.askYesNo(this, DeleteQuestion, DeleteTitle))
        return;
    const Status deleted = deleteSelectedFile(
        m_desktop.deleter, m_File1->path(), m_File1->fileName(), [this](const QString &question) {
            return m_desktop.messageBoxes.askYesNo(this, question, DeleteTitle);
        });
    m_File1->refresh();
    if (!deleted)
        showError(deleted.error(), DeleteTitle);
}

void Veskform::refresh_file_list_Click() {
    const DeletionReport washed =
        washDirectory(m_desktop.deleter, m_File1->path(), [this](const QString &question) {
            return m_desktop.messageBoxes.askYesNo(this, question, WashTitle);
        });
    m_File1->refresh();
    if (!washed.ok())
        m_desktop.messageBoxes.showMessage(this, failureMessage(washed), WashTitle,
                                           MessageIcon::Critical);
}

void Veskform::Command3_Click() {
    // The program is ending on the user's word; a file that cannot be put in
    // place now has nobody left to be told, so the status is let go.
    static_cast<void>(m_files.CloseAllFiles());
    m_desktop.programEnd.endProgram();
}

void Veskform::ConfigurePaths_Click() {
    // A window of its own, without an owner: the program lives on while
    // either window is open.
    BrowserForm::showSingle(m_browserForm, m_files, m_desktop, m_settingsDir);
}

void Veskform::CreateNCDrillFile_Click() {
    const std::string directory = m_File1->path().toStdString();
    const std::string fileName = m_File1->fileName().toStdString();
    m_drillPaths = deriveDrillPaths(directory, fileName);
    const Result<ConversionWithOutputs> converted = convertBoardWithOutputs(
        m_files, directory, fileName, withFabChoices(m_drillMenu->choices(), m_fabMenu->choices()));
    if (!converted) {
        showError(converted.error(), ConversionTitle);
        return;
    }
    showConversionDone(converted.value());
}

void Veskform::showConversionDone(const ConversionWithOutputs &done) {
    const QString board = QString::fromStdString(done.conversion.paths.PcbPath);
    // An open map of the board shows what the outputs were just made from.
    m_drillMaps->boardConverted(board);
    m_boardWindows->boardConverted(board);
    const int chosen = m_desktop.messageBoxes.showMessageOfferingChoice(
        this, completionMessage(done), CompletionTitle, MessageIcon::None,
        {QStringLiteral("Show drill map"), QStringLiteral("Show board")});
    if (chosen == 0)
        m_drillMaps->show(board);
    else if (chosen == 1)
        m_boardWindows->show(board);
}

std::optional<QString> Veskform::selectedBoard() {
    const std::string directory = m_File1->path().toStdString();
    const std::string fileName = m_File1->fileName().toStdString();
    if (const Status name = checkBoardFileName(directory, fileName); !name) {
        showError(name.error(), ConversionTitle);
        return std::nullopt;
    }
    return QString::fromStdString(deriveDrillPaths(directory, fileName).PcbPath);
}

void Veskform::showDrillMap() {
    if (const std::optional<QString> board = selectedBoard())
        m_drillMaps->show(*board);
}

void Veskform::showBoard() {
    if (const std::optional<QString> board = selectedBoard())
        m_boardWindows->show(*board);
}

void Veskform::fabPackagesOfEveryBoard() {
    if (m_fabBatch != nullptr)
        return;
    std::vector<std::string> boards;
    for (int row = 0; row < m_File1->count(); ++row)
        boards.push_back(m_File1->item(row)->text().toStdString());
    if (boards.empty())
        return;
    // The choices as they stand now, for every board of the run.
    const AddedOutputs added = withFabChoices(m_drillMenu->choices(), m_fabMenu->choices());
    const std::string directory = m_File1->path().toStdString();
    BatchConverter convert =
        [this, added, directory](const std::string &board) -> Result<std::vector<std::string>> {
        Result<ConversionWithOutputs> converted =
            convertBoardWithOutputs(m_files, directory, board, added);
        if (!converted)
            return converted.error();
        const DrillPaths &paths = converted.value().conversion.paths;
        std::vector<std::string> written = {paths.TxtPath, paths.SrtPath, paths.FinPath};
        for (const std::string &path : converted.value().addedPaths)
            written.push_back(path);
        return written;
    };
    m_fabBatch = new FabBatch(std::move(boards), std::move(convert), m_desktop.messageBoxes, this);
    connect(m_fabBatch, &FabBatch::ended, this, [this] {
        m_fabBatch->deleteLater();
        m_fabBatch = nullptr;
        m_File1->refresh();
    });
    m_fabBatch->start();
}

void Veskform::showError(const Error &error, const QString &title) {
    // A file name can hold line breaks and control characters; shown as
    // escapes, they cannot pass for another line of the message.
    m_desktop.messageBoxes.showMessage(this, QString::fromStdString(printableText(error.message)),
                                       title, MessageIcon::Critical);
}

} // namespace vesk
