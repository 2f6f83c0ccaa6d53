/*
 * Exercises the window that sets three paths, using real Qt widgets but test doubles for the
 * dialogs, message boxes and other desktop services. A test scripts the file names the dialog will
 * answer with, opens the window, sends clicks or keys, and then reads the control texts, the files
 * in a temporary directory and what the doubles recorded. The fixture owns the doubles, the file
 * table and the single window, so the answers must be in the script before the click that uses
 * them.
 */
#include "recordinglauncher.h"
#include "recordingmessageboxes.h"
#include "recordingprogramend.h"
#include "scripteddrives.h"
#include "scriptedfiledeleter.h"
#include "scriptedfileopendialog.h"
#include "scriptedfilesavedialog.h"
#include "settings/settings.h"
#include "testscreen.h"
#include "ui/browserform.h"
#include "ui/outerframe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace vesk {
namespace {

using testing::DialogScript;
using testing::RecordingMessageBoxes;
using testing::TestScreen;

// Descriptions and patterns alternate between the bars. Filter indexes count the pairs from one,
// so 4 is the executable files and 5 the PCB files.
const QString FilterText =
    QStringLiteral("All Files (*.*)|*.*|Text Files(*.txt)|*.txt|Batch Files (*.bat)|*.bat|"
                   "Executable files (*.exe)|*.exe|PCB files (*.pcb)|*.pcb|");

// The expected object name, initial text and place of a control, with the numbers in twips. For
// the text boxes, name and initial text are the same word.
struct Control {
    const char *name;
    const char *text;
    float left, top, width, height;
};

const Control Controls[] = {
    {"Label2", "Click a button to set the path", 1080, 120, 3735, 375},
    {"Text1", "Text1", 120, 840, 3735, 285},
    {"Command1", "Set Editor Path", 4080, 840, 1335, 375},
    {"Text2", "Text2", 120, 1440, 3735, 285},
    {"Command2", "Set Print Path", 4080, 1440, 1335, 375},
    {"Text3", "Text3", 120, 2040, 3735, 285},
    {"Command3", "Set PCB dir Path", 4080, 2040, 1335, 375},
};

// Each button with its text box and settings file.
struct Button {
    const char *name;
    const char *textBox;
    std::string_view file;
};

const Button Buttons[] = {
    {"Command1", "Text1", EditorSettingsFile},
    {"Command2", "Text2", PrinterSettingsFile},
    {"Command3", "Text3", PcbDirSettingsFile},
};

// Tries the three widget classes in turn, since the text is read through a different class for
// each. An unknown name records a failure without stopping the test, and the empty string returned
// lets the caller go on.
QString textOf(QWidget &form, const char *name) {
    if (auto *edit = form.findChild<QLineEdit *>(QLatin1String(name)))
        return edit->text();
    if (auto *button = form.findChild<QPushButton *>(QLatin1String(name)))
        return button->text();
    if (auto *label = form.findChild<QLabel *>(QLatin1String(name)))
        return label->text();
    ADD_FAILURE() << "no control " << name;
    return {};
}

// The assertion leaves only this helper, not the test that called it, so a missing button is
// reported and the test continues without the click.
void click(QWidget &form, const char *button) {
    auto *widget = form.findChild<QPushButton *>(QLatin1String(button));
    ASSERT_NE(widget, nullptr) << button;
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Each test has its own settings directory, not made yet, and an owner
// window that the path settings windows belong to.
class BrowserFormTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a temporary
    // directory that could not be made.
    void SetUp() override { ASSERT_TRUE(m_temp.isValid()); }

    // Two levels, config and veskhandler, are missing below the temporary directory at first, so a
    // save has to make both. The closing slash is needed because path() simply appends the file
    // name.
    std::string dir() const { return m_temp.path().toStdString() + "/config/veskhandler/"; }
    QString path(std::string_view file) const {
        return QString::fromStdString(dir() + std::string(file));
    }

    // The screen is a parameter so that a test can pass one of another size or resolution; the
    // other services are the fixture's own, and their records can be read after the clicks.
    Desktop desktop(const Screen &screen) {
        return {m_boxes,   screen,       m_drives,     m_launcher,
                m_deleter, m_programEnd, m_saveDialog, testing::scriptedDialogs(m_script)};
    }
    // Goes through the owner pointer m_window, so a second call while the window is open gives the
    // same form. Tests that need another directory or screen construct a BrowserForm themselves.
    BrowserForm &open() {
        return BrowserForm::showSingle(m_window, m_files, desktop(m_screen), dir());
    }

    // No value means the file could not be opened, which keeps a missing file apart from an empty
    // one. The file is not opened in text mode, so CR LF comes back as two bytes.
    std::optional<QByteArray> stored(std::string_view file) const {
        QFile in(path(file));
        if (!in.open(QIODevice::ReadOnly))
            return std::nullopt;
        return in.readAll();
    }
    void store(std::string_view file, const QByteArray &bytes) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir())));
        QFile out(path(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // The members below are destroyed in reverse order, so the window, declared last, goes before
    // the doubles and the file table it was given, and the temporary directory goes last.
    QTemporaryDir m_temp;
    FileTable m_files;
    RecordingMessageBoxes m_boxes;
    TestScreen m_screen{{19200, 14400}}; // 1280 x 960 pixels
    DialogScript m_script;
    testing::ScriptedFileSaveDialog m_saveDialog;
    testing::ScriptedDrives m_drives{{}};
    testing::RecordingLauncher m_launcher;
    testing::ScriptedFileDeleter m_deleter;
    testing::RecordingProgramEnd m_programEnd;
    std::unique_ptr<BrowserForm> m_window;
};

TEST_F(BrowserFormTest, OpensWithItsDesignedControlsWhateverIsStored) {
    // Puts a path on disk that must not show: the loop over the controls still expects Text1 to
    // read Text1.
    store(EditorSettingsFile, "/usr/bin/ed\r\n");
    BrowserForm &form = open();

    EXPECT_EQ(form.windowTitle(), "Browser");
    EXPECT_TRUE(form.isWindow());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowModality(), Qt::NonModal);
    EXPECT_EQ(form.findChild<QMenuBar *>(), nullptr);
    EXPECT_TRUE(form.autoFillBackground());
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(192, 192, 192));
    for (const Control &c : Controls)
        EXPECT_EQ(textOf(form, c.name), c.text) << c.name;

    // QFont reports the family that was asked for, not the one the system found for it, so this
    // holds on machines without that font.
    const QFont font = form.findChild<QLabel *>(QStringLiteral("Label2"))->font();
    EXPECT_EQ(font.family(), "MS Sans Serif");
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
}

// Twips become pixels at the screen's resolution: 15 twips a pixel at 96
// dots per inch, 12 at 120.
TEST_F(BrowserFormTest, PlacesItsControlsInTwips) {
    for (const float twipsPerPixel : {15.0F, 12.0F}) {
        SCOPED_TRACE(twipsPerPixel);
        const TestScreen screen({19200, 14400}, twipsPerPixel);
        // Rounds to the nearest pixel, halves away from zero. At 12 twips a pixel the height 3090
        // is 257.5 and becomes 258, and the button width 1335 is 111.25 and becomes 111; at 15
        // they are 206 and 89.
        const auto px = [twipsPerPixel](float twips) {
            return static_cast<int>(std::lround(twips / twipsPerPixel));
        };
        // Built directly because open() uses the fixture's screen and would keep one window for
        // both rounds. The screen is declared first, so it outlives the form.
        const auto form = std::make_unique<BrowserForm>(m_files, desktop(screen), dir());

        EXPECT_EQ(form->size(), QSize(px(5640), px(3090)));
        for (const Control &c : Controls) {
            auto *widget = form->findChild<QWidget *>(QLatin1String(c.name));
            ASSERT_NE(widget, nullptr) << c.name;
            EXPECT_EQ(widget->geometry(), QRect(px(c.left), px(c.top), px(c.width), px(c.height)))
                << c.name;
        }
    }
}

TEST_F(BrowserFormTest, OpensAtTheCentreOfTheScreen) {
    BrowserForm &form = open();
    QCoreApplication::processEvents();
    // 1280 x 960 pixels of screen, 376 x 206 of client area; the outer
    // frame around it is what sits at the centre.
    EXPECT_EQ(form.size(), QSize(376, 206));
    // With no frame margins the corner would be (1280 - 376) / 2 = 452 and (960 - 206) / 2 = 377.
    // Margins make the outer size larger and move the corner up and left by half of the growth.
    const QRect outer = form.frameGeometry();
    EXPECT_EQ(outer.size(), form.size().grownBy(frameMarginsOf(form)));
    EXPECT_EQ(outer.topLeft(), QPoint((1280 - outer.width()) / 2, (960 - outer.height()) / 2));
}

// Each caption fits whole on its button of the designed size, as the window
// opens at the screen size the window is made for.
TEST_F(BrowserFormTest, EachButtonsCaptionFitsWhole) {
    // The screen is given in twips, 15 to a pixel, and must be replaced before open() hands it to
    // the window.
    m_screen = TestScreen({1024 * 15, 768 * 15});
    BrowserForm &form = open();
    for (const char *name : {"Command1", "Command2", "Command3"}) {
        SCOPED_TRACE(name);
        auto *button = form.findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->size(), QSize(89, 25));
        // The style reports the rectangle left for the caption once its own frame and margins are
        // taken off, so the text is measured against that and not against the full 89 x 25 button.
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QFontMetrics metrics(button->font());
        EXPECT_LE(metrics.horizontalAdvance(button->text()), room.width());
        EXPECT_LE(metrics.height(), room.height());
        // A caption may be set smaller than the form's font to fit, but not larger.
        EXPECT_LE(button->font().pointSizeF(), form.font().pointSizeF());
    }
}

// Enter on a focused button presses it, as Space does.
TEST_F(BrowserFormTest, EnterOnAFocusedButtonPressesIt) {
    BrowserForm &form = open();
    auto *button = form.findChild<QPushButton *>(QStringLiteral("Command2"));
    ASSERT_NE(button, nullptr);
    // The main Return key, the keypad's Enter and Space should each open the dialog once, which
    // makes the three showings counted below.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(m_script.showings.size(), 3U);
}

TEST_F(BrowserFormTest, TabsThroughTheTextBoxesThenTheButtons) {
    BrowserForm &form = open();
    auto *first = form.findChild<QWidget *>(QStringLiteral("Text1"));
    ASSERT_NE(first, nullptr);
    QStringList order;
    // The focus chain is a ring that also holds widgets Tab does not stop at, so the walk starts
    // at Text1, keeps only visible tab stops and ends on coming round again. The limit of 20 ends
    // it early if far more stops turn up than the six expected.
    QWidget *widget = first;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&form))
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != first && order.size() < 20);

    EXPECT_EQ(order, QStringList({"Text1", "Text2", "Text3", "Command1", "Command2", "Command3"}));
}

// Each button opens the dialog on its filter, shows the choice in its own box
// and stores it in its own file; the first save makes the settings directory
// without a word.
TEST_F(BrowserFormTest, EachButtonShowsAndStoresItsChoice) {
    // The first two buttons store the chosen file itself, the third the directory it lies in. A
    // file directly under the root gives a single slash, not an empty path.
    const struct {
        const Button &button;
        const char *chosen;
        int filterIndex;
        const char *value;
    } cases[] = {
        {Buttons[0], "/opt/edit tools/bin/edit.exe", 4, "/opt/edit tools/bin/edit.exe"},
        {Buttons[1], "/usr/bin/lpr", 4, "/usr/bin/lpr"},
        {Buttons[2], "/home/user/work/pcbs/board.pcb", 5, "/home/user/work/pcbs"},
        {Buttons[2], "/board.pcb", 5, "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        // Removing and remaking the temporary directory takes away the files of the previous case,
        // so each save again has to make the settings directory itself.
        QDir(m_temp.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_temp.path()));
        m_script = {};
        m_script.answers.push_back(QString::fromUtf8(c.chosen));
        BrowserForm &form = open();

        click(form, c.button.name);

        ASSERT_EQ(m_script.showings.size(), 1U);
        EXPECT_EQ(m_script.showings[0].filter, FilterText);
        EXPECT_EQ(m_script.showings[0].filterIndex, c.filterIndex);
        EXPECT_EQ(m_script.showings[0].flags, FileOpenDialog::HideReadOnly);
        for (const Button &b : Buttons) {
            // Comparing addresses works because the case holds a reference into Buttons, not a
            // copy.
            if (&b == &c.button) {
                EXPECT_EQ(textOf(form, b.textBox), c.value);
                EXPECT_EQ(stored(b.file), QByteArray(c.value) + "\r\n");
            } else {
                EXPECT_EQ(textOf(form, b.textBox), b.textBox);
                EXPECT_EQ(stored(b.file), std::nullopt) << b.file;
            }
        }
        EXPECT_TRUE(m_boxes.shown.empty());
        // The save must have closed its file and given its entry in the file table back.
        EXPECT_EQ(m_files.openCount(), 0);
        // Without this the next open() would return the same window, still showing this case's
        // choice.
        form.close();
    }
}

// A cancel leaves every box and file as it was, also when an earlier choice
// is still the dialog's file name, and makes no directory.
TEST_F(BrowserFormTest, ACancelChangesNothing) {
    for (const Button &cancelled : Buttons) {
        SCOPED_TRACE(cancelled.name);
        QDir(m_temp.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_temp.path()));
        m_script = {};
        // One answer for each of the three clicks below: a cancel, a choice for Command1, and a
        // cancel again. When Command1 itself is the cancelled button, the last cancel follows its
        // own earlier choice.
        m_script.answers = {std::nullopt, QStringLiteral("/opt/first/edit"), std::nullopt};
        BrowserForm &form = open();

        click(form, cancelled.name);
        // Has to be checked before the click on Command1, whose save makes the directory.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir())));
        click(form, "Command1");
        click(form, cancelled.name);

        EXPECT_EQ(m_script.showings.size(), 3U);
        EXPECT_EQ(textOf(form, "Text1"), "/opt/first/edit");
        EXPECT_EQ(textOf(form, "Text2"), "Text2");
        EXPECT_EQ(textOf(form, "Text3"), "Text3");
        EXPECT_EQ(stored(EditorSettingsFile), QByteArray("/opt/first/edit\r\n"));
        EXPECT_EQ(stored(PrinterSettingsFile), std::nullopt);
        EXPECT_EQ(stored(PcbDirSettingsFile), std::nullopt);
        EXPECT_TRUE(m_boxes.shown.empty());
        form.close();
    }
}

// A save that cannot be completed is told once, with the critical icon, and
// names the file and the reason; a line break or control byte in a name is
// shown as an escape, so it cannot forge a line.
TEST_F(BrowserFormTest, ASaveThatFailsIsToldOnce) {
    // Plain files stand where the cases below need a directory, so making the settings directory
    // fails whatever rights the user running the tests has.
    for (const char *name : {"plain", "plain\n\x01"}) {
        QFile plain(m_temp.filePath(name));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    const std::string root = m_temp.path().toStdString();
    // The reverse obstacle: a directory bears the name of the settings file, so the file cannot be
    // opened for writing.
    ASSERT_TRUE(QDir().mkpath(m_temp.filePath("held/PcbDirPath.txt")));

    const struct {
        const char *what;
        std::string dir;
        const char *button;
        const char *chosen;
        std::string file;
        const char *reason;
    } cases[] = {
        {"settings directory cannot be made", root + "/plain/veskhandler/", "Command1",
         "/usr/bin/ed", root + "/plain/veskhandler/VeskHandlerEdit.txt", "cannot be made"},
        {"settings file cannot be written", root + "/held/", "Command3", "/home/u/pcbs/b.pcb",
         root + "/held/PcbDirPath.txt", "directory"},
        {"settings directory with control characters", root + "/plain\n\x01/veskhandler/",
         "Command1", "/usr/bin/ed", root + "/plain\\x0a\\x01/veskhandler/VeskHandlerEdit.txt",
         "cannot be made"},
        {"chosen name with control characters", dir(), "Command3", "board\n\x01.pcb",
         "\"board\\x0a\\x01.pcb\"", "names no directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.shown.clear();
        // Both the script and the recorded boxes are shared between the cases, so each case
        // replaces the answers and clears the boxes before its single click.
        m_script.answers = {QString::fromUtf8(c.chosen)};
        const auto form = std::make_unique<BrowserForm>(m_files, desktop(m_screen), c.dir);

        click(*form, c.button);

        ASSERT_EQ(m_boxes.shown.size(), 1U);
        const auto &box = m_boxes.shown[0];
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        EXPECT_FALSE(box.question);
        EXPECT_TRUE(box.text.contains(QString::fromStdString(c.file))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QLatin1String(c.reason))) << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(QChar(1))) << box.text.toStdString();
        // The message has two line feeds of its own. One let through from a file name would make
        // three, which is how the escaping is checked.
        EXPECT_EQ(box.text.count(QChar('\n')), 2) << "the box's own blank line only";
        EXPECT_EQ(m_files.openCount(), 0);
    }
}

TEST_F(BrowserFormTest, AChosenNameWithoutADirectoryIsToldAndNotStored) {
    m_script.answers = {QStringLiteral("board.pcb")};
    BrowserForm &form = open();

    click(form, "Command3");

    ASSERT_EQ(m_boxes.shown.size(), 1U);
    EXPECT_EQ(m_boxes.shown[0].icon, MessageIcon::Critical);
    // The refusal comes before anything is changed: the box keeps its initial text, and the
    // settings directory is not even made.
    EXPECT_EQ(textOf(form, "Text3"), "Text3");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir())));
}

// One window at a time: asking again shows the same one with what it shows;
// after it was closed a fresh one opens with the initial texts and a fresh
// dialog.
TEST_F(BrowserFormTest, ThereIsOneWindowUntilItIsClosed) {
    m_script.answers = {QStringLiteral("/usr/bin/ed")};
    BrowserForm &first = open();
    click(first, "Command1");

    // The same address shows that no second window was made, and the count of one that its dialog
    // was kept too.
    EXPECT_EQ(&open(), &first);
    EXPECT_EQ(textOf(first, "Text1"), "/usr/bin/ed");
    EXPECT_EQ(m_script.dialogsMade, 1);

    first.close();
    BrowserForm &second = open();
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(textOf(second, "Text1"), "Text1");
    // The count rises as the second window opens, before any click in it. Addresses are not
    // compared here, since a new object may be placed where the old one was.
    EXPECT_EQ(m_script.dialogsMade, 2);
}

} // namespace
} // namespace vesk
