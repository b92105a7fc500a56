/*
 * Starts test client windows on a running X desktop and checks how hiding, showing, activating and
 * quitting applications through `server` turns out, mostly by asking `probe` for the state of the
 * windows. Window requests are carried out by the window manager in its own time, so expected
 * effects are awaited with waitUntil, while effects that must not occur are checked after the
 * expected ones have arrived. The last tests take away windows, the display and the window
 * manager, where the calls have to come back with empty results and leave `server` usable.
 */
#include "DesktopFixture.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace pellory::test {

using ApplicationControl = DesktopFixture;

// The test client's classes name the desktop entries run-on-desktop.sh writes:
// PelloryAlpha is pellory-test-alpha, PelloryBeta pellory-test-beta,
// PelloryGamma pellorygamma. A declared application ID without an entry names
// an app that is not installed.
TEST_F(ApplicationControl, HidingOthersSparesTheKeptAppsOwnWindowsAndDocks) {
    auto& other = start({"--class", "x,PelloryBeta", "--windows", "2", "--geometry", "300x200+100+100"});
    auto& kept = start({"--class", "x,PelloryAlpha", "--windows", "2", "--geometry", "300x200+600+100"});
    // Its class has no desktop entry, so the keep list can reach it only through the application
    // ID it declares.
    auto& keptUninstalled = start({"--class", "x,Unlisted", "--gtk-application-id", "org.example.Absent",
                                   "--geometry", "300x200+900+400"});
    // It shares its class with the app being hidden, so only its dock type can spare it.
    auto& dock = start({"--class", "x,PelloryBeta", "--type", "dock", "--geometry", "800x30+0+1050"});
    // Managed last, so its minimising is the last request the manager handles.
    auto& lastOther = start({"--class", "x,PelloryGamma", "--geometry", "300x200+1500+100"});
    // This window belongs to the test process, which is not on the keep list and must be spared
    // all the same.
    const unsigned own = probe.createOwnWindow(QRect(1200, 100, 300, 200));
    ASSERT_NE(own, 0u);

    server.hideOtherApplications({QStringLiteral("pellory-test-alpha"), QStringLiteral("org.example.Absent")},
                                 server.runningApplications());
    for (unsigned w : {other.windows()[0], other.windows()[1], lastOther.windows()[0]})
        EXPECT_TRUE(waitUntil([&] { return probe.hasState(w, "_NET_WM_STATE_HIDDEN"); })) << w;
    for (unsigned w :
         {kept.windows()[0], kept.windows()[1], keptUninstalled.windows()[0], own, dock.windows()[0]}) {
        // A single look is enough, since the last request has been seen to take effect and a wrong
        // one would have come before it.
        EXPECT_FALSE(probe.hasState(w, "_NET_WM_STATE_HIDDEN")) << w;
        EXPECT_TRUE(probe.isViewable(w)) << w;
    }
}

TEST_F(ApplicationControl, ShowingBringsEveryWindowOfTheAppOntoThisDesktopUnfocused) {
    // Three processes of one app: two minimised windows, one on another desktop,
    // one minimised on another desktop. Another app stays minimised.
    auto& minimised =
        start({"--class", "x,PelloryAlpha", "--windows", "2", "--iconic", "--geometry", "300x200+100+100"});
    auto& elsewhere = start({"--class", "x,PelloryAlpha", "--desktop", "1", "--geometry", "300x200+600+100"});
    auto& both =
        start({"--class", "x,PelloryAlpha", "--iconic", "--desktop", "2", "--geometry", "300x200+900+100"});
    auto& other = start({"--class", "x,PelloryBeta", "--iconic", "--geometry", "300x200+1500+100"});
    auto& focused = start({"--class", "x,PelloryGamma", "--geometry", "300x200+1500+500"});
    ASSERT_TRUE(run("wmctrl -i -a " + std::to_string(focused.windows()[0])));
    // Waiting here makes sure the focus has settled, as the final check compares against this
    // window.
    ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == focused.windows()[0]; }));
    const std::vector<unsigned> shown{minimised.windows()[0], minimised.windows()[1], elsewhere.windows()[0],
                                      both.windows()[0]};
    // None of them may be visible beforehand, or the checks below would pass without the call
    // doing anything.
    for (unsigned w : shown)
        ASSERT_FALSE(probe.isViewable(w)) << w;

    server.showApplicationWindows({QStringLiteral("pellory-test-alpha")}, server.runningApplications());
    for (unsigned w : shown) {
        EXPECT_TRUE(waitUntil([&] { return probe.isViewable(w); })) << w;
        EXPECT_FALSE(probe.hasState(w, "_NET_WM_STATE_HIDDEN")) << w;
        // The windows have to come to the current desktop. Merely switching could not satisfy
        // this, as one window started on desktop 1 and another on desktop 2.
        EXPECT_EQ(probe.cardinal(w, "_NET_WM_DESKTOP"), probe.rootCardinal("_NET_CURRENT_DESKTOP")) << w;
    }
    // The position is the one from --geometry, so changing desktops must not move the window.
    EXPECT_EQ(probe.outerFrame(elsewhere.windows()[0])->topLeft(), QPoint(600, 100));
    EXPECT_TRUE(probe.hasState(other.windows()[0], "_NET_WM_STATE_HIDDEN"));
    EXPECT_EQ(probe.activeWindow(), focused.windows()[0]);
}

// One kind of client and how it should answer a request to quit.
struct QuitCase {
    const char* name;
    std::vector<std::string> args;
    bool quits;
    const char* reply; ///< the client's line for each window, or nullptr for none
};

class PoliteQuit : public DesktopFixture, public ::testing::WithParamInterface<QuitCase> {};

// With two windows the test can tell asking each window from asking just one and relying on the
// process to follow.
TEST_P(PoliteQuit, AsksEveryWindowAndRespectsRefusal) {
    auto args = GetParam().args;
    args.insert(args.end(), {"--windows", "2"});
    auto& client = start(args);
    EXPECT_FALSE(server.isTerminated(client.pid()));

    server.terminateApplication(client.pid());
    if (GetParam().reply) {
        for (int i = 0; i < 2; ++i) {
            const auto line = client.readLine();
            ASSERT_TRUE(line.has_value()) << "window " << i << " was not asked";
            // Only the first word counts. If the line has no space, find returns npos and substr
            // keeps the whole line.
            EXPECT_EQ(line->substr(0, line->find(' ')), GetParam().reply);
        }
    }
    if (GetParam().quits) {
        EXPECT_EQ(client.waitForExit(), 0);
        EXPECT_TRUE(server.isTerminated(client.pid()));
        // A process that is gone gives no list at all, as opposed to the two windows still counted
        // after a refusal.
        EXPECT_FALSE(server.applicationWindows(client.pid()).has_value());
    } else {
        // The absence of an exit cannot be awaited, so the client gets half a second in which it
        // must stay alive.
        EXPECT_FALSE(client.waitForExit(std::chrono::milliseconds(500)).has_value())
            << "a refusal must stand";
        EXPECT_FALSE(server.isTerminated(client.pid()));
        EXPECT_EQ(server.applicationWindows(client.pid())->size(), 2u);
    }
}

// The last row has no reply to read, so it rests on the client surviving with both windows.
INSTANTIATE_TEST_SUITE_P(
    Clients, PoliteQuit,
    ::testing::Values(QuitCase{"Cooperative", {}, true, "closed"},
                      QuitCase{"Refusing", {"--refuse-close"}, false, "refused"},
                      // It cannot be asked; it must not be killed either.
                      QuitCase{"WithoutDeleteProtocol", {"--no-delete-protocol"}, false, nullptr}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(ApplicationControl, ActivatingAnAppRaisesAllItsWindowsInTheirOrder) {
    // Two processes of one app, their windows interleaved with another app's:
    // front to back alpha 1, beta, alpha 2 (other process), alpha 3.
    auto& first = start({"--class", "x,PelloryAlpha", "--windows", "2", "--geometry", "300x200+100+100"});
    auto& second = start({"--class", "x,PelloryAlpha", "--geometry", "300x200+200+150"});
    auto& beta = start({"--class", "x,PelloryBeta", "--geometry", "300x200+300+200"});
    const unsigned a1 = first.windows()[0], a3 = first.windows()[1], a2 = second.windows()[0];
    const unsigned b = beta.windows()[0];
    // Each activation puts its window on top, so going from back to front, a3, a2, b, a1, yields
    // a1, b, a2, a3 from the front. Waiting after each one keeps the manager from receiving the
    // next request early.
    for (unsigned w : {a3, a2, b, a1}) {
        ASSERT_TRUE(run("wmctrl -i -a " + std::to_string(w)));
        ASSERT_TRUE(waitUntil([&] { return probe.activeWindow() == w; }));
    }
    // The stacking list can hold windows from outside this test, so only these four are compared.
    const auto order = [&] {
        std::vector<unsigned> ours;
        for (unsigned w : probe.stackingFrontFirst()) {
            if (w == a1 || w == a2 || w == a3 || w == b)
                ours.push_back(w);
        }
        return ours;
    };
    ASSERT_EQ(order(), (std::vector<unsigned>{a1, b, a2, a3}));

    // The app spans two processes, hence both pids. Its windows keep their order a1, a2, a3 and
    // pass b together, and the focus stays with a1, the frontmost.
    server.activateApplication({first.pid(), second.pid()});
    EXPECT_TRUE(waitUntil([&] { return order() == std::vector<unsigned>{a1, a2, a3, b}; }))
        << "the app's windows come forward together, keeping their order";
    EXPECT_TRUE(waitUntil([&] { return probe.activeWindow() == a1; }));

    server.focusWindow(a3);
    EXPECT_TRUE(waitUntil([&] { return order() == std::vector<unsigned>{a3, a1, a2, b}; }))
        << "focusing one window moves only that one";
    EXPECT_TRUE(waitUntil([&] { return probe.activeWindow() == a3; }));
}

TEST_F(ApplicationControl, UnknownProcessesReadAsTerminated) {
    const ProcessId unused = 0x3fffff; // above the default pid_max
    EXPECT_TRUE(server.isTerminated(unused));
    EXPECT_FALSE(server.applicationWindows(unused).has_value());
    // Neither call has a window to act on; the check after them shows that the server object still
    // works.
    server.activateApplication({unused});
    server.terminateApplication(unused);
    EXPECT_TRUE(server.isTrusted(false));
}

TEST_F(ApplicationControl, VanishingWindowsNeverStallOrCrash) {
    auto& doomed = start({"--windows", "12", "--geometry", "200x150+50+50"});
    auto& survivor = start({"--geometry", "300x200+1500+300"});
    std::vector<unsigned> own;
    for (int i = 0; i < 6; ++i)
        own.push_back(probe.createOwnWindow(QRect(100 + 30 * i, 600, 200, 150)));
    // Copied before the client is killed, because the stale ids are used again at the end.
    const std::vector<unsigned> doomedWindows = doomed.windows();

    // A second thread works on every window while they disappear under it.
    std::atomic<bool> stop{false};
    // Counts finished rounds, so the main thread can tell a worker that is making progress from
    // one stuck on a window that no longer exists.
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        while (!stop) {
            // The list may be outdated by the time an id is used, which is the situation being
            // tested: each call can meet a window that vanished a moment ago.
            for (const auto& e : server.onScreenWindows()) {
                server.windowFrame(e.id);
                server.setWindowFrame(e.id, QRectF(60, 70, 250, 180));
                server.raiseWindow(e.id);
            }
            // An empty keep list means that no app is exempted by name.
            server.hideOtherApplications({}, server.runningApplications());
            ++rounds;
        }
    });
    // One full round proves the worker is busy before the windows begin to disappear.
    ASSERT_TRUE(waitUntil([&] { return rounds > 0; }, std::chrono::seconds(10)));
    // The windows go in two ways: six are destroyed one by one from this process, then twelve
    // vanish together with their client.
    for (unsigned w : own)
        probe.destroyWindow(w);
    doomed.kill();
    const int before = rounds;
    // The first of the three may have begun before the kill, but the other two must have started
    // after it and run to their end.
    EXPECT_TRUE(waitUntil([&] { return rounds >= before + 3; }, std::chrono::seconds(20)))
        << "the worker stalled";
    // Has to come before join, which would otherwise wait for a loop that does not end.
    stop = true;
    worker.join();

    // The ids now name nothing, so reading gives no frame, and moving or raising must pass without
    // effect.
    for (unsigned w : doomedWindows) {
        EXPECT_FALSE(server.windowFrame(w).has_value());
        server.setWindowFrame(w, QRectF(10, 10, 100, 100));
        server.raiseWindow(w);
    }
    // Still in working order afterwards.
    EXPECT_TRUE(server.isTrusted(false));
    EXPECT_TRUE(server.windowFrame(survivor.windows()[0]).has_value());
    EXPECT_TRUE(waitUntil([&] { return server.isTerminated(doomed.pid()); }));
}

// First a display that cannot be opened, then a working one that loses its window manager. In both
// cases window control is reported as unavailable, and the calls still return.
TEST_F(ApplicationControl, NoWindowControlWithoutADisplayOrManager) {
    X11WindowServer nowhere(identities, "unix:77777");
    EXPECT_FALSE(nowhere.isTrusted(true));
    EXPECT_TRUE(nowhere.onScreenWindows().empty());
    EXPECT_TRUE(nowhere.runningApplications().empty());
    EXPECT_FALSE(nowhere.frontmostApplication().has_value());
    EXPECT_FALSE(nowhere.windowFrame(1).has_value());
    nowhere.setWindowFrame(1, QRectF(1, 1, 10, 10));
    nowhere.warpPointer(QPointF(1, 1));

    auto& client = start({"--geometry", "300x200+100+100"});
    ASSERT_TRUE(server.isTrusted(false));
    // Openbox publishes its process id on the root window, which lets the test kill exactly the
    // manager of this desktop.
    const auto openbox = probe.rootCardinal("_OPENBOX_PID");
    ASSERT_TRUE(openbox.has_value());
    ::kill(pid_t(*openbox), SIGKILL);
    // The root properties outlive the manager; the check window does not.
    EXPECT_TRUE(waitUntil([&] { return !server.isTrusted(false); }));
    // The client's window survives its manager, so its frame must remain readable. Whether the
    // move took place is left open.
    server.setWindowFrame(client.windows()[0], QRectF(400, 300, 300, 200));
    EXPECT_TRUE(server.windowFrame(client.windows()[0]).has_value());
}

} // namespace pellory::test
