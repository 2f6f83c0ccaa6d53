// libFuzzer target: ItemReader's AtEnd, ReadItem and ReadLine over arbitrary
// bytes, compared call by call with the in-memory model of the item rules.

#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path scratchFile() {
    return std::filesystem::temp_directory_path() /
           ("vesk-fuzz-itemreader-" + std::to_string(getpid()) + ".txt");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::filesystem::path file = scratchFile();
    const std::string failure = vesk::fuzzcheck::checkItemReader(
        std::string_view(reinterpret_cast<const char *>(data), size), file);
    if (!failure.empty()) {
        std::fprintf(stderr, "item reader check failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
