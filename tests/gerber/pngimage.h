#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::testing {

// The picture in a PNG file of 8-bit RGB or RGBA, as gerbv writes it: a
// pixel is lit when its red is above half.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> red; // row by row from the top

    bool lit(int column, int row) const {
        return column >= 0 && row >= 0 && column < width && row < height &&
               red[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(column)] > 127;
    }
};

// Empty (no width) with a message in error when the file is not such a PNG.
PngImage readPng(const std::string &path, std::string &error);

} // namespace vesk::testing
