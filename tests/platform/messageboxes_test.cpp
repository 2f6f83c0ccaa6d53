/*
 * Opens real message boxes and answers them as a user would. testing::answerBox polls for the
 * modal box, hands it to a callback that presses a key or a button, and returns what the call that
 * opened the box gave. The tests cover which answers to a question count as yes, and that text is
 * shown without being read as markup.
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

// answerBox fills parentSeen before act runs; it keeps the caller's value if no box comes up.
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

// Return presses the default button, so the Enter case holds that default to something other than
// Yes.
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

// A board's path or a pad's name that looks like markup reads as it stands,
// in every kind of box.
TEST(MessageBoxes, ShowTheirTextAsPlainText) {
    // Holds a tag, a line break and an entity, which rich text would show differently.
    const QString text = QStringLiteral("boards<h1>/b.fin\n<img src=\"x.png\">&amp;");
    QtMessageBoxes boxes;
    const struct {
        const char *what;
        std::function<void(QWidget *)> show;
    } kinds[] = {
        {"message",
         [&](QWidget *w) {
             boxes.showMessage(w, text, "t", MessageIcon::Critical);
         }},
        {"question",
         [&](QWidget *w) {
             boxes.askYesNo(w, text, "t");
         }},
        {"offering",
         [&](QWidget *w) {
             boxes.showMessageOffering(w, text, "t", MessageIcon::None, "Go");
         }},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.what);
        // Starts as the wrong format, so the check below cannot pass if the callback never ran.
        Qt::TextFormat format = Qt::RichText;
        QString shown;
        const QWidget *parent = nullptr;
        testing::answerBox(
            [&](QMessageBox &box) {
                format = box.textFormat();
                shown = box.text();
                // The modal call returns only once the box is closed, so its format and text are
                // copied out first.
                box.close();
            },
            [&](QWidget *window) {
                kind.show(window);
                // answerBox needs a bool from this callback; the value is not used here.
                return true;
            },
            &parent);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(shown, text);
    }
}

} // namespace
} // namespace vesk
