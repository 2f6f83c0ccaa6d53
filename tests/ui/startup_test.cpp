/*
 * Runs the window's start-up against settings files written for each test and checks what it
 * leaves behind: the paths, the lists, the message and the open files. A table drives the main
 * test: content() turns a row's short words into file contents, start() loads the form, and
 * resolve() turns the expected words into paths of the test's tree. The settings have to be on
 * disk before start(), which builds the form and loads it in one go. The tests after the table
 * cover the file filter, the moment of the message and a later save.
 */
#include "veskformfixture.h"

#include "settings/settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vesk::testing {
namespace {

const QString NoPaths = "Please use Set Paths menu then reselect your file";

// What a start-up leaves, by the settings it finds. "@" stands for the
// test's tree; "none" for a settings file that is not there.
struct StartupCase {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char *name;
    const char *editor;
    const char *printer;
    const char *pcbDir;
    bool message;
    const char *editorPath;
    const char *printerPath;
    const char *pcbDirPath;
    const char *text3;
    const char *drive;
    const char *dir;
};

constexpr auto Start = "@driveA/start";

// The rows expect the settings to be taken in the order editor, printer, PCB directory, with
// nothing kept from the first unreadable one on: NoPrinterFile keeps "/ed" but leaves the
// directory empty, although its file is written. A directory that is read but not found is still
// kept as the path.
const StartupCase StartupCases[] = {
    {"AllPresent", "/ed", "/pr", "@driveB/boards", false, "/ed", "/pr", "@driveB/boards",
     "@driveB/boards", "@driveB", "@driveB/boards"},
    {"NoEditorFile", "none", "/pr", "@driveB/boards", true, "", "", "", "Text3", "@driveA", Start},
    {"NoPrinterFile", "/ed", "none", "@driveB/boards", true, "/ed", "", "", "Text3", "@driveA",
     Start},
    {"NoPcbDirFile", "/ed", "/pr", "none", true, "/ed", "/pr", "", "Text3", "@driveA", Start},
    {"ZeroByteEditorFile", "zero", "/pr", "@driveB/boards", true, "", "", "", "Text3", "@driveA",
     Start},
    // The drive is taken, and its change moves Dir1 to the drive's top.
    {"PcbDirMissingOnItsDrive", "/ed", "/pr", "@driveB/missing", true, "/ed", "/pr",
     "@driveB/missing", "@driveB/missing", "@driveB", "@driveB"},
    {"PcbDirOnNoDrive", "/ed", "/pr", "/nowhere/boards", true, "/ed", "/pr", "/nowhere/boards",
     "/nowhere/boards", "@driveA", Start},
    {"EmptyPcbDir", "/ed", "/pr", "", true, "/ed", "/pr", "", "", "@driveA", Start},
    // A drive alone: that drive's current directory, here the start.
    {"PcbDirIsTheStartDrive", "/ed", "/pr", "@driveA", false, "/ed", "/pr", "@driveA", "@driveA",
     "@driveA", Start},
    {"PcbDirIsAnotherDrive", "/ed", "/pr", "@driveB", false, "/ed", "/pr", "@driveB", "@driveB",
     "@driveB", "@driveB"},
};

void PrintTo(const StartupCase &c, std::ostream *out) {
    *out << c.name;
}

class StartupTest : public VeskformTest, public ::testing::WithParamInterface<StartupCase> {
protected:
    QString resolve(const char *text) const {
        const QString value = QString::fromUtf8(text);
        return value.startsWith('@') ? at(value.mid(1)) : value;
    }
    // An empty text is not the same as "zero": it gives a file holding just a line break, while
    // "zero" gives a file with no bytes and "none" gives no file.
    std::optional<QByteArray> content(const char *text) const {
        const QString value = QString::fromUtf8(text);
        if (value == "none")
            return std::nullopt;
        if (value == "zero")
            return QByteArray();
        return line(resolve(text));
    }
};

TEST_P(StartupTest, LeavesThePathsTheListsAndTheMessage) {
    const StartupCase &c = GetParam();
    writeSettings(content(c.editor), content(c.printer), content(c.pcbDir));
    Veskform &form = start();

    if (c.message) {
        // Has to be an ASSERT, since the lines below index the first message.
        ASSERT_EQ(m_boxes.shown.size(), 1U);
        EXPECT_EQ(m_boxes.shown[0].text, NoPaths);
        EXPECT_EQ(m_boxes.shown[0].title, "No Paths Defined");
        EXPECT_EQ(m_boxes.shown[0].icon, MessageIcon::Critical);
        EXPECT_FALSE(m_boxes.shown[0].question);
    } else {
        EXPECT_TRUE(m_boxes.shown.empty());
    }
    // Holds for the rows that stop early too: a settings file that fails to read must still be
    // closed.
    EXPECT_EQ(m_files.openCount(), 0);
    EXPECT_EQ(form.EditorPath(), resolve(c.editorPath));
    EXPECT_EQ(form.PrinterPath(), resolve(c.printerPath));
    EXPECT_EQ(form.PcbDirPath(), resolve(c.pcbDirPath));
    EXPECT_EQ(form.Text3()->text(), resolve(c.text3));
    EXPECT_EQ(form.Drive1()->drive(), resolve(c.drive));
    EXPECT_EQ(form.Dir1()->path(), resolve(c.dir));
    // Whatever stopped the start-up, the file list ends where Dir1 is.
    EXPECT_EQ(form.File1()->path(), resolve(c.dir));
    EXPECT_EQ(form.File1()->pattern(), "*.pcb");
    EXPECT_TRUE(form.File1()->selectedItems().isEmpty());
    EXPECT_EQ(form.Text1()->text(), "Editor Path");
    EXPECT_EQ(form.Text2()->text(), "Printer Path");
}

INSTANTIATE_TEST_SUITE_P(Settings, StartupTest, ::testing::ValuesIn(StartupCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VeskformTest, StartupShowsOnlyTheBoardFilesOfThePcbDirectory) {
    writeGoodSettings();
    Veskform &form = start();
    // notes.txt fails the pattern and sub.pcb is a directory, so both are left out; C.PCB shows
    // that case does not matter.
    EXPECT_EQ(names(*form.File1()), (QStringList{"a.pcb", "b.pcb", "C.PCB"}));
    EXPECT_EQ(form.File1()->fileName(), "");
}

// Notes whether the window was on the screen when the message came.
class VisibilityAtMessage final : public MessageBoxes {
public:
    void showMessage(QWidget *, const QString &, const QString &, MessageIcon) override {
        visible = window->isVisible();
    }
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }

    const QWidget *window = nullptr;
    // Empty until a message comes, so that no message at all can be told from a message before the
    // window was visible.
    std::optional<bool> visible;
};

TEST_F(VeskformTest, MessageComesBeforeTheWindowIsShown) {
    VisibilityAtMessage boxes;
    Veskform form(m_files, desktop(&boxes), settingsDir(), at("driveA/start"));
    // start() would load at once, so the form is built by hand: the pointer must be set before
    // load(), because showMessage() dereferences it.
    boxes.window = &form;
    form.load();
    ASSERT_TRUE(boxes.visible.has_value());
    EXPECT_FALSE(*boxes.visible);
}

TEST_F(VeskformTest, ZeroByteEditorFileLeavesNoFileOpenForTheNextSave) {
    writeSettings(QByteArray(), line("/pr"), line(at("driveB/boards")));
    start();
    // Saves through the same m_files the start-up read with, so a file left open there would still
    // count as open here.
    ASSERT_TRUE(WriteSettingsFile(m_files, settingsDir(), EditorSettingsFile, "/opt/ed/ed").ok());
    QFile saved(at("settings/VeskHandlerEdit.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "/opt/ed/ed\r\n");
}

} // namespace
} // namespace vesk::testing
