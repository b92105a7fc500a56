#include "KWinFixture.h"

namespace pellory::test {

namespace {

struct PlacementCase {
    const char* name;
    bool wayland;
    bool maximized;
    QRectF frame;
};

class KWinPlacement : public KWinFixture, public ::testing::WithParamInterface<PlacementCase> {};

} // namespace

TEST_P(KWinPlacement, SetsTheOuterFrameExactly) {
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
    server.setWindowFrame(window, c.frame);

    EXPECT_EQ(server.windowFrame(window), c.frame);
    const auto listed = onScreenOf({&client});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].bounds, c.frame);
    if (c.wayland) {
        // The client itself drew at the new size: as wide as the frame, and
        // as tall less KWin's title bar.
        const auto drawn = waylandSize(client, 1, [&](QSize s) {
            return s.width() == int(c.frame.width()) && s.height() < int(c.frame.height()) &&
                   s.height() > int(c.frame.height()) - 60;
        });
        EXPECT_TRUE(drawn && drawn->width() == int(c.frame.width()))
            << "client size " << (drawn ? drawn->width() : 0) << "x" << (drawn ? drawn->height() : 0);
    } else {
        EXPECT_EQ(probe.outerFrame(client.windows()[0]), c.frame.toRect()) << "as the X server sees it";
        EXPECT_FALSE(probe.hasState(client.windows()[0], "_NET_WM_STATE_MAXIMIZED_VERT"));
    }

    // Placing again onto the same frame changes nothing (a restore is idempotent).
    server.setWindowFrame(window, c.frame);
    EXPECT_EQ(server.windowFrame(window), c.frame);
}

TEST_F(KWinFixture, AClientKeepingAnotherSizeStillGetsItsPlaceAndLaterFrames) {
    // The client refuses to shrink below 400x300: the move must not wait for
    // a size that never comes past its bound, nor leave anything behind that
    // disturbs the next move.
    TestClient& client = startWayland({"--min-size", "400x300", "--size", "500x400"});
    const WindowId window = windowsOf(client).at(0);
    server.setWindowFrame(window, QRectF(200, 150, 200, 150));
    const auto kept = server.windowFrame(window);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->topLeft(), QPointF(200, 150));
    EXPECT_GE(kept->width(), 400);

    const QRectF next(600, 250, 640, 480);
    server.setWindowFrame(window, next);
    EXPECT_EQ(server.windowFrame(window), next);
}

TEST_F(KWinFixture, FramesSetRightAfterAnActivationLandInOneCall) {
    // A restore activates windows and then places them; KWin 6 may drop a frame
    // sent just after an activation, which the call must notice and mend.
    TestClient& wayland = startWayland({"--app-id", "org.pellory.Batch", "--windows", "2", "--size", "400x300"});
    TestClient& x11 = startX11({"--class", "batch,PelloryBatch", "--geometry", "400x300+100+100"});
    const std::vector<WindowId> waylandWindows = windowsOf(wayland);
    const WindowId xWindow = windowsOf(x11).at(0);
    const std::vector<WindowPlacement> placements{{waylandWindows.at(0), QRectF(100, 80, 500, 400)},
                                                  {waylandWindows.at(1), QRectF(2000, 120, 600, 300)},
                                                  {xWindow, QRectF(700, 500, 450, 350)}};
    for (int round = 0; round < 2; ++round) {
        server.activateApplication({ProcessId(x11.pid())});
        server.raiseWindow(waylandWindows.at(1));
        std::vector<WindowPlacement> shifted = placements;
        for (WindowPlacement& p : shifted)
            p.frame.translate(round * 40, round * 30);
        EXPECT_TRUE(server.setWindowFrames(shifted).empty()) << "round " << round;
        // Landed when the call returns, not seconds later.
        for (const WindowPlacement& p : shifted)
            EXPECT_EQ(server.windowFrame(p.window), p.frame) << "round " << round << " window " << p.window;
        EXPECT_EQ(probe.outerFrame(x11.windows()[0]), shifted.back().frame.toRect()) << "as Xwayland sees it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, KWinPlacement,
    ::testing::Values(PlacementCase{"WaylandOnFirstOutput", true, false, QRectF(150, 120, 640, 480)},
                      PlacementCase{"WaylandOntoSecondOutput", true, false, QRectF(2000, 40, 500, 700)},
                      PlacementCase{"WaylandMaximised", true, true, QRectF(300, 200, 600, 400)},
                      PlacementCase{"XwaylandOnFirstOutput", false, false, QRectF(150, 120, 640, 480)},
                      PlacementCase{"XwaylandAcrossOutputs", false, false, QRectF(1700, 300, 500, 300)},
                      PlacementCase{"XwaylandMaximised", false, true, QRectF(300, 200, 600, 400)}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace pellory::test
