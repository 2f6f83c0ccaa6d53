#pragma once

#include "filetable.h"
#include "result.h"

#include <string>
#include <string_view>

namespace vesk {

// The three remembered paths, empty until read.
struct StoredPaths {
    std::string EditorPath;
    std::string PrinterPath;
    std::string PcbDirPath;
};

inline constexpr std::string_view EditorSettingsFile = "VeskHandlerEdit.txt";
inline constexpr std::string_view PrinterSettingsFile = "VeskHandlerPrint.txt";
inline constexpr std::string_view PcbDirSettingsFile = "PcbDirPath.txt";

// The directory of the three settings files, with its final separator: on
// Windows the fixed "c:\program files\common files\veskhandler\", elsewhere
// the per-user configuration location.
std::string SettingsDir();

// Makes dir (and, where the platform needs it, its missing parents).
Status CreateSettingsDir(const std::string &dir);

// Replaces the whole content of dir + fileName with value and CR LF, in one
// step; makes dir first when it is missing.
Status WriteSettingsFile(FileTable &files, const std::string &dir, std::string_view fileName,
                         std::string_view value);

// Reads the first line of each file in the fixed order editor, printer, PCB
// directory into paths; stops at the first failure, which names the file.
// No file stays open either way.
Status LoadSettings(FileTable &files, const std::string &dir, StoredPaths &paths);

} // namespace vesk
