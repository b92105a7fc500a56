/*
 * Runs the complete remapping of saved windows from a saved display layout to the current one.
 * Layouts are given in the stored lower-left convention and window frames in top-left window
 * space, so the expected numbers also cover the conversion between the two. The tests start with
 * an unchanged layout, go on to moved, replaced and missing displays, and end with empty layouts
 * and edge contact. They check the resulting frame and, where it matters, the display id written
 * into the window.
 */
#include "displays/DisplayRemapper.h"
#include "tests/unit/displays/DisplayTestData.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using test::PrintTo;

using DisplayRemapper::remapWindows;

QRectF frameOf(const WindowSnapshot& window) {
    return window.frame.toRect();
}

// Stored layouts use the display convention: an external monitor bottom-aligned
// with the primary has originY 0 however tall it is.
const DisplayDescriptor laptop = makeDisplay(1, "Built-in Display", 1920, 1080);
// Its top edge in window space is 1080 - 1440 = -360, so windows on it can have a negative y.
const DisplayDescriptor tallRight = makeDisplay(2, "Studio", 2560, 1440, 1920, 0);
// Window space y runs from 1080 - (1080 + 1080) = -1080 to 0.
const DisplayDescriptor above = makeDisplay(3, "Above", 1920, 1080, 0, 1080);
// The origin of 56 aligns its top with the laptop's: 1080 - (56 + 1024) = 0. Its bottom edge is at
// 1024, above the laptop's.
const DisplayDescriptor left = makeDisplay(4, "Side", 1280, 1024, -1280, 56);

struct StayCase {
    const char* name;
    std::vector<DisplayDescriptor> layout;
    QRectF frame; ///< window space
    std::optional<quint32> displayID;
};

class UnchangedLayout : public ::testing::TestWithParam<StayCase> {};

TEST_P(UnchangedLayout, WindowStaysWhereItWas) {
    const StayCase& c = GetParam();
    const DisplaySignature signature = makeSignature(c.layout);
    const WindowSnapshot window = makeWindow(c.frame, c.displayID);
    const std::vector<WindowSnapshot> result = remapWindows({window}, signature, signature);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(frameOf(result[0]), c.frame);
    // Compares the stored rectangle as well, so a rounding error from converting there and back
    // would show.
    EXPECT_EQ(result[0].frame, window.frame);
}

// The frames probe the places where a wrong flip would push a window. BottomOfTallerDisplay
// touches the display's right edge at 3000 + 1480 = 4480 and its bottom edge at 780 + 300 = 1080,
// so a small shift would cause clamping. PrimaryListedLast shows that the reference is found by
// its flag and not by its position in the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnchangedLayout,
    ::testing::Values(
        StayCase{"OnPrimary", {laptop, tallRight}, {100, 100, 800, 600}, 1},
        StayCase{"OnTallerDisplayByID", {laptop, tallRight}, {2000, -300, 1200, 900}, 2},
        StayCase{"OnTallerDisplayByOverlap", {laptop, tallRight}, {2000, -300, 1200, 900}, std::nullopt},
        StayCase{"BottomOfTallerDisplay", {laptop, tallRight}, {3000, 780, 1480, 300}, 2},
        StayCase{"OnDisplayAbove", {laptop, above}, {100, -1000, 800, 600}, std::nullopt},
        StayCase{"OnShorterDisplayLeft", {laptop, left}, {-1200, 20, 1000, 900}, std::nullopt},
        StayCase{"PrimaryListedLast", {tallRight, left, laptop}, {-1200, 20, 1000, 900}, 4}),
    CaseName());

// Even with identical layouts a frame is limited: 40x30 grows to 120x80, and a width of 5000 is
// cut to the display's 1920, which also moves x from -50 to 0.
TEST(RemapWindows, IdentityOnlyEnforcesSizeLimits) {
    const DisplaySignature signature = makeSignature({laptop, tallRight});
    const auto result = remapWindows({makeWindow({10, 10, 40, 30}, 1), makeWindow({-50, 0, 5000, 900}, 1)},
                                     signature, signature);
    EXPECT_EQ(frameOf(result[0]), QRectF(10, 10, 120, 80));
    EXPECT_EQ(frameOf(result[1]), QRectF(0, 0, 1920, 900));
}

TEST(RemapWindows, FollowsTallMonitorAlignedDifferently) {
    // Saved bottom-aligned with the laptop, now top-aligned: in window space the
    // monitor moved down by 360 points, and so does the window on it.
    const DisplaySignature saved = makeSignature({laptop, tallRight});
    const DisplaySignature now = makeSignature({laptop, makeDisplay(2, "Studio", 2560, 1440, 1920, -360)});
    const auto result = remapWindows({makeWindow({2000, -300, 1200, 900}, 2)}, saved, now);
    // The window starts 60 below the monitor's top edge before and after: -360 + 60 = -300, then 0
    // + 60 = 60.
    EXPECT_EQ(frameOf(result[0]), QRectF(2000, 60, 1200, 900));
    EXPECT_EQ(result[0].displayID, 2u);
}

TEST(RemapWindows, EachLayoutAgainstItsOwnPrimary) {
    // The primary changed height; a window at the top of the external monitor
    // stays at the top of it.
    const DisplaySignature saved = makeSignature({makeDisplay(1, "P", 1920, 1080), tallRight});
    const DisplaySignature now = makeSignature({makeDisplay(1, "P", 1920, 1200), tallRight});
    const auto result = remapWindows({makeWindow({2000, -360, 800, 600}, 2)}, saved, now);
    // The monitor's top is 1080 - 1440 = -360 in the saved layout and 1200 - 1440 = -240 in the
    // current one. Flipping both against the same height would leave the window at -360.
    EXPECT_EQ(frameOf(result[0]), QRectF(2000, -240, 800, 600));
}

// Both external displays have their top at 0 in window space, and neither id, name nor size
// agrees, so the new one is the partner left over once the laptop is matched. The second window
// has no display id and gets 1 from its overlap with the laptop.
TEST(RemapWindows, OnlyFrameAndDisplayChangeAndOrderIsKept) {
    const DisplaySignature saved = makeSignature({laptop, makeDisplay(2, "Old", 2000, 1000, 1920, 80)});
    const DisplaySignature now = makeSignature({laptop, makeDisplay(9, "New", 1000, 500, 1920, 580)});
    WindowSnapshot first = makeWindow({2920, 0, 1000, 500}, 2);
    first.order = 3;
    const WindowSnapshot second = makeWindow({100, 100, 300, 200}, std::nullopt);
    const auto result = remapWindows({first, second}, saved, now);
    ASSERT_EQ(result.size(), 2u);
    // Right half of the 2000-point display lands on the right half of the 1000-point partner.
    EXPECT_EQ(frameOf(result[0]), QRectF(2420, 0, 500, 250));
    EXPECT_EQ(result[0].displayID, 9u);
    EXPECT_EQ(result[1].displayID, 1u);
    // Starting from the input and replacing just the frame and the display id makes the comparison
    // cover the remaining fields, including order.
    WindowSnapshot expectedFirst = first;
    expectedFirst.frame = result[0].frame;
    expectedFirst.displayID = 9u;
    EXPECT_EQ(result[0], expectedFirst);
    EXPECT_EQ(result[1].id, second.id);
}

// The first window fills the upper right quarter of the tall display and so the same quarter of
// the 1000x500 one. The second covers the left half of its display at full height, which becomes
// 500x500.
TEST(RemapWindows, UnpairedSavedDisplaysGoProportionallyToPrimary) {
    const DisplaySignature saved = makeSignature({laptop, tallRight, left});
    const DisplaySignature now = makeSignature({makeDisplay(7, "Only", 1000, 500)});
    const auto result = remapWindows(
        {makeWindow({2560 + 1920 - 1280, -360, 1280, 720}, 2), makeWindow({-1280, 0, 640, 1024}, 4)}, saved,
        now);
    EXPECT_EQ(frameOf(result[0]), QRectF(500, 0, 500, 250));
    EXPECT_EQ(frameOf(result[1]), QRectF(0, 0, 500, 500));
    EXPECT_EQ(result[0].displayID, 7u);
    EXPECT_EQ(result[1].displayID, 7u);
}

// With no saved display to scale from, the window keeps its size and is pulled to the lower right
// corner of the primary: 1920 - 300 = 1620 and 1080 - 200 = 880. The primary is listed second, so
// taking the first display would fail.
TEST(RemapWindows, WindowOutsideEverySavedDisplayIsClampedIntoPrimary) {
    const DisplaySignature saved = makeSignature({laptop});
    const DisplaySignature now = makeSignature({makeDisplay(8, "Right", 1280, 1024, 1920, 0), laptop});
    const auto result = remapWindows({makeWindow({5000, 3000, 300, 200}, std::nullopt)}, saved, now);
    EXPECT_EQ(frameOf(result[0]), QRectF(1620, 880, 300, 200));
    EXPECT_EQ(result[0].displayID, 1u);
}

// The frame alone decides here. The second window names display 8, which exists, but its frame
// overlaps no display, so it goes to the primary and its id is replaced.
TEST(RemapWindows, WithoutSavedDisplaysWindowsAreClampedIntoCurrent) {
    const DisplaySignature now = makeSignature({makeDisplay(8, "Right", 1280, 1024, 1920, 0), laptop});
    const auto result = remapWindows({makeWindow({2000, 100, 300, 200}),
                                      makeWindow({-900, -900, 300, 200}, 8), makeWindow({100, 100, 20, 20})},
                                     makeSignature({}), now);
    // Right's top edge is at 1080 - 1024 = 56 in window space.
    EXPECT_EQ(frameOf(result[0]), QRectF(2000, 100, 300, 200));
    EXPECT_EQ(result[0].displayID, 8u);
    EXPECT_EQ(frameOf(result[1]), QRectF(0, 0, 300, 200));
    EXPECT_EQ(result[1].displayID, 1u);
    EXPECT_EQ(frameOf(result[2]), QRectF(100, 100, 120, 80));
    EXPECT_EQ(result[2].displayID, 1u);
}

// Neither display is at (0, 0), so there is no primary and A becomes both the fallback target and
// the reference for the flip. The window ends at A's left edge, x = 100.
TEST(RemapWindows, WithoutSavedDisplaysAndNoPrimaryUsesFirst) {
    const DisplaySignature now =
        makeSignature({makeDisplay(8, "A", 1000, 1000, 100, 0), makeDisplay(9, "B", 1000, 1000, 1100, 0)});
    const auto result = remapWindows({makeWindow({-5000, 0, 300, 200})}, makeSignature({}), now);
    EXPECT_EQ(frameOf(result[0]), QRectF(100, 0, 300, 200));
    EXPECT_EQ(result[0].displayID, 8u);
}

// With nothing to place windows on, even the 10x10 frame keeps its size below the minimum and the
// display ids stay, so the input can be compared as a whole.
TEST(RemapWindows, WithoutCurrentDisplaysNothingChanges) {
    const std::vector<WindowSnapshot> windows = {makeWindow({-9000, 5, 10, 10}, 2), makeWindow({1, 2, 3, 4})};
    EXPECT_EQ(remapWindows(windows, makeSignature({laptop, tallRight}), makeSignature({})), windows);
    EXPECT_EQ(remapWindows(windows, makeSignature({}), makeSignature({})), windows);
}

// The frame ends at 1620 + 300 = 1920, where the other display begins. If contact counted as
// overlap, the display listed first could win.
TEST(RemapWindows, TouchingADisplayIsNotOnIt) {
    const DisplaySignature now = makeSignature({makeDisplay(8, "Right", 1280, 1080, 1920, 0), laptop});
    // Flush with the laptop's right edge, touching the display listed first: lies on the laptop only.
    const auto result = remapWindows({makeWindow({1620, 100, 300, 200})}, makeSignature({}), now);
    EXPECT_EQ(result[0].displayID, 1u);
    EXPECT_EQ(frameOf(result[0]), QRectF(1620, 100, 300, 200));
}

} // namespace
} // namespace pellory::test
