#pragma once

#include "files/filetable.h"
#include "recordinglauncher.h"
#include "recordingmessageboxes.h"
#include "recordingprogramend.h"
#include "scripteddrives.h"
#include "scriptedfiledeleter.h"
#include "scriptedfileopendialog.h"
#include "scriptedfilesavedialog.h"
#include "testscreen.h"
#include "ui/dirlist.h"
#include "ui/drivelist.h"
#include "ui/filelist.h"
#include "ui/veskform.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// Readable failures: GoogleTest finds these next to the types.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &texts, std::ostream *out) {
    *out << '{' << texts.join(", ").toStdString() << '}';
}

namespace vesk::testing {

// A temporary tree with two drives of its own:
//   driveA/start   where the program starts
//   driveA/other
//   driveB/boards  a.pcb, b.pcb, C.PCB, notes.txt and the directory sub.pcb
//                  holding inner.pcb
//   settings/      the settings directory, empty until a test writes to it
class VeskformTest : public ::testing::Test {
protected:
    VeskformTest() {
        for (const char *dir :
             {"driveA/start", "driveA/other", "driveB/boards/sub.pcb", "settings"})
            QDir().mkpath(at(dir));
        for (const char *file :
             {"driveB/boards/a.pcb", "driveB/boards/b.pcb", "driveB/boards/C.PCB",
              "driveB/boards/notes.txt", "driveB/boards/sub.pcb/inner.pcb"})
            writeFile(at(file), "PCB FILE 4\r\n");
    }

    // A path in the tree, in the form the lists report.
    QString at(const QString &relative) const {
        return QDir::toNativeSeparators(QDir::cleanPath(m_root.path() + '/' + relative));
    }

    static void writeFile(const QString &path, const QByteArray &content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }

    // Each settings file's whole content; a missing one is not written.
    void writeSettings(std::optional<QByteArray> editor, std::optional<QByteArray> printer,
                       std::optional<QByteArray> pcbDir) {
        const std::pair<const char *, std::optional<QByteArray> &> files[] = {
            {"VeskHandlerEdit.txt", editor},
            {"VeskHandlerPrint.txt", printer},
            {"PcbDirPath.txt", pcbDir},
        };
        for (const auto &[name, content] : files)
            if (content)
                writeFile(at(QString("settings/") + name), *content);
    }

    static QByteArray line(const QString &value) { return value.toUtf8() + "\r\n"; }

    void writeGoodSettings(const QString &editor = "/opt/ed/ed",
                           const QString &printer = "/opt/print/pr") {
        writeSettings(line(editor), line(printer), line(at("driveB/boards")));
    }

    Veskform &create() {
        m_form = std::make_unique<Veskform>(m_files, desktop(), settingsDir(), at("driveA/start"));
        return *m_form;
    }

    // The doubles, and whatever a test pointed the launcher or deleter at.
    Desktop desktop(MessageBoxes *boxes = nullptr) {
        m_programEnd.watched = &m_files;
        return {boxes ? *boxes : m_boxes,
                m_screen,
                m_drives,
                *m_launch,
                *m_deleter,
                m_programEnd,
                m_saveDialog,
                scriptedDialogs(m_dialogs)};
    }

    Veskform &start() {
        create().load();
        return *m_form;
    }

    // Starts with good settings whose PCB directory is driveB/boards.
    Veskform &startAtBoards(const QString &editor = "/opt/ed/ed",
                            const QString &printer = "/opt/print/pr") {
        writeGoodSettings(editor, printer);
        Veskform &form = start();
        EXPECT_TRUE(m_boxes.shown.empty());
        return form;
    }

    // The PCB directory, or a file in it, as the window joins them.
    QString boards(const QString &name = {}) const {
        return name.isEmpty() ? at("driveB/boards")
                              : at("driveB/boards") + QDir::separator() + name;
    }

    std::string settingsDir() const { return (at("settings") + QDir::separator()).toStdString(); }

    static void clickFile(FileList &list, const QString &name) {
        const QList<QListWidgetItem *> found = list.findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(found.front()).center());
    }

    // What a desktop sends for a double-click.
    static void doubleClick(QWidget *viewport, QPoint where) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, where);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, where);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, where);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, where);
    }

    static QStringList names(const QListWidget &list) {
        QStringList shown;
        for (int row = 0; row < list.count(); ++row)
            shown.append(list.item(row)->text());
        return shown;
    }

    QTemporaryDir m_root;
    FileTable m_files;
    RecordingMessageBoxes m_boxes;
    TestScreen m_screen{{1024 * 15, 768 * 15}};
    ScriptedDrives m_drives{{at("driveA"), at("driveB")}};
    RecordingLauncher m_launcher;
    // What the window launches with; a test may point it at a real launcher.
    Launcher *m_launch = &m_launcher;
    ScriptedFileDeleter m_scriptedDeleter;
    // What the window deletes with; a test may point it at a real deleter.
    FileDeleter *m_deleter = &m_scriptedDeleter;
    RecordingProgramEnd m_programEnd;
    DialogScript m_dialogs;
    ScriptedFileSaveDialog m_saveDialog;
    std::unique_ptr<Veskform> m_form;
};

} // namespace vesk::testing
