/*
 * Tests which Qt platform plugin is requested, given the user's own setting and the Wayland
 * display. The table passes both values as arguments to QtPlatformChoice. The later tests put them
 * into the process environment, where QtPlatformEnvironment and displayProblem() find them. That
 * environment is shared by the whole test program, so changes go through ScopedVariable, which
 * undoes them when the test ends.
 */
#include "app/DisplayAccess.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

struct PlatformCase {
    const char* name;
    const char* requested;      // QT_QPA_PLATFORM
    const char* waylandDisplay; // WAYLAND_DISPLAY
    const char* platform;       // what Pellory sets, "" for the user's own
    bool noXInput2;
    const char* firstTried;
};

class QtPlatformTable : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(QtPlatformTable, SessionAndUserDecideThePlatform) {
    const PlatformCase& c = GetParam();
    const QtPlatformChoice choice = QtPlatformChoice::decide(c.requested, c.waylandDisplay);
    EXPECT_EQ(choice.platform, QByteArray(c.platform));
    EXPECT_EQ(choice.noXInput2, c.noXInput2);
    // The candidates include the user's own choice, while choice.platform stays empty for it:
    // "wayland-egl;xcb" gives "" above and "wayland-egl" as the first candidate here.
    const QList<QByteArray> tried = QtPlatformChoice::candidates(c.requested, c.waylandDisplay);
    // Fatal on purpose, because front() must not be called on an empty list.
    ASSERT_FALSE(tried.isEmpty());
    EXPECT_EQ(tried.front(), QByteArray(c.firstTried));
}

// noXInput2 needs both a Wayland display and xcb somewhere in the list. So "wayland-egl;xcb" on
// wayland-0 sets it, "wayland" on wayland-0 does not, and neither does "xcb" without a display.
INSTANTIATE_TEST_SUITE_P(
    Sessions, QtPlatformTable,
    ::testing::Values(
        PlatformCase{"X11Session", "", "", "xcb", false, "xcb"},
        // Xwayland only when Qt's Wayland plugin is missing, and then without XInput2.
        PlatformCase{"WaylandSession", "", "wayland-0", "wayland;xcb", true, "wayland"},
        PlatformCase{"UserChoseXcbOnWayland", "xcb", "wayland-0", "", true, "xcb"},
        PlatformCase{"UserChoseXcbWithOptionsOnWayland", "xcb:nograb", "wayland-0", "", true, "xcb:nograb"},
        PlatformCase{"UserChoseWaylandOnWayland", "wayland", "wayland-0", "", false, "wayland"},
        PlatformCase{"UserFallbackListOnWayland", "wayland-egl;xcb", "wayland-0", "", true, "wayland-egl"},
        PlatformCase{"UserChoseXcbOnX11KeepsXInput2", "xcb", "", "", false, "xcb"},
        PlatformCase{"UserChoseOffscreen", "offscreen", "", "", false, "offscreen"}),
    [](const auto& row) { return std::string(row.param.name); });

/** Sets an environment variable for one test and puts the old value back. */
class ScopedVariable {
public:
    // A null value unsets the variable. The old state is read in the initialisers, before the body
    // changes anything.
    ScopedVariable(const char* name, const char* value)
        : m_name(name), m_was(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (m_was)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the string literals used
    // here do.
    const char* m_name;
    // Tells an unset variable from an empty one, as qgetenv() returns an empty array for both.
    bool m_was;
    QByteArray m_old;
};

TEST(QtPlatformEnvironment, HoldsTheChoiceOnlyWhileTheApplicationIsBuilt) {
    ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-test");
    ScopedVariable platform("QT_QPA_PLATFORM", nullptr);
    ScopedVariable noXi2("QT_XCB_NO_XI2", nullptr);
    {
        // Reads the variables set above, so it has to be built after them. The inner scope ends it
        // before the checks that follow.
        QtPlatformEnvironment environment;
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland;xcb"));
        EXPECT_EQ(qgetenv("QT_XCB_NO_XI2"), QByteArray("1"));
    }
    // The apps a restore launches choose for themselves.
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_NO_XI2"));
}

TEST(QtPlatformEnvironment, KeepsWhatTheUserSet) {
    ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-test");
    ScopedVariable platform("QT_QPA_PLATFORM", "xcb");
    // A Wayland display with xcb calls for XInput2 to be off, which the first environment test
    // sees as "1". The user's "0" must still be there afterwards.
    ScopedVariable noXi2("QT_XCB_NO_XI2", "0");
    { QtPlatformEnvironment environment; }
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
    EXPECT_EQ(qgetenv("QT_XCB_NO_XI2"), QByteArray("0"));
}

TEST(DisplayProblem, AWaylandSessionNeedsNoXDisplay) {
    ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-test");
    ScopedVariable platform("QT_QPA_PLATFORM", nullptr);
    ScopedVariable display("DISPLAY", nullptr);
    // Without DISPLAY no X server can be found, so the empty result shows that none was required.
    EXPECT_EQ(displayProblem(std::chrono::milliseconds(200)), std::nullopt);
    // Asked for xcb by name, it does.
    ScopedVariable xcb("QT_QPA_PLATFORM", "xcb");
    // The second guard on the same variable is destroyed first and restores the unset state; the
    // earlier one then restores the value from before the test.
    EXPECT_NE(displayProblem(std::chrono::milliseconds(200)), std::nullopt);
}

} // namespace
} // namespace pellory::test
