#pragma once

#include <cstring>
#include <string_view>

namespace vesk {

// Copies bytes to out and returns the end of the copy. Coordinates are a few
// bytes long, where a call to memcpy costs more than the copy itself.
inline char *copyBytes(char *out, std::string_view bytes) {
    const std::size_t n = bytes.size();
    const char *in = bytes.data();
    if (n >= 8 && n <= 16) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = in[i];
    } else {
        std::memcpy(out, in, n);
    }
    return out + n;
}

} // namespace vesk
