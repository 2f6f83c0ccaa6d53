/*
 * Checks the arithmetic that places the window and its controls, with sizes in twips and no window
 * opened. The screen's width gives the font step, and its size gives the window's size and centred
 * origin. The outer frame is then reduced to a client area in pixels. Last, the window's size and
 * the font step are turned into a list of property assignments, which the tests filter by control
 * name.
 */
#include "ui/layout.h"
#include "ui/outerframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace vesk {
namespace {

struct ScreenCase {
    float widthTwips;
    int fontStep;
};

// Failures then name the screen width instead of showing the struct's bytes.
void PrintTo(const ScreenCase &c, std::ostream *out) {
    *out << c.widthTwips << " twips";
}

class FontStepTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FontStepTest, EachThresholdIsStrictlyGreater) {
    EXPECT_EQ(computeFontStep(GetParam().widthTwips), GetParam().fontStep);
}

// Each threshold is tested at its exact value and one twip above: 8000 still gives 6, and 8001
// gives 8. The last two are real screens at 15 twips a pixel: 640 pixels are 9600 twips, step 8,
// and 1024 are 15360, step 10.
INSTANTIATE_TEST_SUITE_P(Screens, FontStepTest,
                         ::testing::Values(ScreenCase{8000, 6}, ScreenCase{8001, 8},
                                           ScreenCase{10000, 8}, ScreenCase{10001, 10},
                                           ScreenCase{16000, 10}, ScreenCase{16001, 14},
                                           ScreenCase{640 * 15, 8}, ScreenCase{1024 * 15, 10}));

TEST(WindowPlacement, HalfTheWidthSevenTenthsTheHeightCentred) {
    // The screen is 15360 by 11520 twips. Half the width is 7680 and 0.7 of the height is 8064,
    // which leaves margins of (15360 - 7680) / 2 = 3840 and (11520 - 8064) / 2 = 1728.
    const TwipsSize screen{1024 * 15, 768 * 15};
    const TwipsSize wanted = windowSizeFor(screen);
    EXPECT_FLOAT_EQ(wanted.width, 7680);
    EXPECT_FLOAT_EQ(wanted.height, 8064);
    const TwipsPoint origin = centredOrigin(screen, wanted);
    EXPECT_FLOAT_EQ(origin.left, 3840);
    EXPECT_FLOAT_EQ(origin.top, 1728);
}

TEST(WindowPlacement, CentresTheSizeTheWindowReallyTook) {
    // 8064 twips are 537.6 pixels; the window takes 538.
    const TwipsPoint origin = centredOrigin({15360, 11520}, {7680, 8070});
    EXPECT_FLOAT_EQ(origin.left, 3840);
    // 538 pixels are 8070 twips, so the top is (11520 - 8070) / 2 = 1725, three less than for the
    // size first wanted.
    EXPECT_FLOAT_EQ(origin.top, 1725);
}

// What the window is given so that its outer frame lands where asked, for
// frames of a window manager: a title bar, thin or no borders.
TEST(OuterFrame, TheClientAreaLiesInsideTheFrameAskedFor) {
    const QRect outer(256, 115, 512, 538);
    // With the first frame the client area starts at (257, 140) and measures 510 by 512. The last
    // frame has no margins, so client and outer rectangle are the same.
    for (const QMargins frame : {QMargins(1, 25, 1, 1), QMargins(4, 23, 4, 4), QMargins()}) {
        SCOPED_TRACE(frame.top());
        const QRect client = clientGeometryFor(outer, frame);
        EXPECT_EQ(client.marginsAdded(frame), outer);
        EXPECT_EQ(client.topLeft(), outer.topLeft() + QPoint(frame.left(), frame.top()));
        EXPECT_EQ(client.width(), 512 - frame.left() - frame.right());
        EXPECT_EQ(client.height(), 538 - frame.top() - frame.bottom());
    }
}

std::vector<LayoutAssignment> assignmentsOf(std::string_view control, TwipsSize outer,
                                            int fontStep) {
    std::vector<LayoutAssignment> all = layoutAssignments(outer, fontStep);
    // Removing the other controls keeps the remaining assignments in their order, which the
    // Command1 test depends on.
    std::erase_if(all, [&](const LayoutAssignment &a) { return a.control != control; });
    return all;
}

TEST(LayoutAssignments, Command1InOrderWidthHeightTopLeftFont) {
    const std::vector<LayoutAssignment> command1 = assignmentsOf("Command1", {7680, 8070}, 10);
    // The count must stop the test here, since the loop below indexes two arrays of five.
    ASSERT_EQ(command1.size(), 5U);
    const LayoutProperty order[] = {LayoutProperty::Width, LayoutProperty::Height,
                                    LayoutProperty::Top, LayoutProperty::Left,
                                    LayoutProperty::FontSize};
    // These are fractions of the window: a width of 1536, a height of 807 and a left edge of 5376,
    // so the button fills the tenth to the right of 0.7 up to 0.9.
    const float values[] = {0.2F * 7680, 0.1F * 8070, 0, 0.7F * 7680, 10};
    for (size_t i = 0; i < command1.size(); ++i) {
        EXPECT_EQ(command1[i].property, order[i]) << i;
        EXPECT_FLOAT_EQ(command1[i].value, values[i]) << i;
    }
}

TEST(LayoutAssignments, LeavesWhatTheLayoutDoesNotSize) {
    const auto has = [](std::string_view control, LayoutProperty property) {
        const std::vector<LayoutAssignment> of = assignmentsOf(control, {9000, 7000}, 8);
        return std::any_of(of.begin(), of.end(),
                           [&](const LayoutAssignment &a) { return a.property == property; });
    };
    EXPECT_FALSE(has("Drive1", LayoutProperty::Height));
    EXPECT_TRUE(has("Drive1", LayoutProperty::Width));
    EXPECT_FALSE(has("Label2", LayoutProperty::FontSize));
    EXPECT_TRUE(has("Label1", LayoutProperty::FontSize));
    EXPECT_TRUE(has("Label3", LayoutProperty::FontSize));
    // These two names get no assignment of any kind, so the layout leaves them wholly as they are.
    EXPECT_TRUE(assignmentsOf("Label5", {9000, 7000}, 8).empty());
    EXPECT_TRUE(assignmentsOf("List1", {9000, 7000}, 8).empty());
}

} // namespace
} // namespace vesk
