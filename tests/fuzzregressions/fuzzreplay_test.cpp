/*
 * Replays stored fuzz inputs as ordinary tests. The regular files under corpus and regressions for
 * a target are gathered, sorted by path, read whole and handed to that target's checker, whose
 * returned text is shown with the input's path on a mismatch. The checkers work in a directory
 * named by process id, made before each test and removed after it, so two runs at once do not
 * share files.
 */
#include "checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vesk::fuzzcheck::checkConversion;
using vesk::fuzzcheck::checkItemReader;
using vesk::fuzzcheck::inflate;
using vesk::fuzzcheck::LargeBoard;
using vesk::fuzzcheck::readFile;

std::vector<fs::path> inputsOf(const std::string &target) {
    std::vector<fs::path> inputs;
    for (const char *kind : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(VESK_FUZZ_INPUTS) / kind / target;
        // A missing directory makes the iterator throw, so both kinds must exist for a target,
        // even if one holds nothing but a dot file.
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
                inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class FuzzReplay : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("vesk-fuzzreplay-" + std::to_string(getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(FuzzReplay, ItemReaderAgreesWithTheItemRules) {
    const auto inputs = inputsOf("itemreader");
    // With no inputs the loop below would pass without checking anything.
    ASSERT_FALSE(inputs.empty());
    for (const fs::path &input : inputs)
        EXPECT_EQ(checkItemReader(readFile(input).value(), m_dir / "items.txt"), "") << input;
}

TEST_F(FuzzReplay, EveryBoardConvertsExactlyOrFailsLeavingOldFiles) {
    const auto inputs = inputsOf("conversion");
    ASSERT_FALSE(inputs.empty());
    for (const fs::path &input : inputs) {
        const std::string bytes = readFile(input).value();
        for (const bool seedOldFiles : {false, true})
            EXPECT_EQ(checkConversion(bytes, m_dir / "board", seedOldFiles), "")
                << input << (seedOldFiles ? " over old derived files" : "");
        EXPECT_EQ(checkConversion(inflate(bytes, LargeBoard), m_dir / "board", false), "")
            << input << " inflated to a board scanned in slices";
    }
}

} // namespace
