#pragma once

#include "base/result.h"
#include "files/filetable.h"

#include <array>
#include <exception>
#include <new>
#include <string>
#include <system_error>

namespace vesk {

// The engine's edge: runs work and turns what the standard library throws
// (memory that cannot be had, a thread that cannot start, any other failure
// it reports by exception) into an Error naming file, like every other
// failure. Files that work opened and left open are abandoned, so their
// temporary files go and the old outputs stay; files open before are kept.
template <typename Work>
auto guardFailures(FileTable &files, const std::string &file, Work work) -> decltype(work()) {
    std::array<bool, FileTable::MaxFiles + 1> openBefore{};
    for (int number = 1; number <= FileTable::MaxFiles; ++number)
        openBefore[static_cast<std::size_t>(number)] = files.isOpen(number);
    const auto dropOwnFiles = [&]() noexcept {
        for (int number = 1; number <= FileTable::MaxFiles; ++number) {
            if (!openBefore[static_cast<std::size_t>(number)])
                files.AbandonFile(number);
        }
    };
    try {
        return work();
    } catch (const std::bad_alloc &) {
        dropOwnFiles();
        return Error{ErrorKind::WriteFailed, file + ": not enough memory to convert it"};
    } catch (const std::system_error &failure) {
        dropOwnFiles();
        return Error{ErrorKind::WriteFailed, file + ": " + failure.code().message()};
    } catch (const std::exception &failure) {
        dropOwnFiles();
        return Error{ErrorKind::WriteFailed, file + ": " + failure.what()};
    }
}

} // namespace vesk
