/*
 * Turns mil figures given as text into points, and a layer image into its Gerber text or lines,
 * recording a GoogleTest failure and carrying on with a default or empty value when a step fails.
 */
#pragma once

#include "fab/gerberwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vesk::testing {

inline Mil mil(std::string_view text) {
    const Result<Mil> value = Mil::fromText(text);
    EXPECT_TRUE(value.ok()) << text;
    return value ? value.value() : Mil{};
}

inline Point at(std::string_view x, std::string_view y) {
    return {mil(x), mil(y)};
}

// The file's lines, each of which must end in CR LF.
inline std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        EXPECT_NE(end, std::string_view::npos) << "a last line without CR LF";
        const std::string_view line = text.substr(0, end);
        EXPECT_EQ(line.find('\n'), std::string_view::npos) << "a bare line feed";
        lines.emplace_back(line);
        // With no CR LF left, end is npos, and npos + 2 would wrap round to 1; taking all that is
        // left ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return lines;
}

inline std::string layerText(const LayerImage &image,
                             std::string_view fileFunction = "Copper,L1,Top",
                             FilePolarity polarity = FilePolarity::Positive) {
    const Result<std::string> text =
        gerberText(image, {std::string(fileFunction), polarity, "", "fixture.pcb"});
    // The error is read only when there is one.
    EXPECT_TRUE(text.ok()) << (text ? "" : text.error().message);
    return text ? text.value() : std::string();
}

} // namespace vesk::testing
