/*
 * Checks how a filter string of bar-separated pairs becomes the list of file types in a Qt file
 * dialog, and which entry is selected at first. The conversion functions are called directly, then
 * applied to a real QFileDialog that is never shown, whose type list is read back.
 */
#include "platform/qtfileopendialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QOperatingSystemVersion>
#include <gtest/gtest.h>

namespace vesk {
namespace {

const QString FilterText =
    QStringLiteral("All Files (*.*)|*.*|Text Files(*.txt)|*.txt|Batch Files (*.bat)|*.bat|"
                   "Executable files (*.exe)|*.exe|PCB files (*.pcb)|*.pcb|");

const QStringList Descriptions = {"All Files (*.*)", "Text Files(*.txt)", "Batch Files (*.bat)",
                                  "Executable files (*.exe)", "PCB files (*.pcb)"};

bool programsEndInExe() {
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
}

// Qt's own dialog gives its type list this object name. A native dialog has no such widget to
// find, so the tests turn the native one off first; without the list the result is empty.
QStringList shownFilters(const QFileDialog &dialog) {
    const auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QStringList shown;
    for (int i = 0; types && i < types->count(); ++i)
        shown << types->itemText(i);
    return shown;
}

TEST(QtNameFilters, KeepEachDescriptionAsItStands) {
    EXPECT_EQ(qtNameFilters(FilterText),
              QStringList({"All Files (*.*) (*)", "Text Files(*.txt) (*.txt)",
                           "Batch Files (*.bat) (*.bat)", "Executable files (*.exe) (*.exe)",
                           "PCB files (*.pcb) (*.pcb)"}));
    EXPECT_EQ(qtNameFilters("Boards|*.pcb;*.PCB|Pictures|*.png;*.jpg"),
              QStringList({"Boards (*.pcb *.PCB)", "Pictures (*.png *.jpg)"}));
    // A pair without a description shows its bare pattern, and a description without a pattern is
    // dropped.
    EXPECT_EQ(qtNameFilters("|*.txt|Lonely description"), QStringList({"*.txt"}));
    EXPECT_TRUE(qtNameFilters("").isEmpty());

    QtFileOpenDialog settings;
    settings.Filter = FilterText;
    settings.FilterIndex = 2;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    applyFilter(settings, dialog);
    // The list shows the descriptions alone, without the patterns that were added in brackets for
    // Qt.
    EXPECT_EQ(shownFilters(dialog), Descriptions);
}

TEST(QtNameFilters, OpensOnTheFilterIndexUnlessItWouldHideEveryProgram) {
    const struct {
        int filterIndex;
        int selected;
    } cases[] = {
        {4, programsEndInExe() ? 4 : 1}, {5, 5}, {2, 2}, {1, 1}, {0, 1}, {6, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filterIndex);
        EXPECT_EQ(preselectedFilter(FilterText, c.filterIndex), c.selected);

        QtFileOpenDialog settings;
        settings.Filter = FilterText;
        settings.FilterIndex = c.filterIndex;
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        applyFilter(settings, dialog);

        EXPECT_EQ(dialog.nameFilters().size(), 5);
        const auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->currentText(), Descriptions[c.selected - 1]);
    }
    // Only a filter of programs alone gives way, and only to one showing all.
    // With no filter that shows every file, it stays.
    EXPECT_EQ(preselectedFilter("Programs|*.exe;*.EXE|Boards|*.pcb|", 1), 1);
    EXPECT_EQ(preselectedFilter("Boards|*.pcb|Programs|*.exe|", 2), 2);
    // Here the filter that shows all files is the third and is written as a bare star, so the
    // choice moves to 3 and not simply to the first entry.
    EXPECT_EQ(preselectedFilter("Boards|*.pcb|Programs|*.exe|All|*|", 2),
              programsEndInExe() ? 2 : 3);
}

} // namespace
} // namespace vesk
