/*
 * Checks how a path is matched to the drive it lies on, first against a fixed list of mount points
 * and then on the machine that runs the test. The fixed cases need no such mounts, as the list is
 * passed in. The last test asserts only what holds on any machine, since the drives found there
 * differ.
 */
#include "platform/nativepaths.h"
#include "platform/systemdrives.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vesk {
namespace {

struct HoldingCase {
    const char *name; // the case's name in the test list
    const char *path;
    const char *drive;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const HoldingCase &holding, std::ostream *out) {
    *out << holding.name;
}

class MountPointHoldingTest : public ::testing::TestWithParam<HoldingCase> {};

TEST_P(MountPointHoldingTest, TheLongestMountPointThePathLiesIn) {
    // The root holds every absolute path and /media/usb is a prefix of /media/usb2, so neither the
    // first match nor a bare prefix test would give the right answer.
    const QStringList mountPoints{"/", "/media/usb", "/media/usb2", "/home"};
    EXPECT_EQ(mountPointHolding(mountPoints, GetParam().path).toStdString(), GetParam().drive);
}

// For example, /home/../media/usb/x is resolved to /media/usb/x before matching, so it belongs to
// /media/usb and not to /home. An empty path gives an empty drive, not the root.
INSTANTIATE_TEST_SUITE_P(
    Paths, MountPointHoldingTest,
    ::testing::Values(HoldingCase{"FileOnTheLongerOfTwoLikeNames", "/media/usb2/boards/a.pcb",
                                  "/media/usb2"},
                      HoldingCase{"DirectoryBelowTheMountPoint", "/media/usb/boards", "/media/usb"},
                      HoldingCase{"TheMountPointItself", "/media/usb", "/media/usb"},
                      HoldingCase{"TheMountPointWithASlash", "/media/usb/", "/media/usb"},
                      // A name that only begins like a mount point is not in it.
                      HoldingCase{"NameThatOnlyBeginsLikeAMountPoint", "/media/usbstick/x", "/"},
                      HoldingCase{"PathThroughDotDot", "/home/../media/usb/x", "/media/usb"},
                      HoldingCase{"OnlyTheRootHoldsIt", "/etc", "/"},
                      HoldingCase{"EmptyPath", "", ""}),
    [](const ::testing::TestParamInfo<HoldingCase> &info) { return std::string(info.param.name); });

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
