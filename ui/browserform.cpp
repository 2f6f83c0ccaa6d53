#include "ui/browserform.h"

#include "platform/qtfileopendialog.h"
#include "settings/settings.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <cmath>

namespace vesk {

namespace {

const QString FilterText =
    QStringLiteral("All Files (*.*)|*.*|Text Files(*.txt)|*.txt|Batch Files (*.bat)|*.bat|"
                   "Executable files (*.exe)|*.exe|PCB files (*.pcb)|*.pcb|");
constexpr int ExecutableFilter = 4;
constexpr int PcbFilter = 5;

// Places and sizes in twips within the client area.
struct TwipsRect {
    float left, top, width, height;
};
constexpr TwipsSize ClientTwips{5640, 3090};

} // namespace

BrowserForm::BrowserForm(const BrowserFormServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_files(services.files), m_messages(services.messages),
      m_screen(services.screen), m_settingsDir(services.settingsDir),
      m_dialog(services.makeDialog ? services.makeDialog(this) : makeQtFileOpenDialog(this)),
      m_label2(new QLabel(this)), m_text1(new QLineEdit(this)), m_command1(new QPushButton(this)),
      m_text2(new QLineEdit(this)), m_command2(new QPushButton(this)), m_text3(new QLineEdit(this)),
      m_command3(new QPushButton(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Browser"));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);
    setAutoFillBackground(true);

    const float perPixel = m_screen.twipsPerPixel() > 0 ? m_screen.twipsPerPixel() : 15.0F;
    const auto pixels = [perPixel](float twips) {
        return static_cast<int>(std::lround(twips / perPixel));
    };
    const auto place = [&pixels](QWidget *widget, const char *name, TwipsRect rect) {
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(pixels(rect.left), pixels(rect.top), pixels(rect.width),
                            pixels(rect.height));
    };
    resize(pixels(ClientTwips.width), pixels(ClientTwips.height));

    place(m_label2, "Label2", {1080, 120, 3735, 375});
    place(m_text1, "Text1", {120, 840, 3735, 285});
    place(m_command1, "Command1", {4080, 840, 1335, 375});
    place(m_text2, "Text2", {120, 1440, 3735, 285});
    place(m_command2, "Command2", {4080, 1440, 1335, 375});
    place(m_text3, "Text3", {120, 2040, 3735, 285});
    place(m_command3, "Command3", {4080, 2040, 1335, 375});

    m_label2->setText(QStringLiteral("Click a button to set the path"));
    m_label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont labelFont(QStringLiteral("MS Sans Serif"), 12, QFont::Normal);
    m_label2->setFont(labelFont);
    m_text1->setText(QStringLiteral("Text1"));
    m_text2->setText(QStringLiteral("Text2"));
    m_text3->setText(QStringLiteral("Text3"));
    m_command1->setText(QStringLiteral("Set Editor Path"));
    m_command2->setText(QStringLiteral("Set Print Path"));
    m_command3->setText(QStringLiteral("Set PCB dir Path"));

    setTabOrder(m_text1, m_text2);
    setTabOrder(m_text2, m_text3);
    setTabOrder(m_text3, m_command1);
    setTabOrder(m_command1, m_command2);
    setTabOrder(m_command2, m_command3);

    connect(m_command1, &QPushButton::clicked, this, &BrowserForm::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &BrowserForm::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &BrowserForm::Command3_Click);
}

BrowserForm::~BrowserForm() = default;

BrowserForm *BrowserForm::showSingle(QPointer<BrowserForm> &window,
                                     const BrowserFormServices &services, QWidget *parent) {
    // A closed window is hidden until its deletion comes round: it counts as gone.
    if (window.isNull() || window->isHidden()) {
        window = new BrowserForm(services, parent);
        window->centreOnScreen();
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void BrowserForm::centreOnScreen() {
    const float perPixel = m_screen.twipsPerPixel() > 0 ? m_screen.twipsPerPixel() : 15.0F;
    const TwipsSize screen = m_screen.sizeTwips();
    const QSize outer = frameGeometry().size();
    const auto offset = [perPixel](float screenTwips, int windowPixels) {
        return static_cast<int>(std::lround((screenTwips / perPixel - windowPixels) / 2));
    };
    move(offset(screen.width, outer.width()), offset(screen.height, outer.height()));
}

bool BrowserForm::showDialog(int filterIndex) {
    m_dialog->Flags = FileOpenDialog::HideReadOnly;
    m_dialog->Filter = FilterText;
    m_dialog->FilterIndex = filterIndex;
    return m_dialog->ShowOpen();
}

// A cancelled dialog changes nothing in any of the three.
void BrowserForm::Command1_Click() {
    m_dialog->CancelError = true;
    if (!showDialog(ExecutableFilter))
        return;
    m_text1->setText(m_dialog->FileName);
    save(EditorSettingsFile, m_dialog->FileName.toStdString());
}

void BrowserForm::Command2_Click() {
    if (!showDialog(ExecutableFilter))
        return;
    m_text2->setText(m_dialog->FileName);
    save(PrinterSettingsFile, m_dialog->FileName.toStdString());
}

void BrowserForm::Command3_Click() {
    if (!showDialog(PcbFilter))
        return;
    const auto directory = directoryOfFile(m_dialog->FileName.toStdString());
    if (!directory) {
        report(directory.error());
        return;
    }
    m_text3->setText(QString::fromStdString(directory.value()));
    save(PcbDirSettingsFile, directory.value());
}

void BrowserForm::save(std::string_view fileName, const std::string &value) {
    // A missing settings directory is made by the save itself, silently.
    if (Status saved = WriteSettingsFile(m_files, m_settingsDir, fileName, value); !saved)
        report(saved.error());
}

void BrowserForm::report(const Error &error) {
    m_messages.showMessage(
        this, QStringLiteral("The path was not saved.\n\n") + QString::fromStdString(error.message),
        QStringLiteral("Path Not Saved"), MessageIcon::Critical);
}

} // namespace vesk
