#include "files/itemwriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The point file of a large board is written on a thread of the writer's own;
// a write that fails there is reported when the writer is committed, as one
// on the calling thread is, and the old file stays. Run in a child process,
// under a file size limit of its own.
TEST(BackgroundWrite, AFailedWriteIsReportedAtTheCommitAndTheOldFileStays) {
    const fs::path dir = fs::temp_directory_path() / ("vesk-bg-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "board.txt";
    const std::string old = "old points\r\n";
    {
        std::FILE *file = std::fopen(target.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(old.data(), 1, old.size(), file);
        std::fclose(file);
    }
    const auto writeOverTheLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1 << 16, 1 << 16};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            std::_Exit(3);
        auto writer = ItemWriter::open(target.string());
        if (!writer)
            std::_Exit(4);
        std::vector<ItemWriter::Block> blocks;
        for (int i = 0; i < 2; ++i) {
            ItemWriter::Block block{ByteBuffer(1 << 17), 1 << 17};
            std::memset(block.bytes.data(), 'x', block.size);
            blocks.push_back(std::move(block));
        }
        writer.value()->writeInBackground(std::move(blocks));
        const Status committed = writer.value()->commit();
        const bool reported =
            !committed && committed.error().message.find("board.txt: cannot be written: File "
                                                         "too large") != std::string::npos;
        std::_Exit(reported ? 0 : 1);
    };
    EXPECT_EXIT(writeOverTheLimit(), ::testing::ExitedWithCode(0), "");
    std::string kept(old.size() + 1, '\0');
    std::FILE *file = std::fopen(target.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    kept.resize(std::fread(kept.data(), 1, kept.size(), file));
    std::fclose(file);
    EXPECT_EQ(kept, old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "a temporary file was left";
    fs::remove_all(dir);
}

} // namespace
} // namespace vesk
