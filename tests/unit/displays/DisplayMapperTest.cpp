/*
 * Checks that DisplayMapper returns the id of the screen a window overlaps most. Windows are
 * measured from the top left with y down, screens from the lower left with y up, so a window must
 * be flipped before areas are compared. FakeScreenSource supplies the screen list for each case.
 */
#include "displays/DisplayMapper.h"

#include "tests/fakes/FakeScreenSource.h"
#include "tests/unit/displays/DisplayTestData.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using test::PrintTo;

// Screen frames in the display convention (lower-left origin, y up).
const ScreenInfo primary{1, QStringLiteral("Built-in"), QRectF(0, 0, 1920, 1080), 1.0};
// Shares the primary's bottom edge and is 360 taller, so its top part has negative y in window
// space.
const ScreenInfo tallRight{2, QStringLiteral("Studio"), QRectF(1920, 0, 2560, 1440), 1.0};
const ScreenInfo noId{std::nullopt, QStringLiteral("Ghost"), QRectF(0, 0, 1920, 1080), 1.0};

struct MapperCase {
    const char* name;
    std::vector<ScreenInfo> screens;
    QRectF windowRect; ///< window space (top-left origin, y down)
    std::optional<quint32> expected;
};

class DisplayMapperCases : public ::testing::TestWithParam<MapperCase> {};

TEST_P(DisplayMapperCases, ScreenWithLargestOverlap) {
    const MapperCase& c = GetParam();
    FakeScreenSource screens;
    screens.screenList = c.screens;
    EXPECT_EQ(DisplayMapper(screens).displayID(c.windowRect), c.expected);
}

// The flip uses the height of the screen at the origin, 1080, wherever it stands in the list. A
// window at y -300 and 100 high lands at 1080 + 300 - 100 = 1280, inside the taller screen;
// flipping with 1440 would give 1640 and miss it. In LargerOverlapWins the window covers 120 of
// the primary's width and 280 of the other's.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayMapperCases,
    ::testing::Values(
        MapperCase{"InsidePrimary", {primary, tallRight}, {100, 100, 800, 600}, 1},
        MapperCase{"LargerOverlapWins", {primary, tallRight}, {1800, 100, 400, 300}, 2},
        MapperCase{"EqualOverlapKeepsFirstListed", {primary, tallRight}, {1820, 100, 200, 100}, 1},
        // Above the primary's top edge, but on the taller monitor.
        MapperCase{"TopOfTallerScreen", {primary, tallRight}, {2000, -300, 100, 100}, 2},
        MapperCase{"PrimaryListedSecond", {tallRight, primary}, {2000, -300, 100, 100}, 2},
        MapperCase{"BelowTallerScreen", {primary, tallRight}, {2000, 1100, 100, 100}, std::nullopt},
        MapperCase{"TouchingOnly", {primary, tallRight}, {-100, 0, 100, 100}, std::nullopt},
        MapperCase{"OffEveryScreen", {primary, tallRight}, {9000, 0, 100, 100}, std::nullopt},
        MapperCase{"ScreenWithoutIdIgnored", {noId, tallRight}, {100, 100, 800, 600}, std::nullopt},
        MapperCase{"ScreenWithoutIdStillSetsOrigin", {noId, tallRight}, {2000, -300, 100, 100}, 2},
        MapperCase{"NoScreens", {}, {100, 100, 800, 600}, std::nullopt}),
    CaseName());

// The same mapper must see a screen added after it was built; a list cached at construction would
// still give std::nullopt.
TEST(DisplayMapper, ReadsScreensOnEveryCall) {
    FakeScreenSource screens;
    DisplayMapper mapper(screens);
    EXPECT_EQ(mapper.displayID({100, 100, 10, 10}), std::nullopt);
    screens.screenList = {primary};
    EXPECT_EQ(mapper.displayID({100, 100, 10, 10}), 1u);
}

} // namespace
} // namespace pellory::test
