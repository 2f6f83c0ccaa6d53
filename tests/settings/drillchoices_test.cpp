/*
 * Checks how the drill choices are read from and written to a one-line text file of words. The
 * fixture gives a settings directory inside a temporary one; tests either put bytes there and load
 * them, or save choices and compare the file's bytes before loading them again.
 */
#include "settings/drillchoices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk {
namespace {

class DrillChoicesFile : public ::testing::Test {
protected:
    // Does not exist until put or a save makes it. The trailing slash lets a file name be added
    // directly.
    std::string dir() const { return m_temp.path().toStdString() + "/config/veskhandler/"; }
    // Opening for writing empties the file, so each case replaces the bytes of the last, and the
    // file is closed on return, before it is loaded.
    void put(const QByteArray &bytes) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir())));
        QFile file(QString::fromStdString(dir()) + "VeskHandlerDrill.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir m_temp;
    FileTable m_files;
};

// Words are matched by case and only the first line counts: "Excellon map later" chooses nothing,
// and "report" on the line after it is ignored.
TEST_F(DrillChoicesFile, ReadsTheWordsOfItsLine) {
    struct Case {
        const char *bytes;
        bool excellon, report, shortest;
    } cases[] = {
        {"excellon report shortest\r\n", true, true, true},
        {"report\r\n", false, true, false},
        {"shortest  excellon\n", true, false, true}, // any order, LF alone
        {"\r\n", false, false, false},
        {"", false, false, false},                                 // no line at all
        {"Excellon map later\r\nreport\r\n", false, false, false}, // words it does not know
    };
    for (const Case &c : cases) {
        put(c.bytes);
        const auto read = LoadDrillChoices(m_files, dir());
        ASSERT_TRUE(read.ok()) << c.bytes << read.error().message;
        EXPECT_EQ(read.value().excellon, c.excellon) << c.bytes;
        EXPECT_EQ(read.value().report, c.report) << c.bytes;
        EXPECT_EQ(read.value().order == DrillOrder::Shortest, c.shortest) << c.bytes;
        // Loading must leave no file open in the table.
        EXPECT_EQ(m_files.openCount(), 0);
    }
}

TEST_F(DrillChoicesFile, MissingMeansNothingChosenAndSavingMakesTheDirectory) {
    const auto none = LoadDrillChoices(m_files, dir());
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value().any());
    AddedOutputs choices;
    choices.report = true;
    choices.order = DrillOrder::Shortest;
    ASSERT_TRUE(SaveDrillChoices(m_files, dir(), choices).ok());
    QFile file(QString::fromStdString(dir()) + "VeskHandlerDrill.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "report shortest\r\n");
    const auto back = LoadDrillChoices(m_files, dir());
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.value().report);
    EXPECT_FALSE(back.value().excellon);
}

} // namespace
} // namespace vesk
