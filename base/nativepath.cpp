/*
 * Turns the calling thread's errno into words, with a fixed phrase for zero.
 */
#include "base/nativepath.h"

#include <cerrno>
#include <system_error>

namespace vesk {

std::string lastSystemReason() {
    const int code = errno;
    if (code == 0)
        return "cannot be opened";
    return std::generic_category().message(code);
}

} // namespace vesk
