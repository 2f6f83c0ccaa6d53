#pragma once

#include "base/result.h"
#include "files/filetable.h"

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

// The settings directory itself is the platform's choice: SettingsDir() in
// platform/settingsdir.h. Every function here is given it, with its final
// separator.

// Makes dir and its missing parents: a fresh account may have no ~/.config
// yet. A directory that is already there is no failure.
Status CreateSettingsDir(const std::string &dir);

// Replaces the whole content of dir + fileName (dir ends with its separator)
// with value and CR LF, in one step: a failed or interrupted save leaves the
// old file as it was. Makes dir first when it is missing. A value holding a
// line end or a Ctrl-Z is refused, since it could not be read back whole.
// Every failure names the settings file.
Status WriteSettingsFile(FileTable &files, const std::string &dir, std::string_view fileName,
                         std::string_view value);

// The first line of the settings file at path, through the file table; a
// file without a single character fails, since it holds no line.
Result<std::string> ReadSettingsFile(FileTable &files, const std::string &path);

// Reads the first line of each file in the fixed order editor, printer, PCB
// directory into paths, which it empties first; stops at the first failure
// (a missing directory or file, or a file with no line in it), which names
// the file. Never creates anything, and no file stays open either way.
Status LoadSettings(FileTable &files, const std::string &dir, StoredPaths &paths);

// The directory of a chosen file as PcbDirPath stores it: everything before
// the last separator, without it. A file in the root of a drive gives the
// drive alone ("c:"); a file in "/" gives "/". Fails when the name holds no
// separator.
Result<std::string> directoryOfFile(std::string_view filePath, char separator);
// The same with the platform's own separator.
Result<std::string> directoryOfFile(std::string_view filePath);

} // namespace vesk
