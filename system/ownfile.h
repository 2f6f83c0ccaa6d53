#pragma once

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vesk {

// The hidden files beside a board are trusted only when this program could
// have made them: a regular file (not a link, a FIFO or a device) owned by
// the user running. Where the system has no owners, a regular file.
bool isOwnRegularFile(const std::filesystem::path &path);

// Whether anything at all stands under the name, a dangling link included.
bool nameIsTaken(const std::filesystem::path &path);

// Reads an own regular file of at most limit bytes, never following a link
// and never waiting on a FIFO or a device opened under its name. The error's
// message is the reason alone; the caller names the file.
Result<std::string> readOwnRegularFile(const std::filesystem::path &path, std::size_t limit);

// What tells one file from another under the same name: a file replaced by
// a rename, or rewritten in place, differs from before.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};
Result<FileIdentity> fileIdentity(const std::filesystem::path &path);

} // namespace vesk
