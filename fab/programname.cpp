#include "fab/programname.h"

// The library's own build names the version; a build of the same sources
// for another purpose (the fuzzers) need not.
#ifndef VESK_VERSION
#define VESK_VERSION "0"
#endif

namespace vesk {

std::string programName() {
    return std::string("vesk-drill ") + VESK_VERSION;
}

} // namespace vesk
