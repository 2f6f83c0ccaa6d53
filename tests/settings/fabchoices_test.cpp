/*
 * Checks how the fabrication choices are read from and written to a one-line file of words, where
 * the mask carries a number. The fixture works in a directory inside a temporary one, which starts
 * out missing, and the tests compare whole FabChoices values.
 */
#include "settings/fabchoices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk {
namespace {

class FabChoicesFile : public ::testing::Test {
protected:
    std::string dir() const { return m_temp.path().toStdString() + "/config/veskhandler/"; }
    void put(const QByteArray &bytes) {
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir())));
        QFile file(QString::fromStdString(dir()) + "VeskHandlerFab.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir m_temp;
    FileTable m_files;
};

// The expected values stand in the order gerber, fab, mask, openvias. A mask that is refused
// leaves 4 and does not spoil the other words: "mask=-1 gerber" still chooses gerber.
TEST_F(FabChoicesFile, ReadsTheWordsOfItsLine) {
    struct Case {
        const char *bytes;
        FabChoices expected;
    } cases[] = {
        {"gerber fab openvias mask=3.5\r\n", {true, true, 3.5, true}},
        {"mask=0 fab\n", {false, true, 0, false}},
        {"", {}},
        {"mask=-1 gerber\r\n", {true, false, 4, false}},    // no expansion below zero
        {"mask=2x mask=1e9\r\n", {false, false, 4, false}}, // nor one that is no number or huge
        {"Gerber zip\r\nfab\r\n", {}},                      // words it does not know; one line
    };
    for (const Case &c : cases) {
        put(c.bytes);
        const auto read = LoadFabChoices(m_files, dir());
        ASSERT_TRUE(read.ok()) << c.bytes << read.error().message;
        EXPECT_EQ(read.value(), c.expected) << c.bytes;
    }
}

// A missing file, here with its directory missing too, is no error.
TEST_F(FabChoicesFile, WithoutTheFileTheDefaults) {
    const auto read = LoadFabChoices(m_files, dir());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), FabChoices{});
}

TEST_F(FabChoicesFile, WritesOneLineThatReadsBack) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir())));
    // 0.125 is exact in binary, so the value read back can be compared for equality. The false
    // gerber shows in the file as a missing word.
    const FabChoices choices{false, true, 0.125, true};
    ASSERT_TRUE(SaveFabChoices(m_files, dir(), choices).ok());
    QFile file(QString::fromStdString(dir()) + "VeskHandlerFab.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "fab openvias mask=0.125\r\n");
    EXPECT_EQ(LoadFabChoices(m_files, dir()).value(), choices);
}

} // namespace
} // namespace vesk
