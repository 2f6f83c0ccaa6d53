/*
 * Checks that a message box with an extra button reports the offer as taken for that button alone.
 * Each case opens a real box through testing::answerBox, acts on it, and compares what
 * showMessageOffering returned.
 */
#include "platform/qtmessageboxes.h"
#include "platformtestsupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

bool answer(const std::function<void(QMessageBox &)> &act) {
    QtMessageBoxes boxes;
    return testing::answerBox(act, [&](QWidget *window) {
        return boxes.showMessageOffering(window, QStringLiteral("board.fin\n created ok "),
                                         QStringLiteral("VeskProject"), MessageIcon::None,
                                         QStringLiteral("Show drill map"));
    });
}

// Finds the button by its text, which must match the one passed in answer exactly; gives null if
// the box has no such button.
QAbstractButton *offered(QMessageBox &box) {
    for (QAbstractButton *button : box.buttons())
        if (button->text() == "Show drill map")
            return button;
    return nullptr;
}

TEST(OfferingBox, OnlyTheOfferedButtonTakesTheOffer) {
    const struct {
        const char *what;
        std::function<void(QMessageBox &)> act;
        bool taken;
    } cases[] = {
        {"Enter, on the default OK",
         [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"OK", [](QMessageBox &box) { box.button(QMessageBox::Ok)->click(); }, false},
        {"the offered button",
         [](QMessageBox &box) {
             // Without the button the box is closed instead, since the modal call would otherwise
             // keep waiting.
             if (QAbstractButton *button = offered(box))
                 button->click();
             else
                 box.close();
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answer(c.act), c.taken);
    }
}

} // namespace
} // namespace vesk
