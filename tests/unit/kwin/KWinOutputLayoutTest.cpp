/*
 * Checks how KWinOutputLayout turns KWin's output descriptions into logical rectangles and raw
 * screens. The geometry table covers scale, rotation and position for single outputs. The
 * rawScreens tests then pass several outputs with a priority list and look at which ones survive,
 * which is primary and where the identity fields come from. Outputs come from one helper that
 * makes them enabled, so a test that needs a disabled one clears the flag itself.
 */
#include "platform/kwin/KWinOutputLayout.h"

#include <gtest/gtest.h>

namespace pellory {
namespace {

// `mode` is the size in device pixels before scaling and rotation, whereas `position` is already
// logical and must come through undivided.
KWinOutput output(const char* name, QPoint position, QSize mode, double scale = 1.0, int transform = 0) {
    KWinOutput result;
    result.name = QString::fromUtf8(name);
    result.position = position;
    result.modeSize = mode;
    result.scale = scale;
    result.transform = transform;
    result.enabled = true;
    return result;
}

struct GeometryCase {
    const char* name;
    KWinOutput output;
    QRect expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GeometryCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.name;
}

class LogicalGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(LogicalGeometry, MatchesWhereKWinPlacesWindows) {
    EXPECT_EQ(KWinOutputLayout::logicalGeometry(GetParam().output), GetParam().expected);
}

// The size is divided by the scale, as in 2560 / 1.25 = 2048 and 1440 / 1.25 = 1152. Transforms 1
// and 7 swap width and height, so 1920x1080 becomes 1080x1920, while 2 keeps them. A negative
// position is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Outputs, LogicalGeometry,
    ::testing::Values(
        GeometryCase{"Plain", output("A", {1920, 0}, {1920, 1080}), QRect(1920, 0, 1920, 1080)},
        GeometryCase{"Scale2", output("A", {0, 0}, {3840, 2160}, 2.0), QRect(0, 0, 1920, 1080)},
        GeometryCase{"Fractional", output("A", {0, 0}, {2560, 1440}, 1.25), QRect(0, 0, 2048, 1152)},
        // 1366 / 1.5 = 910.67: whole logical pixels, rounded.
        GeometryCase{"FractionalRounds", output("A", {0, 0}, {1366, 768}, 1.5), QRect(0, 0, 911, 512)},
        GeometryCase{"Portrait", output("A", {0, -200}, {1920, 1080}, 1.0, 1), QRect(0, -200, 1080, 1920)},
        GeometryCase{"FlippedPortrait", output("A", {0, 0}, {1920, 1080}, 1.0, 7), QRect(0, 0, 1080, 1920)},
        GeometryCase{"UpsideDown", output("A", {0, 0}, {1920, 1080}, 1.0, 2), QRect(0, 0, 1920, 1080)}),
    [](const auto& param) { return std::string(param.param.name); });

std::vector<QString> namesOf(const std::vector<RawScreen>& screens) {
    std::vector<QString> names;
    for (const RawScreen& screen : screens)
        names.push_back(screen.outputName);
    return names;
}

// Gives a null QString when no screen is primary. Qt compares null and empty strings as equal, so
// this matches the empty `primary` of a PrimaryCase.
QString primaryOf(const std::vector<RawScreen>& screens) {
    for (const RawScreen& screen : screens) {
        if (screen.isPrimary)
            return screen.outputName;
    }
    return {};
}

TEST(KWinRawScreens, DisabledAndModelessOutputsAreLeftOut) {
    KWinOutput off = output("B", {1920, 0}, {1920, 1080});
    off.enabled = false;
    // The empty braces make a default QSize, which is -1 by -1 and invalid, not 0 by 0.
    const KWinOutput noMode = output("C", {0, 1080}, {});
    const auto screens = KWinOutputLayout::rawScreens({output("A", {0, 0}, {1920, 1080}), off, noMode}, {});
    EXPECT_EQ(namesOf(screens), std::vector<QString>{QStringLiteral("A")});
}

struct PrimaryCase {
    const char* name;
    QStringList order;
    const char* primary; ///< empty: none
};

void PrintTo(const PrimaryCase& c, std::ostream* os) {
    *os << c.name;
}

class PrimaryOutput : public ::testing::TestWithParam<PrimaryCase> {};

// Output C is disabled in every row, so naming it first in the order must not make it primary.
TEST_P(PrimaryOutput, IsTheFirstEnabledOutputByPriority) {
    KWinOutput off = output("C", {3840, 0}, {1920, 1080});
    off.enabled = false;
    const auto screens = KWinOutputLayout::rawScreens(
        {output("A", {0, 0}, {1920, 1080}), output("B", {1920, 0}, {1920, 1080}), off}, GetParam().order);
    EXPECT_EQ(primaryOf(screens), QString::fromUtf8(GetParam().primary));
}

// The order is walked until a name belongs to an enabled output: {"C", "A", "B"} skips C and
// yields A, and "gone" matches no output, so B follows. With an empty order no output is promoted,
// not even the first one.
INSTANTIATE_TEST_SUITE_P(Orders, PrimaryOutput,
                         ::testing::Values(PrimaryCase{"First", {"B", "A"}, "B"},
                                           PrimaryCase{"DisabledSkipped", {"C", "A", "B"}, "A"},
                                           PrimaryCase{"UnknownSkipped", {"gone", "B"}, "B"},
                                           PrimaryCase{"NoOrder", {}, ""}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(KWinRawScreens, EdidIdentityWinsOverKWinsOwnNames) {
    QByteArray edid(128, '\0');
    edid[1] = char(0xff);
    edid[8] = char(0x10); // "DEL"
    edid[9] = char(0xac);
    edid[12] = 0x07;
    // KWin's own names are set here to differ from what the EDID yields, so a mix-up of the two
    // sources would show in the expectations.
    KWinOutput withEdid = output("DP-1", {0, 0}, {1920, 1080});
    withEdid.manufacturer = QStringLiteral("Dell Inc.");
    withEdid.model = QStringLiteral("DP-1-7");
    withEdid.edid = edid;
    KWinOutput withoutEdid = output("HDMI-A-1", {1920, 0}, {1920, 1080}, 1.5);
    withoutEdid.manufacturer = QStringLiteral("Maker");
    withoutEdid.model = QStringLiteral("Model");
    withoutEdid.serialNumber = QStringLiteral("42");

    const auto screens = KWinOutputLayout::rawScreens({withEdid, withoutEdid}, {QStringLiteral("DP-1")});
    ASSERT_EQ(screens.size(), 2u);
    // There is no fallback field by field: once an EDID is used, a gap in it stays a gap. KWin's
    // names serve only the output without an EDID.
    EXPECT_EQ(screens[0].model, QString()); // the EDID names no model, whatever KWin calls it
    EXPECT_EQ(screens[0].serialNumber, QStringLiteral("7"));
    EXPECT_EQ(screens[1].manufacturer, QStringLiteral("Maker"));
    EXPECT_EQ(screens[1].model, QStringLiteral("Model"));
    EXPECT_EQ(screens[1].serialNumber, QStringLiteral("42"));
    EXPECT_EQ(screens[1].devicePixelRatio, 1.5);
    // 1920 / 1.5 = 1280 and 1080 / 1.5 = 720, while the x of 1920 is not scaled.
    EXPECT_EQ(screens[1].nativeGeometry, QRect(1920, 0, 1280, 720));
}

} // namespace
} // namespace pellory
