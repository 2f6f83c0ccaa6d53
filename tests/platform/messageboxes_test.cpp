#include "platform/qtmessageboxes.h"
#include "platformtestsupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

bool answer(const std::function<void(QMessageBox &)> &act, const QWidget *&parentSeen) {
    QtMessageBoxes boxes;
    return testing::answerBox(
        act,
        [&](QWidget *window) {
            return boxes.askYesNo(window, QStringLiteral("a.pcb cannot be moved to the trash."),
                                  QStringLiteral("PCB File Delete"));
        },
        &parentSeen);
}

TEST(QuestionBox, OnlyYesSaysYes) {
    const struct {
        const char *what;
        std::function<void(QMessageBox &)> act;
        bool yes;
    } cases[] = {
        {"Escape", [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"Enter, on the default button",
         [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        {"the close box", [](QMessageBox &box) { box.close(); }, false},
        {"No", [](QMessageBox &box) { box.button(QMessageBox::No)->click(); }, false},
        {"Yes", [](QMessageBox &box) { box.button(QMessageBox::Yes)->click(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QWidget *parent = nullptr;
        EXPECT_EQ(answer(c.act, parent), c.yes);
        EXPECT_NE(parent, nullptr);
    }
}

} // namespace
} // namespace vesk
