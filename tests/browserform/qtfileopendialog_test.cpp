#include "platform/qtfileopendialog.h"

#include <QFileDialog>
#include <gtest/gtest.h>

namespace vesk {
namespace {

const QString FilterText =
    QStringLiteral("All Files (*.*)|*.*|Text Files(*.txt)|*.txt|Batch Files (*.bat)|*.bat|"
                   "Executable files (*.exe)|*.exe|PCB files (*.pcb)|*.pcb|");

TEST(QtNameFilters, TurnsDescriptionAndPatternPairsIntoNameFilters) {
    EXPECT_EQ(qtNameFilters(FilterText),
              QStringList({"All Files (*)", "Text Files (*.txt)", "Batch Files (*.bat)",
                           "Executable files (*.exe)", "PCB files (*.pcb)"}));
    EXPECT_EQ(qtNameFilters("Boards|*.pcb;*.PCB|Pictures (*.png)|*.png;*.jpg"),
              QStringList({"Boards (*.pcb *.PCB)", "Pictures (*.png *.jpg)"}));
    EXPECT_EQ(qtNameFilters("|*.txt|Lonely description"), QStringList({"*.txt"}));
    EXPECT_TRUE(qtNameFilters("").isEmpty());
}

TEST(QtNameFilters, SelectsTheFilterIndexCountedFromOne) {
    const struct {
        int filterIndex;
        const char *selected;
    } cases[] = {
        {4, "Executable files (*.exe)"},
        {5, "PCB files (*.pcb)"},
        {1, "All Files (*)"},
        {0, "All Files (*)"},
        {6, "All Files (*)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filterIndex);
        QtFileOpenDialog settings;
        settings.Filter = FilterText;
        settings.FilterIndex = c.filterIndex;
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);

        applyFilter(settings, dialog);

        EXPECT_EQ(dialog.nameFilters().size(), 5);
        EXPECT_EQ(dialog.selectedNameFilter(), c.selected);
    }
}

} // namespace
} // namespace vesk
