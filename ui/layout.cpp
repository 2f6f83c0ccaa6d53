/*
 * Computes the main window's size, position and font step, and the geometry of its controls, from
 * sizes in twips. A table of factors is multiplied by the window's outer size, and the products
 * are returned as a flat, ordered list for the caller to apply. Nothing here keeps state or
 * touches a widget.
 */
#include "ui/layout.h"

#include <array>
#include <optional>

namespace vesk {

namespace {

// One row of the layout table: each factor is multiplied by the window's outer
// width W (width, left) or height H (height, top); an empty factor leaves
// that property as designed.
struct LayoutRow {
    std::string_view control;
    std::optional<float> width;
    std::optional<float> height;
    std::optional<float> top;
    std::optional<float> left;
    bool takesFontStep;
};

// These rows give 78 assignments: 16 times 4, less Drive1's empty height, plus 15 font sizes, as
// Label2 takes none.
constexpr std::array<LayoutRow, 16> Rows = {{
    {"Command1", 0.2F, 0.1F, 0.0F, 0.7F, true},
    {"Command2", 0.2F, 0.1F, 0.11F, 0.7F, true},
    {"CreateNCDrillFile", 0.2F, 0.1F, 0.22F, 0.7F, true},
    {"refresh_file_list", 0.2F, 0.1F, 0.33F, 0.7F, true},
    {"Command3", 0.2F, 0.1F, 0.44F, 0.7F, true},
    {"Command4", 0.3F, 0.065F, 0.84F, 0.3F, true},
    {"Text1", 0.6F, 0.065F, 0.56F, 0.0F, true},
    {"Text2", 0.6F, 0.065F, 0.7F, 0.0F, true},
    {"Text3", 0.2F, 0.065F, 0.84F, 0.0F, true},
    {"Label1", 0.3F, 0.065F, 0.52F, 0.0F, true},
    {"Label2", 0.3F, 0.065F, 0.65F, 0.0F, false},
    {"Label3", 0.3F, 0.065F, 0.79F, 0.0F, true},
    {"Label4", 0.2F, 0.2F, 0.75F, 0.7F, true},
    {"Drive1", 0.3F, std::nullopt, 0.0F, 0.0F, true},
    {"Dir1", 0.3F, 0.4F, 0.07F, 0.0F, true},
    {"File1", 0.3F, 0.57F, 0.0F, 0.3F, true},
}};

} // namespace

// A width exactly on a limit takes the smaller step: 16000 gives 10, not 14.
int computeFontStep(float screenWidthTwips) {
    if (screenWidthTwips > 16000.0F)
        return 14;
    if (screenWidthTwips > 10000.0F)
        return 10;
    if (screenWidthTwips > 8000.0F)
        return 8;
    return 6;
}

TwipsSize windowSizeFor(TwipsSize screen) {
    return {screen.width * 0.5F, screen.height * 0.7F};
}

// A window larger than the screen gets a negative origin: 12000 wide on 10000 gives left -1000.
TwipsPoint centredOrigin(TwipsSize screen, TwipsSize taken) {
    return {(screen.width - taken.width) / 2.0F, (screen.height - taken.height) / 2.0F};
}

// For an outer size of 10000 by 7000, Command2 gets width 2000, height 700, top 770 and left 7000.
std::vector<LayoutAssignment> layoutAssignments(TwipsSize outer, int fontStep) {
    std::vector<LayoutAssignment> assignments;
    for (const LayoutRow &row : Rows) {
        auto assign = [&](LayoutProperty property, std::optional<float> factor, float base) {
            if (factor)
                assignments.push_back({row.control, property, *factor * base});
        };
        assign(LayoutProperty::Width, row.width, outer.width);
        assign(LayoutProperty::Height, row.height, outer.height);
        assign(LayoutProperty::Top, row.top, outer.height);
        assign(LayoutProperty::Left, row.left, outer.width);
        if (row.takesFontStep)
            assignments.push_back(
                {row.control, LayoutProperty::FontSize, static_cast<float>(fontStep)});
    }
    return assignments;
}

} // namespace vesk
