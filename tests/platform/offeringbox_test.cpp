#include "platform/qtmessageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

// Answers the box, once it is up, as a user would; a box that never comes up
// is closed after a while so that the test fails rather than hangs.
bool answer(const std::function<void(QMessageBox &)> &act) {
    QWidget window;
    window.show();
    int waited = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (++waited > 2000)
                QApplication::closeAllWindows();
            return;
        }
        poll.stop();
        act(*box);
    });
    poll.start(5);
    QtMessageBoxes boxes;
    return boxes.showMessageOffering(&window, QStringLiteral("board.fin\n created ok "),
                                     QStringLiteral("VeskProject"), MessageIcon::None,
                                     QStringLiteral("Show drill map"));
}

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
