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

// Answers the question box, once it is up, the way a user would; a box that
// never comes up is closed after a while so that the test fails, not hangs.
bool answer(const std::function<void(QMessageBox &)> &act, const QWidget *&parentSeen) {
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
        parentSeen = box->parentWidget();
        act(*box);
    });
    poll.start(5);
    QtMessageBoxes boxes;
    return boxes.askYesNo(&window, QStringLiteral("a.pcb cannot be moved to the trash."),
                          QStringLiteral("PCB File Delete"));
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
