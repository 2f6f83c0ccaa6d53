#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vesk {

// Paths travel through the system as UTF-8 text; the file system wants its
// own form (wide characters on some platforms).
inline std::filesystem::path toFsPath(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t *>(utf8.data()), utf8.size()));
}

inline std::string fromFsPath(const std::filesystem::path &path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char *>(text.data()), text.size());
}

// The reason an open or a write failed, in words, from the C library's last error.
std::string lastSystemReason();

} // namespace vesk
