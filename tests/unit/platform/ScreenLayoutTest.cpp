/*
 * Feeds hand-made RawScreen lists to ScreenLayout::describe() and checks the order, frames, ids,
 * names and scale it reports, without real monitors. The frame cases are a table in which input
 * rectangles are root pixels with y down and expected ones have y up, measured from the primary's
 * lower-left corner. The identity tests change the EDID fields or output name of otherwise similar
 * screens and compare the resulting ids. Without EDID data, those ids must equal stableHash() of
 * the output name.
 */
#include "platform/ScreenLayout.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// Leaves manufacturer, model and serial number unset, so a test that needs EDID data fills them in
// afterwards.
RawScreen screen(const char* output, QRect geometry, bool primary = false, double ratio = 1.0) {
    RawScreen raw;
    raw.outputName = QString::fromUtf8(output);
    raw.nativeGeometry = geometry;
    raw.isPrimary = primary;
    raw.devicePixelRatio = ratio;
    return raw;
}

// The two expected lists run in parallel: entry i of each describes the screen reported at
// position i, not the one at input position i.
struct FrameCase {
    const char* name;
    std::vector<RawScreen> input;
    std::vector<QString> expectedOrder; ///< names, in the order reported
    std::vector<QRectF> expectedFrames; ///< display convention: primary's lower-left at 0,0, y up
};

// Keeps the test names that ctest lists readable.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class ScreenLayoutFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ScreenLayoutFrames, OrdersAndConvertsFrames) {
    const FrameCase& c = GetParam();
    const std::vector<ScreenInfo> screens = ScreenLayout::describe(c.input);
    // Stops here on a mismatch, because the loop indexes both expected lists by the reported
    // position.
    ASSERT_EQ(screens.size(), c.expectedOrder.size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
        EXPECT_EQ(screens[i].name, c.expectedOrder[i]) << "position " << i;
        // Expected x is the screen's left minus the primary's left, and y is the primary's bottom
        // edge minus the screen's bottom edge, both in root pixels. In
        // PrimaryAwayFromTheRootOrigin, A gets x = 0 - 1000 = -1000 and y = (200 + 900) - (0 +
        // 800) = 300.
        EXPECT_EQ(screens[i].frame, c.expectedFrames[i]) << "position " << i;
    }
}

// The primary comes first whatever its position, then the others by root x and root y. In
// OthersByXThenY, D at x -800 precedes B and C at 1920, and B at root y 0 precedes C at 540,
// although B has the larger y once converted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenLayoutFrames,
    ::testing::Values(
        FrameCase{"SingleScreen", {screen("DP-1", {0, 0, 3840, 1080}, true)}, {"DP-1"}, {{0, 0, 3840, 1080}}},
        FrameCase{"SecondRightOfPrimary",
                  {screen("HDMI-1", {1920, 0, 1920, 1080}), screen("DP-1", {0, 0, 1920, 1080}, true)},
                  {"DP-1", "HDMI-1"},
                  {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}},
        FrameCase{"PrimaryOnTheRightGivesNegativeX",
                  {screen("DP-1", {0, 0, 1920, 1080}), screen("HDMI-1", {1920, 0, 1920, 1080}, true)},
                  {"HDMI-1", "DP-1"},
                  {{0, 0, 1920, 1080}, {-1920, 0, 1920, 1080}}},
        // y down in root pixels becomes y up: a screen above the primary has a positive origin.
        FrameCase{"ScreenAbovePrimary",
                  {screen("DP-1", {0, 1080, 1920, 1080}, true), screen("HDMI-1", {0, 0, 1920, 1080})},
                  {"DP-1", "HDMI-1"},
                  {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}}},
        FrameCase{"ShorterScreenAlignedToTheTop",
                  {screen("DP-1", {0, 0, 1920, 1080}, true), screen("HDMI-1", {1920, 0, 1280, 720})},
                  {"DP-1", "HDMI-1"},
                  {{0, 0, 1920, 1080}, {1920, 360, 1280, 720}}},
        FrameCase{"ShorterScreenBelowTheTop",
                  {screen("DP-1", {0, 0, 1920, 1080}, true), screen("HDMI-1", {1920, 500, 1280, 720})},
                  {"DP-1", "HDMI-1"},
                  {{0, 0, 1920, 1080}, {1920, -140, 1280, 720}}},
        FrameCase{"PrimaryAwayFromTheRootOrigin",
                  {screen("A", {0, 0, 1000, 800}), screen("B", {1000, 200, 1600, 900}, true)},
                  {"B", "A"},
                  {{0, 0, 1600, 900}, {-1000, 300, 1000, 800}}},
        FrameCase{"OthersByXThenY",
                  {screen("C", {1920, 540, 960, 540}), screen("B", {1920, 0, 960, 540}),
                   screen("D", {-800, 0, 800, 600}), screen("A", {0, 0, 1920, 1080}, true)},
                  {"A", "D", "B", "C"},
                  {{0, 0, 1920, 1080}, {-800, 480, 800, 600}, {1920, 540, 960, 540}, {1920, 0, 960, 540}}},
        FrameCase{"NoPrimaryFlagFirstByPositionStandsIn",
                  {screen("B", {1920, 0, 1920, 1080}), screen("A", {0, 0, 1920, 1080})},
                  {"A", "B"},
                  {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}},
        FrameCase{"Empty", {}, {}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ScreenLayoutHash, IsFnv1aOfUtf8AndSoTheSameOnEveryRun) {
    // Published FNV-1a test vectors; a seeded qHash would fail these.
    EXPECT_EQ(ScreenLayout::stableHash(QString()), 0x811c9dc5u);
    // One byte, 0x61: 0x811c9dc5 xor 0x61 is 0x811c9da4, and multiplying by 16777619 modulo 2^32
    // gives 0xe40c292c.
    EXPECT_EQ(ScreenLayout::stableHash(QStringLiteral("a")), 0xe40c292cu);
    EXPECT_EQ(ScreenLayout::stableHash(QStringLiteral("foobar")), 0xbf9cf968u);
}

TEST(ScreenLayoutIdentity, EdidIdentityFollowsTheMonitorToAnotherOutput) {
    RawScreen monitor = screen("DP-1", {0, 0, 2560, 1440}, true);
    monitor.manufacturer = QStringLiteral("DEL");
    monitor.model = QStringLiteral("DELL U2720Q");
    monitor.serialNumber = QStringLiteral("ABC123");
    // Only the output name differs, so equal ids show that it plays no part when a full EDID
    // identity is present.
    RawScreen moved = monitor;
    moved.outputName = QStringLiteral("HDMI-2");

    const ScreenInfo before = ScreenLayout::describe({monitor}).front();
    const ScreenInfo after = ScreenLayout::describe({moved}).front();
    // Two missing ids would also compare equal, so this rules that out first.
    ASSERT_TRUE(before.displayId.has_value());
    EXPECT_EQ(before.displayId, after.displayId);
    EXPECT_EQ(before.name, QStringLiteral("DELL U2720Q"));
    // The same output and geometry without EDID data must give another id, so the monitor's own
    // data does count.
    EXPECT_NE(before.displayId,
              ScreenLayout::describe({screen("DP-1", {0, 0, 2560, 1440}, true)}).front().displayId);
}

TEST(ScreenLayoutIdentity, WithoutEdidTheOutputNameGivesIdAndName) {
    const std::vector<ScreenInfo> screens = ScreenLayout::describe(
        {screen("DP-1", {0, 0, 1920, 1080}, true), screen("HDMI-1", {1920, 0, 1920, 1080})});
    // The primary is reported first, so index 0 is DP-1. A missing id would fail this comparison
    // too.
    EXPECT_EQ(screens[0].displayId, ScreenLayout::stableHash(QStringLiteral("DP-1")));
    EXPECT_EQ(screens[1].displayId, ScreenLayout::stableHash(QStringLiteral("HDMI-1")));
    EXPECT_EQ(screens[1].name, QStringLiteral("HDMI-1"));
}

TEST(ScreenLayoutIdentity, TwinMonitorsWithoutSerialsKeepDistinctIds) {
    RawScreen left = screen("DP-1", {0, 0, 1920, 1080}, true);
    left.manufacturer = QStringLiteral("GSM");
    left.model = QStringLiteral("LG FHD");
    // The copy shares manufacturer and model and has no serial number, so EDID data alone cannot
    // tell the two apart.
    RawScreen right = left;
    right.outputName = QStringLiteral("DP-2");
    right.nativeGeometry = {1920, 0, 1920, 1080};
    right.isPrimary = false;

    const std::vector<ScreenInfo> screens = ScreenLayout::describe({left, right});
    ASSERT_TRUE(screens[0].displayId && screens[1].displayId);
    EXPECT_NE(*screens[0].displayId, *screens[1].displayId);
    // Twins share a display name, so code that must tell them apart has to use the id.
    EXPECT_EQ(screens[0].name, screens[1].name);
}

TEST(ScreenLayoutIdentity, ScreenWithNothingToNameItHasNoId) {
    // With neither EDID data nor an output name the id is absent, rather than a hash that all such
    // screens would share.
    EXPECT_FALSE(ScreenLayout::describe({screen("", {0, 0, 800, 600}, true)}).front().displayId.has_value());
}

TEST(ScreenLayoutScale, ScaleFactorIsTheDevicePixelRatio) {
    // An exact comparison works because 2.0 has an exact binary form and is expected back
    // unchanged.
    EXPECT_EQ(ScreenLayout::describe({screen("DP-1", {0, 0, 3840, 2160}, true, 2.0)}).front().scaleFactor,
              2.0);
}

} // namespace
} // namespace pellory::test
