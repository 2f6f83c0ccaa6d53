#pragma once

#include <string>
#include <string_view>

namespace vesk {

// The SHA-256 of bytes, as 64 lower-case hex digits (sha256sum's form).
std::string sha256Hex(std::string_view bytes);

} // namespace vesk
