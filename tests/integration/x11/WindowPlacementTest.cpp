/*
 * Places, raises and activates windows and moves the pointer through the window server, then
 * checks the effect with the probe. The requests take effect some time after the call, so the
 * tests poll with waitUntil, and a step that builds on an earlier one waits for it first. The
 * server's coordinates start at the corner of the primary or, without one, the leftmost monitor,
 * while the probe's cover the whole X screen; the two monitor tests work out the difference.
 */
#include "DesktopFixture.h"

#include <thread>

namespace pellory::test {

namespace {

// Keeps the order of `order`, so the first element of the result is the frontmost of the windows
// in `ids`, whatever else lies above it.
std::vector<unsigned> only(const std::vector<unsigned>& order, const std::vector<unsigned>& ids) {
    std::vector<unsigned> kept;
    for (unsigned w : order) {
        if (std::find(ids.begin(), ids.end(), w) != ids.end())
            kept.push_back(w);
    }
    return kept;
}

} // namespace

struct PlacementCase {
    const char* name;
    std::vector<std::string> args;
    QRect target; ///< outer frame
};

class WindowPlacement : public DesktopFixture, public ::testing::WithParamInterface<PlacementCase> {};

// The client starts at a known place, or maximised or fullscreen in some rows, and is given the
// same outer frame twice. Taking the frame's size for that of the client area would make the
// window too large by its borders.
TEST_P(WindowPlacement, OuterFrameLandsExactlyAndStaysOnRepeat) {
    auto args = GetParam().args;
    args.insert(args.end(), {"--geometry", "300x200+100+100"});
    auto& client = start(args);
    const unsigned w = client.windows()[0];
    const QRect target = GetParam().target;

    for (int round = 0; round < 2; ++round) {
        server.setWindowFrame(w, target);
        EXPECT_TRUE(waitUntil([&] { return probe.outerFrame(w) == target; }))
            << "round " << round << ": frame is " << probe.outerFrame(w).value_or(QRect()).x() << ","
            << probe.outerFrame(w).value_or(QRect()).y() << " "
            << probe.outerFrame(w).value_or(QRect()).width() << "x"
            << probe.outerFrame(w).value_or(QRect()).height();
        // Settle: a second placement onto the same frame must not move or grow it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The wait above ends at the first match; this reading after the pause catches a window
        // that is moved or resized again afterwards.
        EXPECT_EQ(probe.outerFrame(w), target) << "round " << round;
        EXPECT_EQ(server.windowFrame(w), QRectF(target)) << "round " << round;
    }
    // A window that began maximised or fullscreen must have left that state, not merely have the
    // requested size.
    EXPECT_FALSE(probe.hasState(w, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_FALSE(probe.hasState(w, "_NET_WM_STATE_FULLSCREEN"));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WindowPlacement,
    ::testing::Values(PlacementCase{"Grow", {}, QRect(640, 300, 500, 400)},
                      PlacementCase{"Shrink", {}, QRect(50, 60, 200, 150)},
                      PlacementCase{"OntoSecondHalf", {}, QRect(2000, 500, 1200, 500)},
                      PlacementCase{"Dialog", {"--type", "dialog"}, QRect(300, 200, 420, 310)},
                      PlacementCase{"Maximised", {"--state", "maximized"}, QRect(300, 200, 600, 500)},
                      PlacementCase{"Fullscreen", {"--state", "fullscreen"}, QRect(700, 150, 640, 480)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The primary monitor's corner is at 1920,0, so the server's x is the screen's x less 1920, and
// positions on the left monitor are negative.
TEST_F(WindowPlacement, CoordinatesAreRelativeToThePrimaryMonitor) {
    // Two monitors side by side with the primary one on the right ("*" marks it in the server's list).
    ASSERT_TRUE(run("xrandr --setmonitor '*R' 1920/527x1080/296+1920+0 screen "
                    "--setmonitor L 1920/527x1080/296+0+0 none >/dev/null 2>&1"));
    auto& right = start({"--geometry", "300x200+2100+100"});
    auto& left = start({"--geometry", "300x200+200+100"});
    const unsigned r = right.windows()[0], l = left.windows()[0];

    std::optional<QRectF> rightBounds, leftBounds;
    for (const auto& e : server.onScreenWindows()) {
        if (e.id == r)
            rightBounds = e.bounds;
        if (e.id == l)
            leftBounds = e.bounds;
    }
    ASSERT_TRUE(rightBounds && leftBounds);
    // 2100 - 1920 = 180 for the window on the primary monitor, and 200 - 1920 = -1720 for the one
    // to its left.
    EXPECT_EQ(rightBounds->topLeft(), QPointF(180, 100));
    EXPECT_EQ(leftBounds->topLeft(), QPointF(-1720, 100));

    // Placement adds the offset back: 100 + 1920 = 2020 on the screen.
    server.setWindowFrame(r, QRectF(QPointF(100, 50), rightBounds->size()));
    EXPECT_TRUE(
        waitUntil([&] { return probe.outerFrame(r) && probe.outerFrame(r)->topLeft() == QPoint(2020, 50); }));
    EXPECT_EQ(server.windowFrame(r)->topLeft(), QPointF(100, 50));

    server.warpPointer(QPointF(10, 20));
    EXPECT_TRUE(waitUntil([&] { return probe.pointer() == QPoint(1930, 20); }));
    // The pointer follows the same rule, also to the left of the origin: -1900 + 1920 = 20, just
    // as 10 became 1930 above.
    server.warpPointer(QPointF(-1900, 30));
    EXPECT_TRUE(waitUntil([&] { return probe.pointer() == QPoint(20, 30); }));
}

// The leftmost monitor starts at 0,0, so server and screen coordinates are equal here. With the
// right monitor as the origin, the x of 2020 asked for below would end up at 3940.
TEST_F(WindowPlacement, WithoutAPrimaryCoordinatesAreRelativeToTheLeftmostMonitor) {
    // The server lists the right monitor first; the screen list starts with the left one.
    ASSERT_TRUE(run("xrandr --setmonitor R 1920/527x1080/296+1920+0 screen "
                    "--setmonitor L 1920/527x1080/296+0+0 none >/dev/null 2>&1"));
    auto& right = start({"--geometry", "300x200+2100+100"});
    const unsigned r = right.windows()[0];
    const QRect frame = *probe.outerFrame(r);
    EXPECT_EQ(server.windowFrame(r), QRectF(frame));

    server.setWindowFrame(r, QRectF(QPointF(2020, 50), QSizeF(frame.size())));
    EXPECT_TRUE(
        waitUntil([&] { return probe.outerFrame(r) && probe.outerFrame(r)->topLeft() == QPoint(2020, 50); }));
    server.warpPointer(QPointF(10, 20));
    EXPECT_TRUE(waitUntil([&] { return probe.pointer() == QPoint(10, 20); }));
}

// Besides a point in the middle, this tries the first pixel and the last one of a 3840x1080
// screen, where an error of one would show.
TEST_F(WindowPlacement, PointerLandsWhereAsked) {
    for (const QPoint p : {QPoint(1234, 567), QPoint(0, 0), QPoint(3839, 1079)}) {
        server.warpPointer(p);
        EXPECT_TRUE(waitUntil([&] { return probe.pointer() == p; })) << p.x() << "," << p.y();
    }
}

struct RaiseCase {
    const char* name;
    // Index 0 is the window started first; the front of the wanted stack comes first.
    std::vector<int> frontToBack; ///< indices of the three windows
};

class RaiseOrder : public DesktopFixture, public ::testing::WithParamInterface<RaiseCase> {};

// Each raise puts a window above the ones raised before, so the wanted order is worked through
// from its end. For {1, 2, 0} the stack is b, c, a: a is raised first, then c, and b last.
TEST_P(RaiseOrder, RaisingBackToFrontRebuildsTheStack) {
    auto& a = start({"--geometry", "300x200+100+100"});
    auto& b = start({"--geometry", "300x200+150+150"});
    auto& c = start({"--geometry", "300x200+200+200"});
    const std::vector<unsigned> windows{a.windows()[0], b.windows()[0], c.windows()[0]};
    std::vector<unsigned> wanted;
    for (int i : GetParam().frontToBack)
        wanted.push_back(windows[size_t(i)]);

    for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) {
        server.raiseWindow(*it);
        // openbox ignores the sibling of a restack, so each raise must land before the next.
        ASSERT_TRUE(waitUntil([&] { return probe.stackingFrontFirst().front() == *it; }));
    }
    EXPECT_EQ(only(probe.stackingFrontFirst(), windows), wanted);
    std::vector<unsigned> listed;
    // The server's own listing must show the same order as the probe.
    for (const auto& e : server.onScreenWindows())
        listed.push_back(unsigned(e.id));
    EXPECT_EQ(only(listed, windows), wanted);
}

INSTANTIATE_TEST_SUITE_P(Orders, RaiseOrder,
                         ::testing::Values(RaiseCase{"Reversed", {0, 1, 2}}, RaiseCase{"Shuffled", {1, 2, 0}},
                                           RaiseCase{"OldestInFront", {0, 2, 1}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// With one window, activation has a single choice; with two, it must take the one in front, which
// the test determines by raising it first.
TEST_F(WindowPlacement, ActivationFocusesTheAppsFrontmostWindow) {
    auto& a = start({"--windows", "2", "--geometry", "300x200+100+100"});
    auto& b = start({"--geometry", "300x200+600+100"});
    server.activateApplication({b.pid()});
    EXPECT_TRUE(waitUntil([&] { return probe.activeWindow() == b.windows()[0]; }));
    ASSERT_TRUE(server.frontmostApplication().has_value());
    EXPECT_EQ(server.frontmostApplication()->pid, b.pid());

    server.raiseWindow(a.windows()[0]);
    // Only the order among the windows of `a` matters here, so the others are filtered out.
    ASSERT_TRUE(
        waitUntil([&] { return only(probe.stackingFrontFirst(), a.windows()).front() == a.windows()[0]; }));
    // The windows of one application are also listed front to back, so the raised one comes first.
    EXPECT_EQ(server.applicationWindows(a.pid()), (std::vector<WindowId>{a.windows()[0], a.windows()[1]}));
    server.activateApplication({a.pid()});
    EXPECT_TRUE(waitUntil([&] { return probe.activeWindow() == a.windows()[0]; }));
    EXPECT_EQ(server.frontmostApplication()->pid, a.pid());
}

TEST_F(WindowPlacement, ActivationBringsBackAMinimisedApp) {
    auto& a = start({"--iconic", "--geometry", "300x200+100+100"});
    // Without this wait, the check that the window is no longer hidden could pass before it was
    // ever minimised.
    ASSERT_TRUE(waitUntil([&] { return probe.hasState(a.windows()[0], "_NET_WM_STATE_HIDDEN"); }));
    server.activateApplication({a.pid()});
    EXPECT_TRUE(waitUntil([&] { return !probe.hasState(a.windows()[0], "_NET_WM_STATE_HIDDEN"); }));
    EXPECT_TRUE(waitUntil([&] { return probe.activeWindow() == a.windows()[0]; }));
}

} // namespace pellory::test
