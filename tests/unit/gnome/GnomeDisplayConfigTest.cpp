/*
 * Checks how a GNOME display configuration, with its physical monitors and the logical monitors
 * that show them, is turned into a list of raw screens. A logical monitor supplies position,
 * scale, rotation and the primary flag, and its connector name leads to the physical monitor with
 * the mode and the identity. One test passes the result on to the layout description, where the
 * primary becomes the reference and y is flipped to grow upwards.
 */
#include "platform/gnome/GnomeDisplayConfig.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// An empty mode stands for a monitor that is switched off. Vendor and product are the same for
// each monitor made here, so just connector and serial tell them apart.
DisplayConfigMonitor monitor(const QString& connector, std::optional<QSize> mode, const QString& serial = "S1") {
    return {connector, QStringLiteral("GSM"), QStringLiteral("LG Ultra"), serial, mode};
}

struct LayoutCase {
    const char* name;
    DisplayConfigState::LayoutMode mode;
    double scale;
    quint32 transform;
    QRect expected;
};

class LogicalSize : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LogicalSize, FollowsScaleOnlyInTheLogicalLayoutAndTurnsWithTheMonitor) {
    const LayoutCase& c = GetParam();
    DisplayConfigState state;
    state.layoutMode = c.mode;
    state.monitors = {monitor(QStringLiteral("DP-1"), QSize(3840, 2160))};
    state.logicalMonitors = {{QPoint(100, 50), c.scale, c.transform, true, {QStringLiteral("DP-1")}}};
    const auto screens = state.rawScreens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].nativeGeometry, c.expected);
    // The scale is reported in the physical layout too, even though it does not change the size
    // there.
    EXPECT_EQ(screens[0].devicePixelRatio, c.scale);
}

using Mode = DisplayConfigState::LayoutMode;
// The logical layout divides the mode by the scale, so 3840x2160 at 1.5 gives 2560x1440.
// Transforms 1 and 3 swap width and height while the flipped upright 4 does not. TurnedAndScaled
// needs both steps: 2160 / 2 = 1080 wide and 3840 / 2 = 1920 high. The position is taken over
// unscaled.
INSTANTIATE_TEST_SUITE_P(
    Monitors, LogicalSize,
    ::testing::Values(LayoutCase{"Physical", Mode::physical, 2.0, 0, QRect(100, 50, 3840, 2160)},
                      LayoutCase{"LogicalHalves", Mode::logical, 2.0, 0, QRect(100, 50, 1920, 1080)},
                      LayoutCase{"LogicalFractional", Mode::logical, 1.5, 0, QRect(100, 50, 2560, 1440)},
                      LayoutCase{"TurnedQuarter", Mode::physical, 1.0, 1, QRect(100, 50, 2160, 3840)},
                      LayoutCase{"FlippedUpright", Mode::physical, 1.0, 4, QRect(100, 50, 3840, 2160)},
                      LayoutCase{"TurnedAndScaled", Mode::logical, 2.0, 3, QRect(100, 50, 1080, 1920)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(DisplayConfig, DescribesEachLogicalMonitorByTheMonitorItShows) {
    DisplayConfigState state;
    state.monitors = {monitor(QStringLiteral("Meta-0"), QSize(1920, 1080), QStringLiteral("unknown")),
                      monitor(QStringLiteral("Meta-1"), std::nullopt), // switched off
                      monitor(QStringLiteral("Meta-2"), QSize(1280, 1024))};
    state.logicalMonitors = {{QPoint(1920, 0), 1.0, 0, false, {QStringLiteral("Meta-2")}},
                             {QPoint(0, 0), 1.0, 0, true, {QStringLiteral("Meta-0")}},
                             {QPoint(3200, 0), 1.0, 0, false, {QStringLiteral("Meta-1")}}};
    const auto screens = state.rawScreens();
    // Meta-1 has no mode and therefore no size, so it is dropped. The others keep the order of the
    // logical monitors, not that of the monitor list, with the primary second.
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].outputName, QStringLiteral("Meta-2"));
    EXPECT_FALSE(screens[0].isPrimary);
    EXPECT_EQ(screens[0].nativeGeometry, QRect(1920, 0, 1280, 1024));
    EXPECT_EQ(screens[1].outputName, QStringLiteral("Meta-0"));
    EXPECT_TRUE(screens[1].isPrimary);
    // Mutter's "unknown" is no serial number.
    EXPECT_EQ(screens[1].serialNumber, QString());
    EXPECT_EQ(screens[1].manufacturer, QStringLiteral("GSM"));
    EXPECT_EQ(screens[1].model, QStringLiteral("LG Ultra"));

    // The primary comes first and measures the layout; the other sits to its right,
    // bottom-aligned in the upward display convention.
    const auto described = ScreenLayout::describe(screens);
    ASSERT_EQ(described.size(), 2u);
    EXPECT_EQ(described[0].frame, QRectF(0, 0, 1920, 1080));
    // The shorter screen shares its top edge with the primary, so its lower edge lies 1080 - 1024
    // = 56 above the primary's.
    EXPECT_EQ(described[1].frame, QRectF(1920, 56, 1280, 1024));
    // Vendor and model are equal for both, so the ids have to come apart through something else,
    // even though one screen has no serial number.
    EXPECT_NE(described[0].displayId, described[1].displayId);
}

// One logical monitor with two connectors covers one area of the desktop, so it yields one screen,
// which takes its name from the connector listed first.
TEST(DisplayConfig, MirroredMonitorsAreOneScreen) {
    DisplayConfigState state;
    state.monitors = {monitor(QStringLiteral("HDMI-1"), QSize(1920, 1080)),
                      monitor(QStringLiteral("DP-1"), QSize(1920, 1080), QStringLiteral("S2"))};
    state.logicalMonitors = {
        {QPoint(0, 0), 1.0, 0, true, {QStringLiteral("HDMI-1"), QStringLiteral("DP-1")}}};
    const auto screens = state.rawScreens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].outputName, QStringLiteral("HDMI-1"));
}

} // namespace
} // namespace pellory::test
