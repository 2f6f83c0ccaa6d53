#include "settings/settings.h"

#include "base/nativepath.h"
#include "files/outputset.h"

#include <QDir>

#include <filesystem>
#include <system_error>
#include <utility>

namespace vesk {

namespace {

Error cannotSave(const std::string &path, const Error &cause) {
    return Error{cause.kind, path + ": cannot be saved: " + cause.message};
}

} // namespace

Result<std::string> ReadSettingsFile(FileTable &files, const std::string &path) {
    const auto number = files.FreeFileNumber();
    if (!number)
        return Error{number.error().kind, path + ": cannot be read: " + number.error().message};
    const int n = number.value();
    if (Status opened = files.OpenForInput(n, path); !opened)
        return opened.error();
    // A file without a single character has no line to give, not an empty one.
    if (files.AtEnd(n)) {
        files.AbandonFile(n);
        return Error{ErrorKind::AtEndOfFile, path + ": is empty: it holds no line"};
    }
    auto line = files.ReadLine(n);
    const Status closed = files.CloseFile(n);
    if (!line)
        return line.error();
    if (!closed)
        return closed.error();
    return std::move(line.value().text);
}

Status CreateSettingsDir(const std::string &dir) {
    if (dir.empty())
        return Error{ErrorKind::BadArgument, "no settings directory is given"};
    auto target = toFsPath(dir);
    // The final separator would leave an empty last part.
    if (!target.has_filename())
        target = target.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    if (!ec && !std::filesystem::is_directory(target, ec))
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        return Error{ErrorKind::CannotOpen,
                     dir + ": the directory cannot be made: " + ec.message()};
    return {};
}

Status WriteSettingsFile(FileTable &files, const std::string &dir, std::string_view fileName,
                         std::string_view value) {
    const std::string path = dir + std::string(fileName);
    // Reading stops at the first line end, and a Ctrl-Z ends the file.
    if (value.find_first_of("\r\n\x1a") != std::string_view::npos)
        return Error{ErrorKind::BadArgument,
                     path + ": cannot be saved: the path holds a line break or a Ctrl-Z"};

    const auto number = files.FreeFileNumber();
    if (!number)
        return cannotSave(path, number.error());
    const int n = number.value();

    std::error_code ec;
    if (!std::filesystem::exists(toFsPath(dir), ec)) {
        // The first save on this machine: the directory is not there yet.
        if (Status made = CreateSettingsDir(dir); !made)
            return cannotSave(path, made.error());
    }
    // Held while the file is replaced, against a second program saving the
    // same file; the claim removes the hidden temporaries a killed save of
    // this file left.
    const Result<OutputSet> claimed = OutputSet::claim(path);
    if (!claimed)
        return claimed.error();

    Status opened = files.OpenForOutput(n, path);
    if (!opened && opened.error().kind == ErrorKind::NotFound) {
        // The directory went away since: made once more.
        if (Status made = CreateSettingsDir(dir); !made)
            return cannotSave(path, made.error());
        opened = files.OpenForOutput(n, path);
    }
    if (!opened)
        return opened.error();

    if (Status written = files.WriteItems(n, {TextValue{std::string(value)}}); !written) {
        files.AbandonFile(n);
        return written.error();
    }
    // The close puts the new file in place in one rename.
    return files.CloseFile(n);
}

Status LoadSettings(FileTable &files, const std::string &dir, StoredPaths &paths) {
    paths = {};
    const std::pair<std::string_view, std::string *> order[] = {
        {EditorSettingsFile, &paths.EditorPath},
        {PrinterSettingsFile, &paths.PrinterPath},
        {PcbDirSettingsFile, &paths.PcbDirPath},
    };
    for (const auto &[fileName, setting] : order) {
        auto line = ReadSettingsFile(files, dir + std::string(fileName));
        if (!line)
            return line.error();
        *setting = std::move(line).value();
    }
    return {};
}

Result<std::string> directoryOfFile(std::string_view filePath, char separator) {
    const auto cut = filePath.rfind(separator);
    if (cut == std::string_view::npos) {
        std::string message = "\"";
        message.append(filePath).append("\" names no directory");
        return Error{ErrorKind::BadArgument, std::move(message)};
    }
    // A file in the root of a tree without drives: the root itself.
    if (cut == 0)
        return std::string(1, separator);
    return std::string(filePath.substr(0, cut));
}

Result<std::string> directoryOfFile(std::string_view filePath) {
    return directoryOfFile(filePath, QDir::separator().toLatin1());
}

} // namespace vesk
