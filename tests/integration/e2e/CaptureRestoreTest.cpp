/*
 * Runs the pellory command against real X windows and checks its exit status, its output and where
 * the windows end up. The restore tests record frames from the display, capture a workspace, then
 * disturb windows, kill an app or rearrange monitors before they restore and compare with the
 * recorded frames. Expected positions thus come from the display and not from the saved file.
 * ASSERT guards steps that later lines depend on, while EXPECT lets a test go on and report more.
 */
#include "E2eFixture.h"

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

class CaptureRestoreTest : public E2eTest {};

TEST_F(CaptureRestoreTest, RestoreBringsBackFramesAndStacking) {
    startAlphaAndBeta();
    const std::vector<unsigned> windows = allWindows();
    const std::vector<QRect> captured = layout(windows);

    const CommandResult capture = pellory({"capture", "Work"});
    ASSERT_EQ(capture.status, 0) << capture.err.toStdString();
    EXPECT_EQ(capture.out, "Saved Work \u00B7 1 display.\n");

    // The file holds exactly the frames the server shows, front first.
    const std::vector<WorkspaceState> states = savedStates();
    ASSERT_EQ(states.size(), 1u);
    std::vector<QRect> saved;
    for (const WindowSnapshot& window : states[0].windows)
        saved.push_back(window.frame.toRect().toRect());
    EXPECT_EQ(saved, captured);
    // The size is asserted first because the next two lines index into the list.
    ASSERT_EQ(states[0].launches.size(), 2u);
    EXPECT_EQ(states[0].launches[0].bundleIdentifier, "pellory-test-alpha");
    EXPECT_EQ(states[0].launches[1].bundleIdentifier, "pellory-test-beta");

    disturb(windows);
    // Without this check the final comparison could pass even if restore did nothing.
    ASSERT_NE(layout(windows), captured);

    // The lower-case name has to find "Work", and the reply below uses the saved spelling.
    const CommandResult restore = pellory({"restore", "work"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(restore.out, "Restored Work.\n");
    // The command returns once the windows are placed: no waiting here.
    EXPECT_EQ(layout(windows), captured);
}

TEST_F(CaptureRestoreTest, RestoringTheCapturedLayoutMovesNothingEvenTwice) {
    startAlphaAndBeta();
    const std::vector<unsigned> windows = allWindows();
    std::vector<QRect> frames;
    for (unsigned window : windows)
        frames.push_back(*probe.outerFrame(window));
    ASSERT_EQ(pellory({"capture", "Work"}).status, 0);

    // Two rounds expose drift: if the decorations were counted wrongly by a few pixels, each
    // restore would shift the window again. The workspace is addressed by its number here, not its
    // name.
    for (int round = 1; round <= 2; ++round) {
        const CommandResult restore = pellory({"restore", "1"});
        ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
        for (std::size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(probe.outerFrame(windows[i]), frames[i]) << "window " << i << ", round " << round;
    }
}

TEST_F(CaptureRestoreTest, LayoutOnlyMovesWithoutLaunching) {
    startAlphaAndBeta();
    const std::vector<unsigned> alphaWindows = alpha->windows();
    const std::vector<QRect> captured = layout(alphaWindows);
    ASSERT_EQ(pellory({"capture", "Work"}).status, 0);
    beta->kill();
    // The windows must be gone before the restore, or Beta would still count as running.
    ASSERT_TRUE(waitUntil([&] { return probe.windowsOfClass("PelloryBeta").empty(); }));
    disturb(alphaWindows);

    const CommandResult restore = pellory({"restore", "Work", "--behavior", "layout"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_EQ(layout(alphaWindows), captured);
    // Here the wait is expected to fail: a Beta window gets 1500 ms to show up, and none may. A
    // check made at once could miss a slow launch.
    EXPECT_FALSE(waitUntil([&] { return !probe.windowsOfClass("PelloryBeta").empty(); }, 1500ms));
}

TEST_F(CaptureRestoreTest, FullRestoreLaunchesAMissingAppAndPlacesItsWindow) {
    startAlphaAndBeta();
    // Taken before the kill, since the frame of a destroyed window can no longer be read.
    const QRect betaFrame = *probe.outerFrame(beta->windows().front());
    ASSERT_EQ(pellory({"capture", "Work"}).status, 0);
    beta->kill();
    ASSERT_TRUE(waitUntil([&] { return probe.windowsOfClass("PelloryBeta").empty(); }));

    const CommandResult restore = pellory({"restore", "Work"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();

    // Started through its desktop entry (default geometry 400x300+100+100) and placed once it showed.
    const std::vector<unsigned> launched = probe.windowsOfClass("PelloryBeta");
    // Exactly one window also rules out a double launch, and makes front() valid on the next line.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(probe.outerFrame(launched.front()), betaFrame);
}

TEST_F(CaptureRestoreTest, RestoreLandsOnTheRemappedFramesAfterTheMonitorsMoved) {
    ASSERT_TRUE(sh("xrandr --setmonitor DP-1 1920/527x1080/296+0+0 screen "
                   "--setmonitor HDMI-1 1920/527x1080/296+1920+0 none"));
    Client& left = start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100"});
    Client& right = start("pellorybeta,PelloryBeta", "Beta %n", {"400x250+2000+200"});
    const QRect leftFrame = *probe.outerFrame(left.windows().front());
    const QRect rightFrame = *probe.outerFrame(right.windows().front());
    ASSERT_EQ(pellory({"capture", "Desk"}).status, 0);
    // Confirms that both monitors were captured; with a single display the remapping below would
    // not be tested.
    ASSERT_EQ(savedStates().at(0).displaySignature.displays.size(), 2u);

    // The two monitors trade places: each window follows its own monitor.
    ASSERT_TRUE(sh("xrandr --delmonitor DP-1 --delmonitor HDMI-1 "
                   "--setmonitor HDMI-1 1920/527x1080/296+0+0 screen "
                   "--setmonitor DP-1 1920/527x1080/296+1920+0 none"));
    const CommandResult restore = pellory({"restore", "Desk", "--behavior", "layout"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();

    // DP-1 moved from x 0 to 1920, so its window shifts right by 1920. The window at x 2000 was 80
    // pixels into HDMI-1, which now starts at 0, so it belongs at 80.
    EXPECT_EQ(probe.outerFrame(left.windows().front()), leftFrame.translated(1920, 0));
    EXPECT_EQ(probe.outerFrame(right.windows().front()), rightFrame.translated(-1920, 0));
}

TEST_F(CaptureRestoreTest, WithoutAPrimaryMonitorRestoringTheCapturedLayoutMovesNothing) {
    // None is marked primary, and the server lists the right monitor first.
    ASSERT_TRUE(sh("xrandr --setmonitor R 1920/527x1080/296+1920+0 screen "
                   "--setmonitor L 1920/527x1080/296+0+0 none"));
    Client& left = start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100"});
    Client& right = start("pellorybeta,PelloryBeta", "Beta %n", {"400x250+2100+200"});
    const std::vector<unsigned> windows{left.windows().front(), right.windows().front()};
    const std::vector<QRect> frames{*probe.outerFrame(windows[0]), *probe.outerFrame(windows[1])};
    ASSERT_EQ(pellory({"capture", "Desk"}).status, 0);
    ASSERT_EQ(savedStates().at(0).displaySignature.displays.size(), 2u);

    // The first restore runs on an untouched layout, so a wrong match between saved and current
    // monitors would show as a jump of 1920 pixels.
    const CommandResult unchanged = pellory({"restore", "Desk", "--behavior", "layout"});
    ASSERT_EQ(unchanged.status, 0) << unchanged.err.toStdString();
    EXPECT_EQ(probe.outerFrame(windows[0]), frames[0]);
    EXPECT_EQ(probe.outerFrame(windows[1]), frames[1]);

    // The second restore shows that the windows are really placed, which the unchanged case alone
    // cannot prove.
    disturb(windows);
    const CommandResult moved = pellory({"restore", "Desk", "--behavior", "layout"});
    ASSERT_EQ(moved.status, 0) << moved.err.toStdString();
    EXPECT_EQ(probe.outerFrame(windows[0]), frames[0]);
    EXPECT_EQ(probe.outerFrame(windows[1]), frames[1]);
}

TEST_F(CaptureRestoreTest, FailuresExitNonZeroWithTheReasonOnStderr) {
    // No client has been started, so there is nothing to capture.
    const CommandResult emptyCapture = pellory({"capture", "Nothing"});
    EXPECT_EQ(emptyCapture.status, 1);
    EXPECT_EQ(emptyCapture.out, "");
    EXPECT_EQ(emptyCapture.err,
              "Capture failed. There were no regular app windows or launchable apps to save.\n");

    // Uses the name of the failed capture, so it also shows that no workspace was saved under it.
    const CommandResult unknown = pellory({"restore", "Nothing"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "pellory: no workspace is named or numbered \"Nothing\"\n");

    const CommandResult usage = pellory({"restore"});
    // Status 2 marks wrong usage, here a missing workspace name, as opposed to 1 for a command
    // that ran and failed.
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.contains("Usage: pellory"));
}

} // namespace
} // namespace pellory::test
