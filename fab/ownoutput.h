#pragma once

#include <string>

namespace vesk {

// True when the file begins as this tool's Excellon file ("M48", then its
// comment line) or drill report (its title line) begins. Wash takes a .drl
// or .drr only then: a drill file that another program wrote is never its
// to delete. False for a file that cannot be read.
bool isOwnDrillOutput(const std::string &path);

} // namespace vesk
