/*
 * Builds the paths of a board and its three derived files by plain string work, without looking at
 * the disk. checkBoardFileName() should pass a name before its paths are used, since the
 * derivation itself cuts three characters whatever they are.
 */
#include "drillfiles/drillpaths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vesk {

namespace {

// Only the name is lowered, so extension must be given in lower case: "A.TXT" matches ".txt".
bool endsWithExtension(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size())
        return false;
    const auto tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

} // namespace

DrillPaths deriveDrillPaths(std::string_view directory, std::string_view fileName) {
    DrillPaths paths;
    paths.PcbPath.reserve(directory.size() + fileName.size() + 1);
    paths.PcbPath.append(directory);
    paths.PcbPath += static_cast<char>(std::filesystem::path::preferred_separator);
    paths.PcbPath.append(fileName);
    // The dot stays in the stem: "boards" and "main.pcb" on Linux give "boards/main." and so
    // "boards/main.txt". The min keeps a path shorter than three characters from wrapping the
    // length around.
    const std::string_view stem =
        std::string_view(paths.PcbPath)
            .substr(0, paths.PcbPath.size() - std::min<std::size_t>(3, paths.PcbPath.size()));
    paths.TxtPath = std::string(stem) + "txt";
    const std::string_view txtStem =
        std::string_view(paths.TxtPath).substr(0, paths.TxtPath.size() - 3);
    paths.SrtPath = std::string(txtStem) + "srt";
    paths.FinPath = std::string(txtStem) + "fin";
    return paths;
}

DrillPaths deriveDrillPaths(std::string_view directory, std::string_view fileName,
                            std::string_view outputDirectory) {
    DrillPaths paths = deriveDrillPaths(outputDirectory, fileName);
    // The first call put the board in outputDirectory too, so its path is derived again from its
    // real directory.
    paths.PcbPath = deriveDrillPaths(directory, fileName).PcbPath;
    return paths;
}

Status checkBoardFileName(std::string_view directory, std::string_view fileName) {
    const std::string where = std::string(directory);
    if (fileName.empty())
        return Error{ErrorKind::BadArgument, where + ": no board file is selected"};
    const std::string path = deriveDrillPaths(directory, fileName).PcbPath;
    // Five characters leave at least one before the dot: "a.pcb" passes, ".pcb" does not, and
    // "main.gerber" fails because its fourth character from the end is no dot.
    if (fileName.size() < 5 || fileName[fileName.size() - 4] != '.')
        return Error{ErrorKind::BadArgument,
                     path + ": a board file's name must end in a three-letter extension such as "
                            ".pcb, so that its drill files can be named beside it"};
    for (const std::string_view derived : {".txt", ".srt", ".fin"}) {
        if (endsWithExtension(fileName, derived))
            return Error{ErrorKind::BadArgument,
                         path + ": has the extension of a derived file; converting it would "
                                "overwrite the board itself"};
    }
    return {};
}

} // namespace vesk
