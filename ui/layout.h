#pragma once

#include "platform/screen.h"

#include <string_view>
#include <vector>

namespace vesk {

// The main window's proportional layout, as plain arithmetic on twips so that
// it can be checked without a window.

// The font size in points for every control the layout sizes: 14 above 16000
// twips of screen width, 10 above 10000, 8 above 8000, else 6.
int computeFontStep(float screenWidthTwips);

// The outer size the window asks for: half the screen's width, seven tenths
// of its height.
TwipsSize windowSizeFor(TwipsSize screen);

struct TwipsPoint {
    float left = 0;
    float top = 0;
};

// Where a window of the size it really took sits centred on the screen.
TwipsPoint centredOrigin(TwipsSize screen, TwipsSize taken);

enum class LayoutProperty { Width, Height, Top, Left, FontSize };

struct LayoutAssignment {
    std::string_view control;
    LayoutProperty property;
    float value;
};

// Every assignment of the layout in the order it is made: the rows from top
// to bottom, within a row width, height, top, left, font size.
std::vector<LayoutAssignment> layoutAssignments(TwipsSize outer, int fontStep);

} // namespace vesk
