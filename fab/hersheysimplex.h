#pragma once

#include <string_view>

namespace vesk {

// The Hershey simplex roman font file (rowmans.jhf), as the build read it
// from hershey-fonts-data; defined in the source the build generates.
std::string_view hersheySimplexJhf();

} // namespace vesk
