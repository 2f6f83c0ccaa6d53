/*
 * Gathers the arguments into strings, leaving out the first entry. On Windows the wide command
 * line is split and converted, with argv as the fallback when the split fails.
 */
#include "system/commandline.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace vesk {

namespace {

std::vector<std::string> narrowArguments(int argc, char **argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

#ifdef _WIN32
std::string toUtf8(const wchar_t *wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminating null: 1 is an empty text, 0 a failed conversion.
    if (size <= 1)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    // Drops that null from the string: "ab" has size 3 and is cut to 2.
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}
#endif

} // namespace

std::vector<std::string> commandLineArguments(int argc, char **argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return narrowArguments(argc, argv);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
#else
    return narrowArguments(argc, argv);
#endif
}

} // namespace vesk
