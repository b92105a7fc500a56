/*
 * Places and raises windows of real Wayland and X11 clients through the window server and reads
 * the result back. Frames share one coordinate space across both monitors, with x 0 to 1920 on the
 * first and 1920 to 3840 on the second. An empty result of setWindowFrames does not by itself
 * prove that a window took its frame, as a client that keeps a larger size and a vanished window
 * both give one, so placement is judged by windowFrame.
 */
#include "GnomeFixture.h"

namespace pellory::test {

namespace {

// `frame` is the outer frame asked for. X11PartlyOffScreen, for example, runs from x 3700 to 4100,
// 260 past the right edge, and starts 40 above the top.
struct PlacementCase {
    const char* name;
    bool wayland;
    bool maximized;
    QRectF frame;
};

class GnomePlacement : public GnomeFixture, public ::testing::WithParamInterface<PlacementCase> {};

} // namespace

TEST_P(GnomePlacement, SetsTheOuterFrameExactly) {
    const PlacementCase& c = GetParam();
    std::vector<std::string> args;
    if (c.wayland)
        args = {"--app-id", "org.pellory.Placement", "--size", "400x300"};
    else
        args = {"--class", "placement,PelloryPlacement", "--geometry", "400x300+100+100"};
    if (c.maximized)
        args.push_back(c.wayland ? "--maximized" : "--state");
    if (c.maximized && !c.wayland)
        args.push_back("maximized");
    TestClient& client = c.wayland ? startWayland(args) : startX11(args);
    const WindowId window = windowsOf(client).at(0);

    EXPECT_TRUE(server.setWindowFrames({{window, c.frame}}).empty());
    EXPECT_EQ(server.windowFrame(window), c.frame);
    const auto listed = onScreenOf({&client});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].bounds, c.frame);
    // The probe looks through Xwayland, so this applies to X11 clients. It matters for
    // X11Maximized, where placing has to drop the maximized state as well as move the window.
    if (!c.wayland) {
        XProbe probe;
        EXPECT_FALSE(probe.hasState(client.windows()[0], "_NET_WM_STATE_MAXIMIZED_VERT"));
    }

    // Placing again onto the same frame changes nothing (a restore is idempotent).
    EXPECT_TRUE(server.setWindowFrames({{window, c.frame}}).empty());
    EXPECT_EQ(server.windowFrame(window), c.frame);
}

// Two 1920x1080 monitors side by side; GNOME's top bar covers y 0..32 of the
// first. None of these frames may be clamped into the work area.
INSTANTIATE_TEST_SUITE_P(
    Frames, GnomePlacement,
    ::testing::Values(PlacementCase{"Wayland", true, false, QRectF(300, 200, 640, 480)},
                      PlacementCase{"WaylandUnderTheTopBar", true, false, QRectF(50, 0, 500, 400)},
                      PlacementCase{"WaylandAcrossMonitors", true, false, QRectF(1700, 300, 600, 400)},
                      PlacementCase{"WaylandPartlyOffScreen", true, false, QRectF(-150, 900, 500, 400)},
                      PlacementCase{"WaylandMaximized", true, true, QRectF(2100, 120, 700, 500)},
                      PlacementCase{"X11", false, false, QRectF(320, 240, 640, 480)},
                      PlacementCase{"X11UnderTheTopBar", false, false, QRectF(60, 0, 500, 400)},
                      PlacementCase{"X11AcrossMonitors", false, false, QRectF(1650, 500, 600, 400)},
                      PlacementCase{"X11PartlyOffScreen", false, false, QRectF(3700, -40, 400, 300)},
                      PlacementCase{"X11Maximized", false, true, QRectF(2200, 150, 640, 480)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(GnomeFixture, OneCallPlacesWindowsOfBothKindsAndTwoOfOneApp) {
    TestClient& wayland = startWayland({"--app-id", "org.pellory.Batch", "--windows", "2", "--size", "400x300"});
    TestClient& x11 = startX11({"--class", "batch,PelloryBatch", "--geometry", "400x300+100+100"});
    const std::vector<WindowId> pair = windowsOf(wayland);
    ASSERT_EQ(pair.size(), 2u);
    const WindowId xWindow = windowsOf(x11).at(0);
    // The first two windows share a process and an app id, so the call has to tell them apart by
    // window id. The third goes to the second monitor.
    const std::vector<WindowPlacement> placements{{pair[0], QRectF(100, 80, 500, 400)},
                                                  {pair[1], QRectF(700, 90, 520, 410)},
                                                  {xWindow, QRectF(2000, 100, 600, 450)}};
    EXPECT_TRUE(server.setWindowFrames(placements).empty());
    for (const WindowPlacement& p : placements)
        EXPECT_EQ(server.windowFrame(p.window), p.frame) << p.window;
}

TEST_F(GnomeFixture, AClientKeepingAnotherSizeStillGetsItsPlaceAndLaterFrames) {
    // The client refuses to shrink below 400x300: the call must not wait for a
    // size that never comes past its bound, nor leave anything behind that
    // disturbs the next move.
    TestClient& client = startWayland({"--min-size", "400x300", "--size", "500x400"});
    const WindowId window = windowsOf(client).at(0);
    // 200x150 is below the minimum on both axes, yet the result is empty: the size the client kept
    // is not reported as a miss.
    EXPECT_TRUE(server.setWindowFrames({{window, QRectF(200, 150, 200, 150)}}).empty());
    const auto kept = server.windowFrame(window);
    ASSERT_TRUE(kept);
    // The position must be exact even though the size is not.
    EXPECT_EQ(kept->topLeft(), QPointF(200, 150));
    EXPECT_GE(kept->width(), 400);

    const QRectF next(600, 250, 640, 480);
    EXPECT_TRUE(server.setWindowFrames({{window, next}}).empty());
    EXPECT_EQ(server.windowFrame(window), next);
}

TEST_F(GnomeFixture, RaisingFromTheBackRebuildsTheSavedStacking) {
    TestClient& a = startWayland({"--app-id", "org.pellory.StackA", "--windows", "2"});
    TestClient& b = startX11({"--class", "stackb,PelloryStackB", "--geometry", "300x200+100+100"});
    const std::vector<WindowId> aWindows = windowsOf(a);
    const WindowId bWindow = windowsOf(b).at(0);
    // Wanted front to back: a's second window, b's window, a's first window.
    const std::vector<WindowId> wanted{aWindows.at(1), bWindow, aWindows.at(0)};
    // The last window raised ends up in front, so going through the list backwards yields its
    // order. b's window has to land between a's two, which works only if a raise moves a single
    // window and not its whole app.
    for (auto it = wanted.rbegin(); it != wanted.rend(); ++it)
        server.raiseWindow(*it);

    std::vector<WindowId> seen;
    for (const WindowListEntry& e : onScreenOf({&a, &b}))
        seen.push_back(e.id);
    EXPECT_EQ(seen, wanted);
}

TEST_F(GnomeFixture, AVanishedWindowIsNeitherPlacedNorReportedMissed) {
    TestClient& client = startWayland({"--app-id", "org.pellory.Vanish"});
    const WindowId window = windowsOf(client).at(0);
    client.kill();
    // The shell may drop the window some time after the kill, so wait until it has no frame; the
    // calls below then use a stale id.
    ASSERT_TRUE(waitUntil([&] { return !server.windowFrame(window); }));
    EXPECT_TRUE(server.setWindowFrames({{window, QRectF(10, 10, 300, 200)}}).empty());
    server.raiseWindow(window); // nothing to do, and no failure
    EXPECT_TRUE(server.isTerminated(client.pid()));
}

} // namespace pellory::test
