// The lock of a set of outputs through the system seam: a lock whose file
// was replaced while it was taken is taken again on the file the name now
// holds, and a lock the system refuses says why.

#include "files/outputset.h"
#include "recordingseam.h"
#include "system/filelock.h"
#include "tests/conversion/scratchdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <system_error>

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::RecordingSeam;
using testing::ScratchDir;

// What a holder that releases the lock just as another opens its file
// leaves: the file the other has open is no longer the one named. Where an
// open file cannot be removed (Windows) the name keeps its file, and the
// lock holds as well.
TEST(FileLockSeam, ALockOnAFileNoLongerNamedIsTakenAgainOnTheNamedOne) {
    ScratchDir dir;
    const fs::path path = dir.path() / ".b.vesk-lock";
    RecordingSeam seam;
    int taken = 0;
    seam.watch = [&](SystemCall call, const fs::path &locked) {
        if (call != SystemCall::TakeLock || taken++ > 0)
            return;
        std::error_code ec;
        fs::remove(locked, ec);
        std::ofstream(locked, std::ios::binary).put('x');
    };
    auto first = FileLock::acquire(path, std::chrono::milliseconds(0));
    ASSERT_TRUE(first.ok()) << first.error().message;
    seam.watch = nullptr;

    const auto second = FileLock::acquire(path, std::chrono::milliseconds(0));
    ASSERT_FALSE(second.ok()) << "two holders of one lock";
    EXPECT_TRUE(FileLock::isBusy(second.error())) << second.error().message;
}

struct RefusedLock {
    const char *name;
    int code;
    std::string message; // what claim() says, after the target's name
};

void PrintTo(const RefusedLock &row, std::ostream *out) {
    *out << row.name;
}

class ARefusedLock : public ::testing::TestWithParam<RefusedLock> {};

TEST_P(ARefusedLock, StopsTheClaimWithItsReason) {
    const RefusedLock &row = GetParam();
    ScratchDir dir;
    struct Refusing final : SystemSeam {
        int code = 0;
        int onCall(SystemCall call, const fs::path &) override {
            return call == SystemCall::TakeLock ? code : 0;
        }
    } refusing;
    refusing.code = row.code;
    const ScopedSystemSeam installed(refusing);
    const auto claimed = OutputSet::claim(dir.file("b.txt"), std::chrono::milliseconds(0));
    ASSERT_FALSE(claimed.ok());
    EXPECT_EQ(claimed.error().message, dir.file("b.txt") + ": " + row.message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ARefusedLock,
    ::testing::Values(
        RefusedLock{"HeldElsewhere", EWOULDBLOCK,
                    "another conversion is writing the same files; try again when it has "
                    "finished"},
        RefusedLock{"NoLocksLeft", ENOLCK,
                    "cannot be written: " + std::generic_category().message(ENOLCK)},
        RefusedLock{"WithoutAReason", -1,
                    "cannot be written: taking the lock failed, and the system gave no reason"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace vesk
