/*
 * Compares the screens KWinScreenSource reports with layouts set through kscreen-doctor, and
 * counts the calls to its change handler. The KWinScreens fixture first brings the session back to
 * two 1920x1080 outputs side by side and starts counting only after that, so a test sees just the
 * changes it makes. KWinScreenChanges reuses this start for a table of layout changes, each with
 * the screens expected afterwards. Layouts are polled with spinUntil because KWin's notifications
 * arrive through the event loop.
 */
#include "KWinSession.h"
#include "platform/ScreenLayout.h"
#include "platform/kwin/KWinScreenSource.h"

#include <gtest/gtest.h>
#include <optional>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

struct Expected {
    const char* name;
    QRectF frame; ///< y up, from the primary's lower-left corner
    double scale;
};

std::ostream& operator<<(std::ostream& os, const ScreenInfo& screen) {
    return os << screen.name.toStdString() << " " << screen.frame.x() << "," << screen.frame.y() << " "
              << screen.frame.width() << "x" << screen.frame.height() << " @" << screen.scaleFactor;
}

// The lists are compared index by index, so the right screens in the wrong order do not match. The
// size check comes first and keeps expected[i] in range.
bool matches(const std::vector<ScreenInfo>& actual, const std::vector<Expected>& expected) {
    if (actual.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i].name != QString::fromUtf8(expected[i].name) || actual[i].frame != expected[i].frame ||
            actual[i].scaleFactor != expected[i].scale)
            return false;
    }
    return true;
}

std::string describe(const std::vector<ScreenInfo>& screens) {
    std::ostringstream os;
    for (const ScreenInfo& screen : screens)
        os << "[" << screen << "] ";
    return os.str();
}

const Expected first{"Virtual-0", QRectF(0, 0, 1920, 1080), 1.0};
const Expected secondRight{"Virtual-1", QRectF(1920, 0, 1920, 1080), 1.0};

class KWinScreens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(restoreOutputs());
        ASSERT_TRUE(spinUntil([&] {
            return matches(source.screens(), {first, secondRight});
        })) << "the session's outputs did not come back: "
            << describe(source.screens());
        // The restore's own notifications pass before the test listens.
        spinFor(200ms);
        source.setChangeHandler([this] { ++changes; });
    }
    // The handler captures this and writes changes, which is destroyed before source, so it is
    // taken out while both still exist.
    void TearDown() override { source.setChangeHandler({}); }

    KWinScreenSource source;
    int changes = 0;
};

TEST_F(KWinScreens, ListsBothOutputsPrimaryFirstWithNameIds) {
    ASSERT_TRUE(source.isAvailable());
    const std::vector<ScreenInfo> screens = source.screens();
    // Stops the test on any other count, since the lines below index both screens.
    ASSERT_EQ(screens.size(), 2u) << describe(screens);
    // Virtual outputs have no EDID: the connector name is the identity, as on X11 without one.
    EXPECT_EQ(screens[0].displayId, ScreenLayout::stableHash(QStringLiteral("Virtual-0")));
    EXPECT_EQ(screens[1].displayId, ScreenLayout::stableHash(QStringLiteral("Virtual-1")));
}

TEST_F(KWinScreens, UnchangedLayoutStaysQuiet) {
    // SetUp already left output 2 at 1920,0, so this command asks for the layout that is in place.
    ASSERT_EQ(kscreenDoctor({QStringLiteral("output.2.position.1920,0")}), 0);
    // A call that must not come cannot be waited for; the loop runs for a fixed time to give a
    // wrong one the chance to arrive.
    spinFor(500ms);
    EXPECT_EQ(changes, 0);
}

TEST_F(KWinScreens, PrimaryFollowsOutputPriority) {
    ASSERT_EQ(kscreenDoctor({QStringLiteral("output.2.primary")}), 0);
    const Expected secondPrimary{"Virtual-1", QRectF(0, 0, 1920, 1080), 1.0};
    // Neither output moves, but the origin does: it now lies at Virtual-1's corner, so Virtual-0,
    // one width of 1920 to the left, goes from x 0 to x -1920.
    const Expected firstLeft{"Virtual-0", QRectF(-1920, 0, 1920, 1080), 1.0};
    EXPECT_TRUE(spinUntil([&] { return changes > 0; }));
    EXPECT_TRUE(matches(source.screens(), {secondPrimary, firstLeft})) << describe(source.screens());
}

// Outside a Wayland session (or with the compositor gone) the source says so and reports nothing.
TEST(KWinScreensWithoutCompositor, ReportNoScreens) {
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    // The name has to be wrong only while the source is built. It is put back before the checks,
    // so later tests and the helper programs they start find the session's compositor again.
    qputenv("WAYLAND_DISPLAY", "pellory-no-such-compositor");
    KWinScreenSource source;
    qputenv("WAYLAND_DISPLAY", display);
    EXPECT_FALSE(source.isAvailable());
    EXPECT_TRUE(source.screens().empty());
}

struct ChangeCase {
    const char* name;
    QStringList before; ///< kscreen-doctor arguments that set the starting layout, if any
    QStringList change;
    std::vector<Expected> after;
};

// GoogleTest finds this overload by argument lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class KWinScreenChanges : public KWinScreens, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(KWinScreenChanges, ReachTheHandlerAndTheNewLayoutReads) {
    const ChangeCase& c = GetParam();
    // Setting the starting layout calls the handler too. The count goes back to 0 after a pause
    // for stragglers, so the wait further down is met by the change under test and not by the
    // preparation.
    if (!c.before.isEmpty()) {
        ASSERT_EQ(kscreenDoctor(c.before), 0);
        ASSERT_TRUE(spinUntil([&] { return changes > 0; })) << "the starting layout was not reported";
        spinFor(200ms);
        changes = 0;
    }
    ASSERT_EQ(kscreenDoctor(c.change), 0);
    EXPECT_TRUE(spinUntil([&] { return changes > 0; })) << "no change reached the handler";
    EXPECT_TRUE(matches(source.screens(), c.after)) << describe(source.screens());
}

// kscreen-doctor's positions count y downward from the top, while the expected frames count it
// upward from the primary's bottom edge, so y is the primary's height minus the output's top and
// height. In Rescale the primary is 540 high and the second output still spans 0 to 1080 from the
// top, which gives 540 - 1080 = -540; its x stays 1920 because only the scale was changed. The
// lambda at the end makes the case names part of the test names, so they must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    KScreenDoctor, KWinScreenChanges,
    ::testing::Values(
        ChangeCase{"Disable", {}, {QStringLiteral("output.2.disable")}, {first}},
        ChangeCase{"Enable",
                   {QStringLiteral("output.2.disable")},
                   {QStringLiteral("output.2.enable")},
                   {first, secondRight}},
        // Below the primary: y grows upward, so its origin lies a whole height under the primary's.
        ChangeCase{"MoveBelow",
                   {},
                   {QStringLiteral("output.2.position.0,1080")},
                   {first, {"Virtual-1", QRectF(0, -1080, 1920, 1080), 1.0}}},
        // Logical pixels: twice the scale covers half the width and height.
        ChangeCase{"Rescale",
                   {},
                   {QStringLiteral("output.1.scale.2")},
                   {{"Virtual-0", QRectF(0, 0, 960, 540), 2.0},
                    {"Virtual-1", QRectF(1920, -540, 1920, 1080), 1.0}}}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace pellory::test
