#pragma once

#include <string>

namespace vesk {

// "vesk-drill" and its version, as the added outputs name their maker.
std::string programName();

} // namespace vesk
