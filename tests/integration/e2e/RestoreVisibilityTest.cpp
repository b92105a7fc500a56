/*
 * Checks what the user sees after a restore: the workspace's windows must show on the current
 * desktop, whatever hid them before. The parameterised test minimises them and also expects
 * another app's window to end up minimised. The separate test hides one window by sending it to a
 * second desktop. Both capture first, then hide windows, restore and read the result through the
 * probe.
 */
#include "E2eFixture.h"

#include <algorithm>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

struct VisibilityCase {
    const char* name;
    const char* behavior;
    // Whether the frames are disturbed before the restore and compared after it; the launch case
    // checks visibility alone.
    bool placesWindows;
};

class RestoreVisibility : public E2eTest, public ::testing::WithParamInterface<VisibilityCase> {
protected:
    void minimise(const std::vector<unsigned>& windows) {
        for (unsigned window : windows)
            ASSERT_TRUE(sh(QStringLiteral("xdotool windowminimize %1").arg(window)));
        // The window manager may act after xdotool has returned, so wait until no window is
        // viewable; a restore begun earlier could pass without having to bring anything back.
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(windows.begin(), windows.end(),
                               [&](unsigned w) { return !probe.isViewable(w); });
        }));
    }
    /** Viewable, not minimised and on the current desktop: what the user sees. */
    bool shows(unsigned window) {
        return probe.isViewable(window) && !probe.isMinimised(window) &&
               probe.desktop(window) == probe.desktop();
    }
};

// Alpha shows two windows from one process; Absent names itself by an application
// ID that no desktop entry carries, so nothing launches or activates it; Beta starts
// after the capture and is no part of the workspace.
TEST_P(RestoreVisibility, EveryWorkspaceWindowShowsAndOnlyOtherAppsAreMinimised) {
    start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100", "520x320+700+150"});
    start("x,Unlisted", "Absent %n", {"400x250+1400+300"}, {"--gtk-application-id", "org.example.Absent"});
    // Read before Beta starts, so it holds Alpha's two windows and Absent's one.
    const std::vector<unsigned> workspace = allWindows();
    const std::vector<QRect> captured = layout(workspace);
    ASSERT_EQ(pellory({"capture", "Work"}).status, 0);
    Client& other = start("pellorybeta,PelloryBeta", "Beta %n", {"400x250+2000+300"});
    if (GetParam().placesWindows) {
        disturb(workspace);
    }
    minimise(workspace);

    const CommandResult restore = pellory({"restore", "Work", "--behavior", GetParam().behavior});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();

    for (unsigned window : workspace)
        EXPECT_TRUE(waitUntil([&] { return shows(window); })) << window;
    EXPECT_TRUE(waitUntil([&] { return probe.isMinimised(other.windows().front()); }));
    if (GetParam().placesWindows) {
        EXPECT_EQ(layout(workspace), captured);
    }
}

// The last argument turns the name field into the test's suffix, giving /Full and /LaunchOnly; the
// names must stay unique.
INSTANTIATE_TEST_SUITE_P(Behaviors, RestoreVisibility,
                         ::testing::Values(VisibilityCase{"Full", "full", true},
                                           VisibilityCase{"LaunchOnly", "launch", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Runs once and without a parameter, so GetParam() must not be called here.
TEST_F(RestoreVisibility, AWindowOnAnotherDesktopComesBackPlaced) {
    ASSERT_TRUE(sh("wmctrl -n 2"));
    Client& app = start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100", "520x320+700+150"});
    const std::vector<unsigned> windows = app.windows();
    const std::vector<QRect> captured = layout(windows);
    ASSERT_EQ(pellory({"capture", "Work"}).status, 0);
    disturb(windows);
    const unsigned moved = windows.back();
    ASSERT_TRUE(sh(QStringLiteral("wmctrl -i -r %1 -t 1").arg(moved)));
    // Desktops count from 0, so 1 is the second of the two. Waiting for both conditions makes the
    // restore start with the window really hidden.
    ASSERT_TRUE(waitUntil([&] { return probe.desktop(moved) == 1u && !probe.isViewable(moved); }));

    const CommandResult restore = pellory({"restore", "Work", "--behavior", "layout"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();

    // The window has to come back to desktop 0, instead of the view switching to desktop 1.
    EXPECT_EQ(probe.desktop(), 0u);
    for (unsigned window : windows)
        EXPECT_TRUE(shows(window)) << window;
    EXPECT_EQ(layout(windows), captured);
}

} // namespace
} // namespace pellory::test
