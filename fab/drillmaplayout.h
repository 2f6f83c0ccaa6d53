#pragma once

#include "board/drillholes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk {

// The geometry the drill map shares between its SVG file and the window, so
// both show the same picture. Units are board units (mil); y points up.

struct MapColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::string_view hex; // "#rrggbb"
};

// Okabe and Ito's palette, which readers with any common colour-vision
// deficiency can tell apart. Black is kept for unsized holes and warnings.
inline constexpr std::array<MapColour, 7> ToolPalette{{
    {0x00, 0x72, 0xB2, "#0072B2"}, // blue
    {0xE6, 0x9F, 0x00, "#E69F00"}, // orange
    {0x00, 0x9E, 0x73, "#009E73"}, // bluish green
    {0xCC, 0x79, 0xA7, "#CC79A7"}, // reddish purple
    {0x56, 0xB4, 0xE9, "#56B4E9"}, // sky blue
    {0xD5, 0x5E, 0x00, "#D55E00"}, // vermillion
    {0xF0, 0xE4, 0x42, "#F0E442"}, // yellow
}};

inline constexpr MapColour MapBackground{0xFF, 0xFF, 0xFF, "#FFFFFF"};
inline constexpr MapColour BoardOutlineColour{0xB0, 0xB0, 0xB0, "#B0B0B0"};
inline constexpr MapColour HoleOutline{0x20, 0x20, 0x20, "#202020"};
inline constexpr MapColour UnsizedColour{0x00, 0x00, 0x00, "#000000"};
inline constexpr MapColour WarningColour{0x00, 0x00, 0x00, "#000000"};

// The colour of the tool at index (0 for the first tool); past the palette
// the colours repeat, and the legend's tool numbers tell them apart.
inline const MapColour &toolColour(std::size_t index) {
    return ToolPalette[index % ToolPalette.size()];
}

struct MapRect {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};

struct DrillMapLayout {
    MapRect board;        // the board's extent
    MapRect view;         // what the map shows: the extent and a margin
    double crossMil = 0;  // half the arm of an unsized hole's cross
    double markerMil = 0; // half the size of a warning's marker
    double lineMil = 0;   // width of thin lines (outlines, the drilling path)
};

// The extent of every record with x and y, the largest hole and a margin
// that keeps each hole and marker inside the view.
DrillMapLayout layOutDrillMap(const BoardDrill &board);

} // namespace vesk
