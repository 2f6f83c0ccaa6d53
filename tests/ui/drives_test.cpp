#include "platform/drives.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace vesk {
namespace {

struct HoldingCase {
    const char *path;
    const char *drive;
};

class MountPointHoldingTest : public ::testing::TestWithParam<HoldingCase> {};

TEST_P(MountPointHoldingTest, TheLongestMountPointThePathLiesIn) {
    const QStringList mountPoints{"/", "/media/usb", "/media/usb2", "/home"};
    EXPECT_EQ(mountPointHolding(mountPoints, GetParam().path).toStdString(), GetParam().drive);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, MountPointHoldingTest,
    ::testing::Values(HoldingCase{"/media/usb2/boards/a.pcb", "/media/usb2"},
                      HoldingCase{"/media/usb/boards", "/media/usb"},
                      HoldingCase{"/media/usb", "/media/usb"},
                      HoldingCase{"/media/usb/", "/media/usb"},
                      // A name that only begins like a mount point is not in it.
                      HoldingCase{"/media/usbstick/x", "/"},
                      HoldingCase{"/home/../media/usb/x", "/media/usb"}, HoldingCase{"/etc", "/"},
                      HoldingCase{"", ""}));

TEST(SystemDrives, EveryDriveIsADirectoryAndOneHoldsTheCurrentDirectory) {
    const SystemDrives drives;
    const QStringList listed = drives.drives();
    ASSERT_FALSE(listed.isEmpty());
    for (const QString &drive : listed)
        EXPECT_TRUE(QFileInfo(drives.rootOf(drive)).isDir()) << drive.toStdString();
    EXPECT_TRUE(listed.contains(drives.driveOf(QDir::currentPath())));
}

} // namespace
} // namespace vesk
