#pragma once

#include "base/result.h"

#include <filesystem>

namespace vesk {

// Puts a closed file's content on the disk, so that a crash or a power cut
// after a rename never leaves the renamed file empty. The error's message is
// the reason alone, never "Success" (where the system gives none, the step
// that failed); the caller names the file. The flush passes through the
// system seam (systemseam.h), as does syncDirectory's.
Status syncFile(const std::filesystem::path &file);

// Asks the system to start writing a file's content to the disk now, so
// that a syncFile() later has less to wait for. Only a hint: where the
// system has no such request, or it fails, nothing happens.
void startWritingToDisk(const std::filesystem::path &file) noexcept;

// Gives back the memory in which the system keeps a file's content, for a
// file about to be replaced: its content on the disk stays as it is. Only a
// hint, as startWritingToDisk() is.
void forgetCachedContent(const std::filesystem::path &file) noexcept;

// Puts a directory's entries (renames, new and removed names) on the disk.
// Where the system keeps no separate directory data to flush, this succeeds.
Status syncDirectory(const std::filesystem::path &directory);

} // namespace vesk
