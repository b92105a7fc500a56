/*
 * Compares what the KWin backend reports about windows and applications with what the test clients
 * were told to show. Each test starts its clients through the fixture, which returns once KWin
 * lists their windows, then changes the desktop by raising, placing, minimising or killing, and
 * reads the result back. Xwayland windows are also checked through an X probe, so the backend is
 * not its own only witness there.
 */
#include "KWinFixture.h"

namespace pellory::test {

namespace {

// Returns a pointer into the given vector, valid only as long as that vector lives and is not
// modified; null when no application has the pid.
const RunningApplication* appWithPid(const std::vector<RunningApplication>& apps, ProcessId pid) {
    const auto it = std::find_if(apps.begin(), apps.end(), [&](auto& a) { return a.pid == pid; });
    return it == apps.end() ? nullptr : &*it;
}

} // namespace

using KWinWindowList = KWinFixture;

TEST_F(KWinWindowList, ListsWaylandAndXwaylandWindowsFrontToBackWithFramesTitlesPidsAndAppIds) {
    auto& wayland =
        startWayland({"--app-id", "org.pellory.WaylandTest", "--title", "Wayland %n", "--windows", "2"});
    auto& x11 =
        startX11({"--class", "alpha,PelloryAlpha", "--title", "Alpha %n", "--geometry", "300x200+2100+150"});
    // Windows by title, as the list names them.
    auto byTitle = [&](const QString& title) {
        for (const auto& e : onScreenOf({&wayland, &x11})) {
            if (e.name == title)
                return e.id;
        }
        // Zero stands for "not found", which the assertion below relies on to stop the test before
        // a missing window is raised or placed.
        return WindowId(0);
    };
    const std::vector<WindowId> waylandWindows{byTitle("Wayland 1"), byTitle("Wayland 2")};
    const std::vector<WindowId> x11Windows{byTitle("Alpha 1")};
    ASSERT_TRUE(waylandWindows[0] && waylandWindows[1] && x11Windows[0]);

    // A known stacking first: raised from the back, the last raise ends in front.
    const std::vector<WindowId> frontToBack{waylandWindows[1], x11Windows[0], waylandWindows[0]};
    // Walks the list from its end: Wayland 1 is raised first, then Alpha 1, then Wayland 2, which
    // therefore ends up frontmost and active.
    for (auto it = frontToBack.rbegin(); it != frontToBack.rend(); ++it)
        server.raiseWindow(*it);
    // Known frames, on both outputs.
    const QRectF waylandFrame1(200, 100, 500, 400), waylandFrame2(2400, 300, 420, 330);
    server.setWindowFrame(waylandWindows[0], waylandFrame1);
    server.setWindowFrame(waylandWindows[1], waylandFrame2);

    // Read after the frames are set, so the order check also shows that placing windows leaves the
    // stacking alone.
    const auto entries = onScreenOf({&wayland, &x11});
    ASSERT_EQ(entries.size(), 3u);
    std::vector<WindowId> order;
    for (const auto& e : entries)
        order.push_back(e.id);
    EXPECT_EQ(order, frontToBack);

    struct Expected {
        WindowId window;
        QString title;
        ProcessId pid;
        QRectF frame;
    };
    // The X window's outer frame as the X server sees it: KWin is Xwayland's
    // window manager, and Xwayland's root matches KWin's layout at scale 1.
    const auto xFrame = probe.outerFrame(x11.windows()[0]);
    // The position is the one requested with --geometry, but the expected size comes from the
    // probe, since the outer frame may be larger than the 300x200 the client asked for.
    ASSERT_TRUE(xFrame.has_value());
    EXPECT_EQ(xFrame->topLeft(), QPoint(2100, 150));
    const std::vector<Expected> expected{
        {waylandWindows[0], "Wayland 1", wayland.pid(), waylandFrame1},
        {waylandWindows[1], "Wayland 2", wayland.pid(), waylandFrame2},
        {x11Windows[0], "Alpha 1", x11.pid(), QRectF(*xFrame)},
    };
    for (const Expected& e : expected) {
        // Looked up by id rather than by index, because the expected rows are not in stacking
        // order. The assertion after it keeps a missing entry from being dereferenced.
        const auto entry =
            std::find_if(entries.begin(), entries.end(), [&](auto& x) { return x.id == e.window; });
        ASSERT_NE(entry, entries.end()) << e.title.toStdString();
        EXPECT_EQ(entry->name, e.title);
        EXPECT_EQ(entry->ownerPid, e.pid) << e.title.toStdString();
        EXPECT_EQ(entry->layer, 0);
        EXPECT_EQ(entry->bounds, e.frame) << e.title.toStdString();
        EXPECT_EQ(server.windowFrame(e.window), e.frame) << e.title.toStdString();
    }

    // One application per process, named by the app id (Wayland) or WM_CLASS (Xwayland).
    const auto apps = server.runningApplications();
    const RunningApplication* waylandApp = appWithPid(apps, wayland.pid());
    const RunningApplication* x11App = appWithPid(apps, x11.pid());
    ASSERT_TRUE(waylandApp && x11App);
    EXPECT_EQ(waylandApp->bundleIdentifier, QStringLiteral("org.pellory.WaylandTest"));
    // The class given as "alpha,PelloryAlpha" holds instance and class; the second part is
    // expected here, as this client declares no app id.
    EXPECT_EQ(x11App->bundleIdentifier, QStringLiteral("PelloryAlpha"));
    EXPECT_TRUE(waylandApp->isRegular && x11App->isRegular);
    EXPECT_EQ(std::count_if(apps.begin(), apps.end(), [&](auto& a) { return a.pid == wayland.pid(); }), 1)
        << "two windows, one application";

    const auto frontmost = server.frontmostApplication();
    ASSERT_TRUE(frontmost.has_value());
    EXPECT_EQ(frontmost->pid, wayland.pid()) << "the window raised last is active";
}

TEST_F(KWinWindowList, SkipsMinimisedWindowsButStillNamesTheirApplication) {
    auto& x11 = startX11({"--class", "beta,PelloryBeta", "--windows", "2", "--geometry", "300x200+300+300"});
    const auto windows = windowsOf(x11);
    ASSERT_EQ(windows.size(), 2u);
    server.hideOtherApplications(
        {}, server.runningApplications()); // minimises every window of every app, these included
    // Waits for the X server to show the state before reading the list, so the check does not race
    // with the minimising.
    ASSERT_TRUE(waitUntil([&] { return probe.hasState(x11.windows()[1], "_NET_WM_STATE_HIDDEN"); }));
    EXPECT_TRUE(onScreenOf({&x11}).empty());
    EXPECT_EQ(windowsOf(x11).size(), 2u) << "an app's windows include minimised ones";
    EXPECT_FALSE(server.isTerminated(x11.pid()));
}

TEST_F(KWinWindowList, ForgetsAClientOnceItIsGone) {
    auto& wayland = startWayland({"--app-id", "org.pellory.Gone"});
    // Window id and pid are saved while the client still runs, since KWin can no longer be asked
    // for them after the kill.
    const WindowId window = windowsOf(wayland).at(0);
    const ProcessId pid = wayland.pid();
    wayland.kill();
    EXPECT_TRUE(waitUntil([&] { return server.isTerminated(pid); }));
    EXPECT_EQ(server.windowFrame(window), std::nullopt);
    // Asked of the server directly: windowsOf() turns a missing result into an empty list, which
    // would hide the difference between a process that is gone and one without windows.
    EXPECT_EQ(server.applicationWindows(pid), std::nullopt);
    server.setWindowFrame(window, QRectF(10, 10, 300, 300)); // a vanished window is no error
}

} // namespace pellory::test
