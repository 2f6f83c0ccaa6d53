#pragma once

#include "base/result.h"
#include "files/filetable.h"
#include "platform/desktop.h"

#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vesk {

class OuterFrame;

// The path settings window: three buttons that choose the editor program,
// the print program and the PCB directory in the file-open dialog, show the
// choice beside the button and save it at once in its settings file. It never
// touches the main window: a saved path takes effect there at the next start.
// A modeless window of its own, without an owner, so that the program lives
// on while it is open.
class BrowserForm final : public QWidget {
    Q_OBJECT

public:
    // settingsDir is where the settings files go, with its final separator.
    BrowserForm(FileTable &files, const Desktop &desktop, std::string settingsDir);
    ~BrowserForm() override;

    // The one path settings window of the program, held in window: made and
    // shown at the centre of the screen on first use and after the last one
    // was closed (which discards it), otherwise the same window shown again
    // and raised.
    static BrowserForm &showSingle(std::unique_ptr<BrowserForm> &window, FileTable &files,
                                   const Desktop &desktop, const std::string &settingsDir);

    void centreOnScreen();

protected:
    bool event(QEvent *event) override;

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    void fitCaptions();
    // Sets the dialog up as every button does and shows it; false on a cancel.
    bool showDialog(int filterIndex);
    void save(std::string_view fileName, const std::string &value);
    void report(const Error &error);

    FileTable &m_files;
    Desktop m_desktop;
    std::string m_settingsDir;
    std::unique_ptr<FileOpenDialog> m_dialog; // CommonDialog1
    QLabel *m_label2;
    QLineEdit *m_text1;
    QPushButton *m_command1;
    QLineEdit *m_text2;
    QPushButton *m_command2;
    QLineEdit *m_text3;
    QPushButton *m_command3;
    OuterFrame *m_outerFrame = nullptr; // a child, made on first placing
};

} // namespace vesk
