/*
 * Three buttons each open a file dialog, put the chosen path in the field beside them and write it
 * to a settings file of their own in one settings directory. The handlers share a single dialog
 * object, so showDialog sets its flags and filter again before each opening. Failures in finding
 * the directory or in writing end in report, which tells the user. The layout is given in twips
 * and turned into pixels for the screen, after which the captions are shrunk to suit the buttons.
 * showSingle keeps the one form in a pointer the caller owns.
 */
#include "ui/browserform.h"

#include "base/printabletext.h"
#include "platform/messageboxes.h"
#include "platform/screen.h"
#include "settings/settings.h"
#include "ui/commandbutton.h"
#include "ui/outerframe.h"
#include "ui/twips.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <initializer_list>

namespace vesk {

namespace {

// Descriptions and patterns alternate, with a bar after each, the last one included.
const QString FilterText =
    QStringLiteral("All Files (*.*)|*.*|Text Files(*.txt)|*.txt|Batch Files (*.bat)|*.bat|"
                   "Executable files (*.exe)|*.exe|PCB files (*.pcb)|*.pcb|");
// Filters are counted from one in the order of FilterText: all files 1, text 2, batch 3,
// executable 4, PCB 5. A filter added or moved there changes these numbers too.
constexpr int ExecutableFilter = 4;
constexpr int PcbFilter = 5;
// No caption is made smaller than this to fit.
constexpr qreal SmallestCaptionPoints = 6.0;

// Places and sizes in twips within the client area.
struct TwipsRect {
    float left, top, width, height;
};
// A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel and this area is 376 by 206
// pixels.
constexpr TwipsSize ClientTwips{5640, 3090};

// Whether caption, in font, fits whole on button.
bool fits(const QPushButton &button, const QString &caption, const QFont &font) {
    // The style is asked for the width a button needs around the text, since its borders and
    // padding take room beside the caption. The height is compared for the text alone.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = caption;
    // Set after initFrom, which fills in the button's present font; the measuring has to use the
    // candidate.
    option.fontMetrics = QFontMetrics(font);
    // With this flag an ampersand that marks a shortcut key is not measured as a character.
    const QSize text = option.fontMetrics.size(Qt::TextShowMnemonic, caption);
    const QSize needed =
        button.style()->sizeFromContents(QStyle::CT_PushButton, &option, text, &button);
    return needed.width() <= button.width() && text.height() <= button.height();
}

} // namespace

BrowserForm::BrowserForm(FileTable &files, const Desktop &desktop, std::string settingsDir)
    : QWidget(nullptr, Qt::Window), m_files(files), m_desktop(desktop),
      m_settingsDir(std::move(settingsDir)), m_dialog(m_desktop.makeDialog(this)),
      m_label2(new QLabel(this)), m_text1(new QLineEdit(this)),
      m_command1(new CommandButton(QStringLiteral("Set Editor Path"), this)),
      m_text2(new QLineEdit(this)),
      m_command2(new CommandButton(QStringLiteral("Set Print Path"), this)),
      m_text3(new QLineEdit(this)),
      m_command3(new CommandButton(QStringLiteral("Set PCB dir Path"), this)) {
    setWindowTitle(QStringLiteral("Browser"));
    // Starts from the form's own palette so that only the window background changes.
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);
    setAutoFillBackground(true);

    const Screen &screen = m_desktop.screen;
    // Each rectangle is left, top, width and height in twips. Command1 at 4080 and 1335 wide
    // comes, at 15 twips to the pixel, to 272 and 89, ending at 361 within the 376 of the client
    // area.
    const auto place = [&screen](QWidget *widget, const char *name, TwipsRect rect) {
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(toPixels(screen, rect.left), toPixels(screen, rect.top),
                            toPixels(screen, rect.width), toPixels(screen, rect.height));
    };
    resize(toPixels(screen, ClientTwips.width), toPixels(screen, ClientTwips.height));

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
    // Needs the buttons placed already, as the captions are measured against their sizes.
    fitCaptions();

    // The fields come first and then the buttons. Left to the order of construction, Tab would
    // alternate between a field and its button.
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

// The form has no parent, so window alone owns it, and replacing it destroys the old form with the
// text in its fields. The reference returned is good only until that happens. A minimised form
// does not count as hidden and is kept.
BrowserForm &BrowserForm::showSingle(std::unique_ptr<BrowserForm> &window, FileTable &files,
                                     const Desktop &desktop, const std::string &settingsDir) {
    // A closed window is discarded: the next one opens afresh.
    if (!window || window->isHidden()) {
        window = std::make_unique<BrowserForm>(files, desktop, settingsDir);
        window->centreOnScreen();
    }
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}

void BrowserForm::centreOnScreen() {
    // The client area has its designed size; the outer frame around it sits
    // at the centre of the screen.
    const TwipsSize screenTwips = m_desktop.screen.sizeTwips();
    const QSize screen(toPixels(m_desktop.screen, screenTwips.width),
                       toPixels(m_desktop.screen, screenTwips.height));
    if (!m_outerFrame) {
        // The screen size is captured by value because the function outlives this call. On a 1920
        // by 1080 screen, a 376 by 206 client with margins of 8 left, right and below and 31 above
        // is 392 by 245 outside, with its corner at 764,417.
        m_outerFrame = new OuterFrame(*this, [this, screen](const QMargins &frame) {
            const QSize outer = size().grownBy(frame);
            const QPoint corner((screen.width() - outer.width()) / 2,
                                (screen.height() - outer.height()) / 2);
            return QRect(corner, outer);
        });
    }
    m_outerFrame->place();
}

// A new font or style changes the room a caption needs. fitCaptions sets fonts on the buttons and
// not on the form, so it does not bring this event about again.
bool BrowserForm::event(QEvent *event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitCaptions();
    return QWidget::event(event);
}

// Each run starts from the form's font, not the buttons' present one, so captions shrunk earlier
// can grow back.
void BrowserForm::fitCaptions() {
    // The window's own font where the captions fit in it, else the largest
    // smaller size at which each fits whole; the buttons keep their sizes.
    QFont font = this->font();
    const auto allFit = [this](const QFont &candidate) {
        for (const QPushButton *button : {m_command1, m_command2, m_command3}) {
            if (!fits(*button, button->text(), candidate))
                return false;
        }
        return true;
    };
    qreal points = font.pointSizeF();
    // Goes down in half points, 8 to 7.5 to 7, and max stops it at exactly 6, so 6.3 becomes 6 and
    // not 5.8. At 6 the loop ends whether or not the captions fit.
    while (points > SmallestCaptionPoints && !allFit(font)) {
        points = std::max(SmallestCaptionPoints, points - 0.5);
        font.setPointSizeF(points);
    }
    // All three get the same size, set by the caption that is hardest to fit.
    for (QPushButton *button : {m_command1, m_command2, m_command3})
        button->setFont(font);
}

// False means nothing was chosen; the handlers read FileName only after true.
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
    // The field already shows the choice, so a failed write leaves it there and the message says
    // it was not saved.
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
    // The user picks a board file, but what is kept is the directory holding it. If none can be
    // taken from the name, the field and the settings file stay as they were.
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

// Only the error's own text goes through printableText; the line breaks after the fixed sentence
// are added outside it and so stay real ones.
void BrowserForm::report(const Error &error) {
    // The chosen name and the settings path shown as escapes where they hold
    // control characters, so they cannot pass for another line.
    m_desktop.messageBoxes.showMessage(this,
                                       QStringLiteral("The path was not saved.\n\n") +
                                           QString::fromStdString(printableText(error.message)),
                                       QStringLiteral("Path Not Saved"), MessageIcon::Critical);
}

} // namespace vesk
