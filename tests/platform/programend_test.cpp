#include "platform/qtprogramend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace vesk {
namespace {

// A window that turns every close down, as one asking "Save changes?" would.
class StubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// Runs the event loop until it is left, or reports -1 after a generous
// deadline so that a loop nobody ends fails the test instead of hanging it.
int runEventLoop() {
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    deadline.start(20000);
    return QApplication::exec();
}

class ProgramEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        plain.show();
        stubborn.show();
    }

    QWidget plain;
    StubbornWindow stubborn;
};

TEST_F(ProgramEndTest, ClosesEveryWindowAndLeavesTheLoop) {
    QtProgramEnd end;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        end.endProgram();
    });

    EXPECT_EQ(runEventLoop(), 0);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(plain.isVisible());
    EXPECT_FALSE(stubborn.isVisible());
}

TEST_F(ProgramEndTest, EndsTheLoopAtItsStartWhenAskedBeforeIt) {
    QtProgramEnd end;
    end.endProgram();
    EXPECT_FALSE(stubborn.isVisible());

    EXPECT_EQ(runEventLoop(), 0);
}

} // namespace
} // namespace vesk
