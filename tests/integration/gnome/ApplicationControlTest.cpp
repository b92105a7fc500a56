/*
 * Runs real Wayland and X11 clients on a GNOME session, controls them through the server object
 * and checks what became of their windows and processes. Apps are named by id when hiding or
 * showing and by process id when activating or terminating. Clients are started first, because the
 * hide and show calls take a list of running applications read at that moment.
 */
#include "GnomeFixture.h"

namespace pellory::test {

namespace {

// Tells only that the id is absent from the list, which a closed window would be too; callers
// therefore pass ids that windowsOf() still reports.
bool minimised(const std::vector<WindowListEntry>& onScreen, WindowId window) {
    return std::none_of(onScreen.begin(), onScreen.end(), [&](const WindowListEntry& e) { return e.id == window; });
}

} // namespace

TEST_F(GnomeFixture, HidingOtherAppsMinimisesExactlyTheirWindowsAndShowingBringsThemBack) {
    TestClient& kept = startWayland({"--app-id", "org.pellory.Kept", "--windows", "2"});
    TestClient& otherWayland = startWayland({"--app-id", "org.pellory.Other"});
    TestClient& otherX11 = startX11({"--class", "otherx,PelloryOtherX", "--geometry", "300x200+50+50"});
    server.hideOtherApplications({QStringLiteral("org.pellory.Kept")}, server.runningApplications());

    const auto visible = onScreenOf({&kept, &otherWayland, &otherX11});
    // Four windows were opened, two by the kept app and one by each of the others, so two must
    // remain. The count and the owner check below together prove that both belong to the kept app.
    EXPECT_EQ(visible.size(), 2u);
    for (const WindowListEntry& e : visible)
        EXPECT_EQ(e.ownerPid, ProcessId(kept.pid()));
    EXPECT_TRUE(minimised(visible, windowsOf(otherWayland).at(0)));
    EXPECT_TRUE(minimised(visible, windowsOf(otherX11).at(0)));

    // The X11 app goes by the second half of its --class pair, PelloryOtherX, not by otherx.
    server.showApplicationWindows({QStringLiteral("org.pellory.Other"), QStringLiteral("PelloryOtherX")},
                                  server.runningApplications());
    EXPECT_EQ(onScreenOf({&kept, &otherWayland, &otherX11}).size(), 4u);
}

TEST_F(GnomeFixture, ActivatingAnAppFocusesItsFrontWindowAndKeepsItsOrder) {
    TestClient& first = startWayland({"--app-id", "org.pellory.First", "--windows", "2"});
    TestClient& second = startX11({"--class", "second,PellorySecond", "--geometry", "300x200+80+80"});
    // Read before activation, so that the order found afterwards is compared with the earlier one.
    const std::vector<WindowId> firstWindows = windowsOf(first);
    server.activateApplication({first.pid()});

    const auto front = server.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, ProcessId(first.pid()));
    const auto listed = onScreenOf({&first, &second});
    // Stops the test here on a wrong count, since the lines below index into the list. Entry 0 is
    // the front window, and the app's second window must follow it ahead of the X11 one.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].id, firstWindows.at(0));
    EXPECT_EQ(listed[1].id, firstWindows.at(1));
}

TEST_F(GnomeFixture, AMinimisedAppComesBackWhenActivated) {
    TestClient& client = startWayland({"--app-id", "org.pellory.Returns"});
    // An empty list of ids to keep spares no app, so the client's window goes as well.
    server.hideOtherApplications({}, server.runningApplications());
    // Without this check the test would pass even if hiding had done nothing.
    ASSERT_TRUE(onScreenOf({&client}).empty());
    server.activateApplication({client.pid()});
    EXPECT_EQ(onScreenOf({&client}).size(), 1u);
}

TEST_F(GnomeFixture, TerminatingAsksEveryWindowToCloseAndAnAppMayRefuse) {
    TestClient& polite = startWayland({"--app-id", "org.pellory.Quits", "--windows", "2"});
    TestClient& stubborn = startWayland({"--app-id", "org.pellory.Stubborn", "--refuse-close"});
    server.terminateApplication(polite.pid());
    server.terminateApplication(stubborn.pid());
    EXPECT_EQ(polite.waitForExit(), 0);
    // Polled, which leaves the server time to notice an exit that the client's own process has
    // already made.
    EXPECT_TRUE(waitUntil([&] { return server.isTerminated(polite.pid()); }));
    // A refusal can only be shown by waiting a while and seeing no exit, so this takes the full
    // half second whenever the test passes.
    EXPECT_FALSE(stubborn.waitForExit(std::chrono::milliseconds(500)));
    EXPECT_EQ(windowsOf(stubborn).size(), 1u);
}

TEST_F(GnomeFixture, AnX11AppIsAskedToQuitButOneThatCannotBeAskedIsNotKilled) {
    TestClient& polite = startX11({"--class", "politex,PelloryPoliteX", "--windows", "2"});
    // Mutter would kill this client rather than ask it: it must be left running.
    TestClient& deaf = startX11({"--class", "deafx,PelloryDeafX", "--no-delete-protocol"});
    server.terminateApplication(polite.pid());
    server.terminateApplication(deaf.pid());
    // Any exit code will do here, whereas the Wayland client above must end with 0.
    EXPECT_TRUE(polite.waitForExit().has_value());
    EXPECT_FALSE(deaf.waitForExit(std::chrono::milliseconds(500)));
    EXPECT_EQ(windowsOf(deaf).size(), 1u);
}

TEST_F(GnomeFixture, ListsAppsWithTheirIdsAndSkipsNoRealWindow) {
    TestClient& wayland = startWayland({"--app-id", "org.pellory.Listed", "--title", "Listed %n"});
    TestClient& x11 = startX11({"--class", "listedx,PelloryListedX", "--title", "Listed X"});
    const auto apps = server.runningApplications();
    // Returns an iterator into apps, so each result is compared with end() by an ASSERT before it
    // is dereferenced.
    const auto app = [&](ProcessId pid) {
        return std::find_if(apps.begin(), apps.end(), [&](const RunningApplication& a) { return a.pid == pid; });
    };
    ASSERT_NE(app(wayland.pid()), apps.end());
    EXPECT_EQ(app(wayland.pid())->bundleIdentifier, QStringLiteral("org.pellory.Listed"));
    EXPECT_TRUE(app(wayland.pid())->isRegular);
    ASSERT_NE(app(x11.pid()), apps.end());
    EXPECT_EQ(app(x11.pid())->bundleIdentifier, QStringLiteral("PelloryListedX"));

    // The last id stands for a window that does not exist. Answers keep the order of the request,
    // and the unknown id yields an empty entry in its own place.
    const auto titles = server.windowTitles({windowsOf(wayland).at(0), windowsOf(x11).at(0), 12345});
    EXPECT_EQ(titles[0], QStringLiteral("Listed 1"));
    EXPECT_EQ(titles[1], QStringLiteral("Listed X"));
    EXPECT_FALSE(titles[2]);
    // The shell itself owns no listed window.
    for (const WindowListEntry& e : server.onScreenWindows())
        EXPECT_TRUE(e.ownerPid && *e.ownerPid > 0);
}

} // namespace pellory::test
