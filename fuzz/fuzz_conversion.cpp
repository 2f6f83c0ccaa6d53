// libFuzzer target: the whole conversion of arbitrary bytes as a board. Each
// input either converts, with its three files as the model gives them, or
// fails with an error naming the board and leaves every derived file as it
// was. Built a second time as fuzz_largeboard, where each input becomes a
// board large enough to be scanned in slices.

#include "checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path scratchDir() {
    return std::filesystem::temp_directory_path() /
           ("vesk-fuzz-conversion-" + std::to_string(getpid()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::filesystem::path dir = scratchDir();
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
#ifdef VESK_FUZZ_LARGE_BOARDS
    const std::string failure = vesk::fuzzcheck::checkConversion(
        vesk::fuzzcheck::inflate(bytes, vesk::fuzzcheck::LargeBoard), dir, false);
#else
    const std::string failure = vesk::fuzzcheck::checkConversion(bytes, dir, size % 2 == 1);
#endif
    if (!failure.empty()) {
        std::fprintf(stderr, "conversion check failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
