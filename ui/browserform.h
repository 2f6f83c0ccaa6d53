#pragma once

#include "base/result.h"
#include "conversion/filetable.h"
#include "platform/fileopendialog.h"
#include "platform/messageboxes.h"
#include "platform/screen.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

// What the path settings window works with; the main window keeps one.
struct BrowserFormServices {
    FileTable &files;
    MessageBoxes &messages;
    // Its resolution turns the window's twips into pixels; the window opens
    // at its centre.
    const Screen &screen;
    // Makes the window's file-open dialog; empty for the desktop's own.
    FileOpenDialogFactory makeDialog;
    // Where the settings files go, with its final separator (SettingsDir()).
    std::string settingsDir;
};

// The path settings window: three buttons that choose the editor program,
// the print program and the PCB directory in the file-open dialog, show the
// choice beside the button and save it at once in its settings file. It never
// touches the main window: a saved path takes effect there at the next start.
// A top-level, modeless window that deletes itself when closed.
class BrowserForm final : public QWidget {
    Q_OBJECT

public:
    explicit BrowserForm(const BrowserFormServices &services, QWidget *parent = nullptr);
    ~BrowserForm() override;

    // The one path settings window of the program: made and shown at the
    // centre of the screen on first use and after the last one was closed,
    // otherwise the same window shown again and raised. window is the
    // caller's handle to it; it empties itself when the window is closed.
    static BrowserForm *showSingle(QPointer<BrowserForm> &window,
                                   const BrowserFormServices &services, QWidget *parent);

    void centreOnScreen();

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // Sets the dialog up as every button does and shows it; false on a cancel.
    bool showDialog(int filterIndex);
    void save(std::string_view fileName, const std::string &value);
    void report(const Error &error);

    FileTable &m_files;
    MessageBoxes &m_messages;
    const Screen &m_screen;
    std::string m_settingsDir;
    std::unique_ptr<FileOpenDialog> m_dialog; // CommonDialog1
    QLabel *m_label2;
    QLineEdit *m_text1;
    QPushButton *m_command1;
    QLineEdit *m_text2;
    QPushButton *m_command2;
    QLineEdit *m_text3;
    QPushButton *m_command3;
};

} // namespace vesk
