/*
 * Checks the geometric steps that carry a saved window from one display layout to another, one
 * function at a time: limiting a rectangle to bounds, scaling a frame between two displays,
 * finding the display a saved frame belongs to, and flipping display origins. Each step has a
 * table of cases, and a parameterised test calls the function and compares the outcome with the
 * expected value. The first three steps work in top-left coordinates with y growing downwards,
 * while the flip starts from the stored lower-left convention.
 */
#include "displays/DisplayRemapper.h"

#include "tests/unit/displays/DisplayTestData.h"

#include <gtest/gtest.h>
#include <limits>

namespace pellory::test {
namespace {

using test::PrintTo;

using namespace DisplayRemapper;

// Ordered comparisons with NaN are false, so the cases using it show that the size and position
// limits still end in finite numbers.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Window-space descriptors (top-left origin) for the lower-level steps.
DisplayDescriptor area(quint32 id, double x, double y, double width, double height, bool primary = false) {
    // The primary flag is passed in rather than derived from the origin as makeDisplay does, so a
    // display at (0, 0) can be non-primary here.
    return DisplayDescriptor{id, QStringLiteral("D"), width, height, x, y, primary, 1.0};
}

struct ClampCase {
    const char* name;
    QRectF frame;
    QRectF bounds;
    QRectF expected;
};

class Clamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Clamp, KeepsInsideBoundsAtMinimumSize) {
    const ClampCase& c = GetParam();
    EXPECT_EQ(clamp(c.frame, c.bounds), c.expected);
}

// The minimum size is 120 by 80, and growing comes before positioning: 10x10 at (1900, 1060)
// becomes 120x80 and then moves back to x = 1920 - 120 = 1800 and y = 1080 - 80 = 1000. Bounds
// below the minimum win over it. Negative and NaN sizes take the minimum, and a NaN origin lands
// in the corner of the bounds, (100, 50) here, not at (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, Clamp,
    ::testing::Values(
        ClampCase{"InsideUnchanged", {10, 10, 500, 400}, {0, 0, 1920, 1080}, {10, 10, 500, 400}},
        ClampCase{
            "FlushWithEdgesUnchanged", {1420, 680, 500, 400}, {0, 0, 1920, 1080}, {1420, 680, 500, 400}},
        ClampCase{"GrowsToMinimum", {10, 10, 50, 50}, {0, 0, 1920, 1080}, {10, 10, 120, 80}},
        ClampCase{"GrowthPushedBackInside", {1900, 1060, 10, 10}, {0, 0, 1920, 1080}, {1800, 1000, 120, 80}},
        ClampCase{"LargerThanBounds", {-100, -100, 3000, 2000}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        ClampCase{"BoundsBelowMinimumWin", {0, 0, 10, 10}, {0, 0, 100, 50}, {0, 0, 100, 50}},
        ClampCase{"LeftOfBounds", {-50, 10, 200, 100}, {0, 0, 1920, 1080}, {0, 10, 200, 100}},
        ClampCase{
            "AboveOffsetBounds", {100, -500, 800, 600}, {1920, -360, 2560, 1440}, {1920, -360, 800, 600}},
        ClampCase{
            "BelowOffsetBounds", {2000, 1000, 800, 600}, {1920, -360, 2560, 1440}, {2000, 480, 800, 600}},
        ClampCase{"NegativeSizeGrowsToMinimum", {10, 10, -300, -200}, {0, 0, 1920, 1080}, {10, 10, 120, 80}},
        ClampCase{"NaNOriginLandsInCorner", {nan, nan, 200, 100}, {100, 50, 1920, 1080}, {100, 50, 200, 100}},
        ClampCase{"NaNSizeTakesMinimum", {10, 10, nan, nan}, {0, 0, 1920, 1080}, {10, 10, 120, 80}}),
    CaseName());

struct TranslateCase {
    const char* name;
    QRectF frame;
    DisplayDescriptor source;
    DisplayDescriptor destination;
    QRectF expected;
};

class TranslateFrame : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateFrame, KeepsRelativePositionAndSize) {
    const TranslateCase& c = GetParam();
    EXPECT_EQ(translateFrame(c.frame, c.source, c.destination), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslateFrame,
                         ::testing::Values(TranslateCase{"SameDisplay",
                                                         {100, 100, 800, 600},
                                                         area(1, 0, 0, 1920, 1080),
                                                         area(1, 0, 0, 1920, 1080),
                                                         {100, 100, 800, 600}},
                                           TranslateCase{"RightHalfOntoHalfWidth",
                                                         {1000, 0, 1000, 500},
                                                         area(1, 0, 0, 2000, 1000),
                                                         area(2, 2000, 0, 1000, 500),
                                                         {2500, 0, 500, 250}},
                                           TranslateCase{"OffsetDisplays",
                                                         {-1500, -200, 400, 300},
                                                         area(1, -1920, -360, 1920, 1080),
                                                         area(2, 3000, 100, 960, 540),
                                                         {3000 + 210, 100 + 80, 200, 150}},
                                           TranslateCase{"ShrinksToMinimumSize",
                                                         {0, 0, 200, 100},
                                                         area(1, 0, 0, 2000, 1000),
                                                         area(2, 0, 0, 1000, 500),
                                                         {0, 0, 120, 80}},
                                           TranslateCase{"ClampedIntoDestination",
                                                         {900, 900, 400, 400},
                                                         area(1, 0, 0, 1000, 1000),
                                                         area(2, 0, 0, 500, 500),
                                                         {300, 300, 200, 200}},
                                           TranslateCase{"ZeroSizedSourceDividesByOne",
                                                         {0, 0, 0.5, 0.25},
                                                         area(1, 0, 0, 0, 0),
                                                         area(2, 0, 0, 1920, 1080),
                                                         {0, 0, 960, 270}},
                                           TranslateCase{"NaNSizeTakesMinimum",
                                                         {100, 100, nan, nan},
                                                         area(1, 0, 0, 1920, 1080),
                                                         area(2, 0, 0, 1920, 1080),
                                                         {100, 100, 120, 80}}),
                         CaseName());

struct ResolveCase {
    const char* name;
    QRectF frame;
    std::optional<quint32> displayID;
    std::optional<quint32> expected;
};

class ResolveSavedDisplay : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveSavedDisplay, NamedDisplayElseLargestOverlap) {
    const ResolveCase& c = GetParam();
    // Equal squares side by side, so a frame's overlap with each depends on where it crosses x =
    // 1000 and x = 2000.
    const std::vector<DisplayDescriptor> saved = {area(1, 0, 0, 1000, 1000, true),
                                                  area(2, 1000, 0, 1000, 1000), area(3, 2000, 0, 1000, 1000)};
    const auto found = resolveSavedDisplay(makeWindow(c.frame, c.displayID), c.frame, saved);
    EXPECT_EQ(found ? std::optional<quint32>(found->id) : std::nullopt, c.expected);
}

// A known id decides even when the frame lies on another display. Otherwise the area decides: a
// frame from x = 1900 to 2300 has 100 points on display 2 and 300 on display 3, so the unknown id
// 42 yields 3. A tie keeps the display listed earlier, and a shared edge has no area.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveSavedDisplay,
    ::testing::Values(ResolveCase{"NamedDisplayWinsOverFrame", {100, 100, 200, 200}, 3, 3},
                      ResolveCase{"UnknownIdFallsBackToOverlap", {1900, 100, 400, 200}, 42, 3},
                      ResolveCase{"LargestOverlap", {900, 100, 400, 200}, std::nullopt, 2},
                      ResolveCase{"EqualOverlapKeepsEarlier", {900, 100, 200, 200}, std::nullopt, 1},
                      ResolveCase{"OutsideEverything", {5000, 5000, 200, 200}, std::nullopt, std::nullopt},
                      ResolveCase{"TouchingOnlyIsOutside", {-200, 0, 200, 200}, std::nullopt, std::nullopt}),
    CaseName());

// The instantiated suite is called Cases/ResolveSavedDisplay, so this plain test can reuse the
// name. An id without any saved display to look it up in must give an empty result.
TEST(ResolveSavedDisplay, NoSavedDisplays) {
    EXPECT_FALSE(resolveSavedDisplay(makeWindow({0, 0, 100, 100}, 1), {0, 0, 100, 100}, {}));
}

struct SpaceCase {
    const char* name;
    std::vector<DisplayDescriptor> displays;
    std::vector<double> tops;
};

class InWindowSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(InWindowSpace, FlipsAgainstTheReferenceDisplay) {
    const SpaceCase& c = GetParam();
    const std::vector<DisplayDescriptor> converted = inWindowSpace(c.displays);
    ASSERT_EQ(converted.size(), c.tops.size());
    for (std::size_t i = 0; i < converted.size(); ++i) {
        EXPECT_EQ(converted[i].originY, c.tops[i]) << "display " << i;
        DisplayDescriptor unchanged = converted[i];
        // Putting the stored origin back lets one full comparison prove that the flip altered no
        // other field.
        unchanged.originY = c.displays[i].originY;
        EXPECT_EQ(unchanged, c.displays[i]);
    }
}

// The new top edge is the reference's top minus (originY + height): 1080 - (0 + 1440) = -360 for
// Tall, and 1080 - (-800 + 800) = 1080 for Below. The primary is the reference wherever it is
// listed. Without one the first display is used, including its own origin: A's top is 200 + 800 =
// 1000, so A and B both land at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, InWindowSpace,
    ::testing::Values(
        SpaceCase{"PrimaryFirst",
                  {makeDisplay(1, "P", 1920, 1080), makeDisplay(2, "Tall", 2560, 1440, 1920, 0),
                   makeDisplay(3, "Above", 1920, 1080, 0, 1080), makeDisplay(4, "Below", 1280, 800, 0, -800)},
                  {0, -360, -1080, 1080}},
        SpaceCase{"PrimaryListedSecond",
                  {makeDisplay(2, "Tall", 2560, 1440, 1920, 0), makeDisplay(1, "P", 1920, 1080)},
                  {-360, 0}},
        SpaceCase{"NoPrimaryUsesFirst",
                  {makeDisplay(1, "A", 1000, 800, 100, 200), makeDisplay(2, "B", 1000, 1000, 1100, 0)},
                  {0, 0}},
        SpaceCase{"Empty", {}, {}}),
    CaseName());

} // namespace
} // namespace pellory::test
