/*
 * Runs whole restores against recording fakes and checks which calls reached the window server,
 * the launcher and the script runner, in what order and at what virtual time. restore() does its
 * immediate part before it returns: it checks the permission, reads what runs, hides, shows,
 * launches and quits. Window placement and browser scripts are scheduled on VirtualTime and happen
 * only once a test calls advance() or runUntilIdle(), so checks made before that call see the
 * immediate part alone. Expected strings follow the fakes' record format: "setWindowFrame 50
 * 100,50 800x600" is the window, its position and its size.
 */
#include "workspace/WorkspaceRestoreService.h"

#include "displays/DisplaySignatureReader.h"
#include "tests/fakes/FakeAppLauncher.h"
#include "tests/fakes/FakeScreenSource.h"
#include "tests/fakes/FakeScriptRunner.h"
#include "tests/fakes/FakeWindowServer.h"
#include "tests/fakes/VirtualTime.h"
#include "workspace/BrowserRestoreScript.h"
#include "workspace/WindowFrameRestorer.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

// Fits the different case structs below because it asks only for a `name` that converts to
// std::string.
struct CaseName {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

// `bundle` fills all three text fields, so tests that pair windows by title, or check the app's
// name in a message, set those fields themselves. `order` is the saved stacking with 0 in front;
// the position in state.windows does not replace it. The display is 1, the ID of the fixture's
// only screen.
WindowSnapshot saved(const QString& bundle, int order, QRectF frame) {
    return WindowSnapshot{QUuid::createUuid(),          bundle, bundle, bundle,
                          RectCodable::fromRect(frame), 1u,     order};
}

// Empty `urls` make this a plain app to launch; otherwise the app is to open those pages.
LaunchTarget target(const QString& bundle, QStringList urls = {}) {
    return LaunchTarget{QUuid::createUuid(), bundle, bundle, std::move(urls), std::nullopt};
}

class RestoreFixture : public testing::Test {
protected:
    // The screens are filled before the signature is read from them, so the saved and the current
    // displays agree and frames are used as saved. `time` is passed twice, which puts both of
    // those roles on one virtual clock.
    RestoreFixture() {
        screens.screenList = {{1u, QStringLiteral("Main"), QRectF(0, 0, 1920, 1080), 1.0}};
        state.displaySignature = DisplaySignatureReader::current(screens);
        service = std::make_unique<WorkspaceRestoreService>(windows, launcher, scripts, time, time, screens,
                                                            profile);
    }

    // Adds a running process. Without `live` it runs but shows no window, and a test can let
    // windows appear later through windows.showWindows(). One bundle may be added under several
    // process IDs.
    void addApp(ProcessId pid, const QString& bundle, std::vector<WindowId> live = {}) {
        windows.apps.push_back({pid, bundle, bundle, true});
        if (!live.empty())
            windows.showWindows(pid, std::move(live));
    }
    /** The window server calls made after the immediate phase, with their virtual times. */
    std::vector<FakeWindowServer::Call> delayedCalls(const QString& prefix) const {
        // Selection goes by the start of the text, so "setWindow" also finds "setWindowFrame". The
        // whole record is returned because tests need `at` besides the text.
        std::vector<FakeWindowServer::Call> result;
        for (const FakeWindowServer::Call& call : windows.calls) {
            if (call.text.startsWith(prefix))
                result.push_back(call);
        }
        return result;
    }

    // Declared ahead of `windows`, which takes its address on construction. Members are destroyed
    // in reverse order, so the service at the end goes first, while the objects handed to it still
    // exist.
    VirtualTime time;
    FakeWindowServer windows{&time};
    FakeAppLauncher launcher;
    FakeScriptRunner scripts;
    FakeScreenSource screens;
    PlatformProfile profile = PlatformProfile::original();
    WorkspaceState state;
    // A pointer, so that the service can be built after the screens are set and destroyed in the
    // middle of a test, as DelayedWorkOutlivesTheService does.
    std::unique_ptr<WorkspaceRestoreService> service;
};

// `behavior` and `trusted` go in; the other flags are what must follow. `asksTrust` and
// `placesWindows` part in the untrusted rows, where the question is asked and the restore then
// stops.
struct BehaviorCase {
    const char* name;
    RestoreBehavior behavior;
    bool trusted;
    bool throws;
    bool asksTrust;
    bool launches; ///< hides, launches and quits
    bool placesWindows;
};

class BehaviorTest : public RestoreFixture, public testing::WithParamInterface<BehaviorCase> {};

TEST_P(BehaviorTest, RunsTheStepsOfItsBehavior) {
    const BehaviorCase& c = GetParam();
    windows.trusted = c.trusted;
    launcher.installed = {QStringLiteral("org.example.Editor")};
    // Gives each step something to act on: process 5 has a window to place, and process 6 is there
    // to be quit. An empty record below therefore means that the step was left out, not that it
    // had no work.
    addApp(5, QStringLiteral("org.example.Editor"), {50});
    addApp(6, QStringLiteral("org.example.Old"));
    state.launches = {target(QStringLiteral("org.example.Editor"))};
    state.closedBundleIdentifiers = {QStringLiteral("org.example.Old")};
    state.windows = {saved(QStringLiteral("org.example.Editor"), 0, QRectF(100, 50, 800, 600))};

    bool threw = false;
    // A missing permission is reported by an exception before anything has been changed: the rows
    // that throw expect no hiding, showing, launching or quitting.
    try {
        service->restore(state, c.behavior);
    } catch (const WorkspaceRestoreError& error) {
        threw = true;
        EXPECT_EQ(error.description(),
                  QStringLiteral("Accessibility permission is required to reposition windows."));
    }
    // Runs after an exception too, so that window work scheduled before the error would still show
    // up in the checks below.
    time.runUntilIdle();

    EXPECT_EQ(threw, c.throws);
    EXPECT_EQ(windows.callTexts(QStringLiteral("isTrusted")),
              c.asksTrust ? QStringList{QStringLiteral("isTrusted prompt")} : QStringList{});
    EXPECT_EQ(windows.callTexts(QStringLiteral("hideOtherApplications")),
              c.launches ? QStringList{QStringLiteral("hideOtherApplications org.example.Editor")}
                         : QStringList{});
    // Every restore that gets past the check brings the saved app's windows into view.
    EXPECT_EQ(windows.callTexts(QStringLiteral("showApplicationWindows")),
              c.throws ? QStringList{}
                       : QStringList{QStringLiteral("showApplicationWindows org.example.Editor")});
    EXPECT_EQ(launcher.actions(),
              c.launches ? QStringList{QStringLiteral("openApplication org.example.Editor activate")}
                         : QStringList{});
    EXPECT_EQ(windows.callTexts(QStringLiteral("terminateApplication")),
              c.launches ? QStringList{QStringLiteral("terminateApplication 6")} : QStringList{});
    // The prefix is shorter than the recorded name, so an empty list also rules out other calls
    // that begin with "setWindow".
    EXPECT_EQ(windows.callTexts(QStringLiteral("setWindow")),
              c.placesWindows ? QStringList{"setWindowFrame 50 100,50 800x600"} : QStringList{});
}

// The permission matters only where windows are to be placed. launchOnly does not ask for it, so
// its trusted and untrusted rows expect the same result, while full and layoutOnly ask, throw and
// do nothing else when it is missing.
INSTANTIATE_TEST_SUITE_P(
    Behaviors, BehaviorTest,
    testing::Values(
        BehaviorCase{"full", RestoreBehavior::full, true, false, true, true, true},
        BehaviorCase{"layoutOnly", RestoreBehavior::layoutOnly, true, false, true, false, true},
        BehaviorCase{"launchOnly", RestoreBehavior::launchOnly, true, false, false, true, false},
        BehaviorCase{"launchOnlyUntrusted", RestoreBehavior::launchOnly, false, false, false, true, false},
        BehaviorCase{"fullUntrusted", RestoreBehavior::full, false, true, true, false, false},
        BehaviorCase{"layoutOnlyUntrusted", RestoreBehavior::layoutOnly, false, true, true, false, false}),
    CaseName());

struct ReadingCase {
    const char* name;
    RestoreBehavior behavior;
    int immediateReads; ///< runningApplications() calls before restore() returns
    int delayedReads;   ///< and during the window work
};

class RunningReadsTest : public RestoreFixture, public testing::WithParamInterface<ReadingCase> {};

// One answer for a whole phase keeps its steps in agreement: with separate reads, an app that
// starts or quits in between would exist for one step and not for the next. The window work reads
// again because time has passed and launched apps may have appeared by then.
TEST_P(RunningReadsTest, EachPhaseAsksOnceWhatRunsAndEveryStepUsesThatAnswer) {
    const ReadingCase& c = GetParam();
    // Two apps with windows and launch targets (one with a browser URL), one to quit.
    launcher.installed = {QStringLiteral("a.A"), QStringLiteral("b.B"), QStringLiteral("com.google.Chrome")};
    addApp(5, QStringLiteral("a.A"), {50, 51});
    addApp(6, QStringLiteral("b.B"), {60});
    addApp(7, QStringLiteral("com.google.Chrome"), {70});
    addApp(8, QStringLiteral("c.Old"));
    state.launches = {target(QStringLiteral("a.A")), target(QStringLiteral("b.B")),
                      target(QStringLiteral("com.google.Chrome"), {QStringLiteral("https://a.example/")})};
    // b.B is launched and asked to quit in the same restore. Its window still counts among the
    // four frames expected below.
    state.closedBundleIdentifiers = {QStringLiteral("c.Old"), QStringLiteral("b.B")};
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(0, 0, 400, 300)),
                     saved(QStringLiteral("b.B"), 1, QRectF(100, 0, 400, 300)),
                     saved(QStringLiteral("a.A"), 2, QRectF(200, 0, 400, 300)),
                     saved(QStringLiteral("com.google.Chrome"), 3, QRectF(300, 0, 400, 300))};

    service->restore(state, c.behavior);
    // Time has not moved yet, so this counts the immediate phase alone. The second count is a
    // running total: 2 for full and layoutOnly, and still 1 for launchOnly, which has no window
    // work.
    EXPECT_EQ(windows.callTexts(QStringLiteral("runningApplications")).size(), c.immediateReads);
    // The steps that need to know what runs were handed the one answer.
    for (const auto& handed : {windows.hiddenWith, windows.shownWith, launcher.handedRunning}) {
        // A step that did not run leaves its list empty and passes here without a comparison,
        // which is why the number of launcher entries is checked separately at the end.
        for (const std::vector<RunningApplication>& running : handed)
            EXPECT_EQ(running, windows.apps);
    }
    time.runUntilIdle();
    EXPECT_EQ(windows.callTexts(QStringLiteral("runningApplications")).size(),
              c.immediateReads + c.delayedReads);
    // One frame for each of the windows 50, 51, 60 and 70. launchOnly places none.
    EXPECT_EQ(windows.frameCalls.size(), c.behavior == RestoreBehavior::launchOnly ? 0u : 4u);
    // Both apps without URLs and the running browser were activated from that answer.
    EXPECT_EQ(launcher.handedRunning.size(), c.behavior == RestoreBehavior::layoutOnly ? 0u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Readings, RunningReadsTest,
                         testing::Values(ReadingCase{"full", RestoreBehavior::full, 1, 1},
                                         ReadingCase{"layoutOnly", RestoreBehavior::layoutOnly, 1, 1},
                                         ReadingCase{"launchOnly", RestoreBehavior::launchOnly, 1, 0}),
                         CaseName());

TEST_F(RestoreFixture, AFrameWithOnlyAFinitePositionOrSizeKeepsTheWindowsOtherHalf) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    addApp(5, QStringLiteral("a.A"), {50, 51, 52});
    // Windows 50 and 51 have a current frame from which the missing half can be taken.
    windows.frames = {{50, QRectF(10, 20, 300, 200)}, {51, QRectF(30, 40, 500, 400)}};
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 50, 800, 600)),
                     saved(QStringLiteral("a.A"), 1, QRectF(100, 50, 800, 600)),
                     saved(QStringLiteral("a.A"), 2, QRectF(100, 50, 800, 600))};
    // Position and size are each used whole or not at all. The first snapshot has no finite width,
    // so window 50 moves to 100,50 and keeps its own 300x200; the saved height of 600 is not used
    // alone. The second has an infinite y, so window 51 stays at 30,40 and takes 800x600. The
    // third has neither half finite, and window 52 gets no request.
    state.windows[0].frame.width = nan;
    state.windows[1].frame.y = std::numeric_limits<double>::infinity();
    state.windows[2].frame.x = nan;
    state.windows[2].frame.height = nan;
    // Straight to the window work: remapping has its own rules for such frames.
    WindowFrameRestorer(windows, time, time, 8s, 150ms, 50ms).restoreWindowFrames(state.windows);
    EXPECT_EQ(windows.frameCalls, (std::vector<FakeWindowServer::FrameCall>{{50, QRectF(100, 50, 300, 200)},
                                                                            {51, QRectF(30, 40, 800, 600)}}));
}

TEST_F(RestoreFixture, WindowWorkStartsAfterTheSettlingDelayAndSetsTheSavedFrame) {
    addApp(5, QStringLiteral("a.A"), {50});
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 50, 800, 600))};
    service->restore(state, RestoreBehavior::layoutOnly);
    EXPECT_TRUE(windows.callTexts(QStringLiteral("applicationWindows")).isEmpty());
    // One millisecond short of the 1200 ms delay. Until then the windows may not even be looked
    // up, let alone moved.
    time.advance(1199ms);
    EXPECT_TRUE(windows.callTexts(QStringLiteral("applicationWindows")).isEmpty());
    time.runUntilIdle();
    const auto placed = delayedCalls(QStringLiteral("setWindow"));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].text, QStringLiteral("setWindowFrame 50 100,50 800x600"));
    EXPECT_EQ(placed[0].at, 1200ms);
}

// The snapshots are listed out of order to show that `order` decides. Sorted, their frames start
// at 100, 200 and 300; windows 50 and 51 take the first two, and the third has no live window
// left.
TEST_F(RestoreFixture, SavedWindowsPairWithLiveWindowsByOrderAndExtrasAreIgnored) {
    addApp(5, QStringLiteral("a.A"), {50, 51});
    state.windows = {saved(QStringLiteral("a.A"), 2, QRectF(300, 300, 300, 300)),
                     saved(QStringLiteral("a.A"), 0, QRectF(100, 100, 300, 300)),
                     saved(QStringLiteral("a.A"), 1, QRectF(200, 200, 300, 300))};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    EXPECT_EQ(windows.callTexts(QStringLiteral("setWindowFrame")),
              (QStringList{"setWindowFrame 50 100,100 300x300", "setWindowFrame 51 200,200 300x300"}));
}

TEST_F(RestoreFixture, RaisesRunFromTheBackFiftyMillisecondsApart) {
    addApp(5, QStringLiteral("a.A"), {50, 51, 52});
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 100, 300, 300)),
                     saved(QStringLiteral("a.A"), 1, QRectF(200, 200, 300, 300)),
                     saved(QStringLiteral("a.A"), 2, QRectF(300, 300, 300, 300))};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    const auto raises = delayedCalls(QStringLiteral("raiseWindow"));
    ASSERT_EQ(raises.size(), 3u);
    // A raised window goes on top, so the one raised last, 50, ends up in front, where it was
    // saved.
    EXPECT_EQ(raises[0].text, QStringLiteral("raiseWindow 52"));
    EXPECT_EQ(raises[1].text, QStringLiteral("raiseWindow 51"));
    EXPECT_EQ(raises[2].text, QStringLiteral("raiseWindow 50"));
    // Three raises come with three sleeps, so the pause follows the last raise as well and keeps
    // it apart from the focusing that comes after.
    EXPECT_EQ(raises[1].at - raises[0].at, 50ms);
    EXPECT_EQ(raises[2].at - raises[1].at, 50ms);
    // Only raised windows are followed by a sleep.
    EXPECT_EQ(time.sleeps(), (std::vector<Duration>{50ms, 50ms, 50ms}));
}

TEST_F(RestoreFixture, AppsAreRaisedFromTheBackSoTheSavedStackingReturns) {
    // Saved front to back: a.A's two windows, then b.B's, then c.C's.
    addApp(5, QStringLiteral("a.A"), {50, 51});
    addApp(6, QStringLiteral("b.B"), {60});
    addApp(7, QStringLiteral("c.C"), {70});
    // The saved order stands for windows 50, 51, 60 and 70. Raising runs through it backwards
    // across app borders, so b.B and c.C end up behind both windows of a.A.
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 100, 300, 300)),
                     saved(QStringLiteral("a.A"), 1, QRectF(200, 200, 300, 300)),
                     saved(QStringLiteral("b.B"), 2, QRectF(300, 300, 300, 300)),
                     saved(QStringLiteral("c.C"), 3, QRectF(400, 400, 300, 300))};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    EXPECT_EQ(windows.callTexts(QStringLiteral("raiseWindow")),
              (QStringList{"raiseWindow 70", "raiseWindow 60", "raiseWindow 51", "raiseWindow 50"}));
    // Focusing the front window alone: activating the whole app would raise
    // its windows again, in the order a lagging window manager still shows.
    EXPECT_EQ(windows.callTexts(QStringLiteral("focusWindow")), QStringList{"focusWindow 50"});
    EXPECT_TRUE(windows.callTexts(QStringLiteral("activateApplication")).isEmpty());
}

TEST_F(RestoreFixture, WaitsForLateWindowsByPolling) {
    addApp(5, QStringLiteral("a.A"));
    // The process runs from the start, but its window exists only from 2.0 s on. The looks at
    // 1200, 1350 and so on up to 1950 ms find nothing; the next, at 1200 + 6 × 150 = 2100 ms,
    // finds it.
    windows.showWindows(5, {50}, 2000ms);
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 100, 300, 300))};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    const auto placed = delayedCalls(QStringLiteral("setWindowFrame"));
    ASSERT_EQ(placed.size(), 1u);
    // Looks at 1.2 s and every 150 ms after: the first look from 2.0 s on is at 2.1 s.
    EXPECT_EQ(placed[0].at, 2100ms);
}

TEST_F(RestoreFixture, AnAppWithoutWindowsIsGivenUpAfterEightSecondsAndLaterAppsStillPlaced) {
    addApp(5, QStringLiteral("a.A"));
    addApp(6, QStringLiteral("b.B"), {60});
    // a.A's window lies behind b.B's, so a.A is waited for first.
    state.windows = {saved(QStringLiteral("b.B"), 0, QRectF(200, 200, 300, 300)),
                     saved(QStringLiteral("a.A"), 1, QRectF(100, 100, 300, 300))};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    // 54 looks 150 ms apart until 8.1 s have passed, then one last look.
    EXPECT_EQ(windows.callTexts(QStringLiteral("applicationWindows 5")).size(), 55u);
    EXPECT_TRUE(windows.callTexts(QStringLiteral("setWindowFrame 5")).isEmpty());
    const auto placed = delayedCalls(QStringLiteral("setWindowFrame"));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].text, QStringLiteral("setWindowFrame 60 200,200 300x300"));
    // The 8 s bound is noticed only between sleeps: after 53 of them 7.95 s have passed, so a 54th
    // follows and the wait lasts 8.1 s. Window 60 was there from the start, yet it is placed only
    // at 1200 + 8100 = 9300 ms, because a.A is waited for first.
    EXPECT_EQ(placed[0].at, 1200ms + 54 * 150ms);
}

TEST_F(RestoreFixture, ATerminatedAppStopsTheWaitAfterOneLastLook) {
    addApp(5, QStringLiteral("a.A"));
    // The process stays in the list of running apps but is reported as terminated, like an app
    // that quits while its windows are awaited.
    windows.terminated = {5};
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 100, 300, 300))};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    // A single sleep instead of 54: after the first empty look the wait sleeps once, finds the
    // process gone and gives up.
    EXPECT_EQ(time.sleeps(), std::vector<Duration>{150ms});
    EXPECT_TRUE(windows.callTexts(QStringLiteral("setWindow")).isEmpty());
}

TEST_F(RestoreFixture, NotRunningAppsAreSkippedInLayoutOnly) {
    addApp(6, QStringLiteral("b.B"), {60});
    state.launches = {target(QStringLiteral("a.A")), target(QStringLiteral("b.B"))};
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 100, 300, 300)),
                     saved(QStringLiteral("b.B"), 1, QRectF(200, 200, 300, 300))};
    // Both apps could be launched, so the empty launcher record shows that layoutOnly does not
    // launch, not that it was unable to.
    launcher.installed = {QStringLiteral("a.A"), QStringLiteral("b.B")};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    EXPECT_TRUE(launcher.calls.isEmpty());
    EXPECT_EQ(windows.callTexts(QStringLiteral("setWindowFrame")),
              QStringList{QStringLiteral("setWindowFrame 60 200,200 300x300")});
    // The frontmost saved window's app is not running: no activation, no pointer move.
    EXPECT_TRUE(windows.callTexts(QStringLiteral("activateApplication")).isEmpty());
    EXPECT_TRUE(windows.callTexts(QStringLiteral("focusWindow")).isEmpty());
    EXPECT_TRUE(windows.callTexts(QStringLiteral("warpPointer")).isEmpty());
}

TEST_F(RestoreFixture, FocusesTheFrontmostSavedWindowAndCentresThePointer) {
    addApp(5, QStringLiteral("a.A"), {50});
    addApp(6, QStringLiteral("b.B"), {60, 61});
    // Both windows of b.B have order 1, ahead of a.A's 2. The tie keeps their order in the list,
    // so the 800x600 frame counts as the front one and goes to window 60.
    state.windows = {saved(QStringLiteral("a.A"), 2, QRectF(0, 0, 400, 400)),
                     saved(QStringLiteral("b.B"), 1, QRectF(100, 50, 800, 600)),
                     saved(QStringLiteral("b.B"), 1, QRectF(300, 300, 200, 200))};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    // Focusing comes after all placing and raising. The window's frame is then read back, and the
    // pointer goes to its centre: 100 + 800 / 2 = 500 and 50 + 600 / 2 = 350.
    const QStringList tail = windows.callTexts().mid(windows.callTexts().size() - 3);
    EXPECT_EQ(tail, (QStringList{"focusWindow 60", "windowFrame 60", "warpPointer 500,350"}));
}

// One app running as several processes. `paired` is indexed by the saved order, so its first entry
// is the window that must end up in front and focused.
struct ProcessesCase {
    const char* name;
    std::vector<std::pair<ProcessId, std::vector<WindowId>>> processes; ///< all of app a.A
    std::vector<WindowId> onScreen;                                     ///< front first, other apps' too
    int savedWindows;
    std::vector<WindowId> paired; ///< the live window placed on saved window 0, 1, ...
};

class ProcessesTest : public RestoreFixture, public testing::WithParamInterface<ProcessesCase> {};

TEST_P(ProcessesTest, AllProcessesOfAnAppArePlacedAsOneAppFrontToBack) {
    const ProcessesCase& c = GetParam();
    for (const auto& [pid, live] : c.processes)
        addApp(pid, QStringLiteral("a.A"), live);
    // Only the ID and the place in the list are given. The list supplies the stacking across
    // processes, which one process's own windows cannot tell.
    for (WindowId id : c.onScreen)
        windows.windowList.push_back(WindowListEntry{id, std::nullopt, std::nullopt, std::nullopt, 0});
    for (int i = 0; i < c.savedWindows; ++i)
        state.windows.push_back(
            saved(QStringLiteral("a.A"), i, QRectF(100 * (i + 1), 100 * (i + 1), 300, 300)));

    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();

    // The position in each frame gives away the saved index: "60 200,200" means that window 60
    // took saved window 1. Raises go from back to front, hence push_front. For `paired` {50, 60,
    // 51} the frames go out in that order and the raises run 51, 60, 50.
    QStringList placed;
    QStringList raised;
    for (std::size_t i = 0; i < c.paired.size(); ++i) {
        // QString::arg() replaces both occurrences of %2 at once, so one number serves as x and y.
        placed << QStringLiteral("setWindowFrame %1 %2,%2 300x300").arg(c.paired[i]).arg(100 * (i + 1));
        raised.push_front(QStringLiteral("raiseWindow %1").arg(c.paired[i]));
    }
    EXPECT_EQ(windows.callTexts(QStringLiteral("setWindowFrame")), placed);
    EXPECT_EQ(windows.callTexts(QStringLiteral("raiseWindow")), raised);
    // The window on saved frame 0 gets the focus, whichever process owns it. That frame starts at
    // 100,100 and is 300 wide and high, so its centre is 100 + 300 / 2 = 250 both ways.
    EXPECT_EQ(windows.callTexts(QStringLiteral("focusWindow")),
              QStringList{QStringLiteral("focusWindow %1").arg(c.paired.front())});
    // The pointer lands on the window placed on the frontmost saved frame.
    EXPECT_EQ(windows.callTexts(QStringLiteral("warpPointer")), QStringList{"warpPointer 250,250"});
}

// In "interleavedWithAnotherApp" window 70 belongs to neither process and is left out, so the
// screen order 50, 70, 60, 51 pairs as 50, 60, 51. In "windowsOffScreenComeLast" window 60 is
// missing from the list and follows 61 and 50. With nothing on screen, in
// "oneProcessWithoutWindows", the order given by the process itself decides.
INSTANTIATE_TEST_SUITE_P(
    Processes, ProcessesTest,
    testing::Values(
        ProcessesCase{"oneWindowEach", {{5, {50}}, {6, {60}}}, {60, 50}, 2, {60, 50}},
        ProcessesCase{
            "interleavedWithAnotherApp", {{5, {50, 51}}, {6, {60}}}, {50, 70, 60, 51}, 3, {50, 60, 51}},
        ProcessesCase{"windowsOffScreenComeLast", {{5, {50}}, {6, {60, 61}}}, {61, 50}, 3, {61, 50, 60}},
        ProcessesCase{
            "moreLiveWindowsThanSaved", {{5, {50}}, {6, {60}}, {7, {70}}}, {70, 60, 50}, 2, {70, 60}},
        ProcessesCase{"oneProcessWithoutWindows", {{5, {}}, {6, {60, 61}}}, {}, 2, {60, 61}}),
    CaseName());

struct ColdStartCase {
    const char* name;
    RestoreBehavior behavior;
    std::chrono::milliseconds listedFrom; ///< when the app's process shows up
    // Each entry is the full set of windows shown from that time on, front first, not just the
    // ones added: 50 is repeated when 51 joins it.
    std::vector<std::pair<std::chrono::milliseconds, std::vector<WindowId>>> shows;
    QStringList placed;
    std::chrono::milliseconds placedAt; ///< of the first placement, b.B's included
};

class ColdStartTest : public RestoreFixture, public testing::WithParamInterface<ColdStartCase> {};

// Placing at the first sight of a window would give a lone early window the front frame and leave
// the one that opens later without any. The wait therefore compares the number of live windows
// with the number saved, but only for apps this restore launched.
TEST_P(ColdStartTest, ALaunchedAppIsWaitedForUntilItShowsEverySavedWindow) {
    const ColdStartCase& c = GetParam();
    launcher.installed = {QStringLiteral("a.A"), QStringLiteral("b.B")};
    addApp(5, QStringLiteral("a.A"));
    // Before this time the process is absent from the list of running apps. With 0 ms it is there
    // before the restore begins, and so does not count as launched by it.
    windows.listedFrom[5] = c.listedFrom;
    for (const auto& [at, live] : c.shows)
        windows.showWindows(5, live, at);
    addApp(6, QStringLiteral("b.B"), {60});
    state.launches = {target(QStringLiteral("a.A")), target(QStringLiteral("b.B"))};
    // b.B lies behind, so it is placed first.
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 100, 300, 300)),
                     saved(QStringLiteral("a.A"), 1, QRectF(200, 200, 300, 300)),
                     saved(QStringLiteral("b.B"), 2, QRectF(300, 300, 300, 300))};

    service->restore(state, c.behavior);
    time.runUntilIdle();

    EXPECT_EQ(windows.callTexts(QStringLiteral("setWindowFrame")),
              QStringList{"setWindowFrame 60 300,300 300x300"} + c.placed);
    const auto placements = delayedCalls(QStringLiteral("setWindowFrame"));
    // front() on an empty vector is undefined, so the test stops here if nothing was placed.
    ASSERT_FALSE(placements.empty());
    // b.B has its window from the start, yet its frame waits for a.A's because all frames go out
    // together. Its time therefore shows how long the wait lasted.
    EXPECT_EQ(placements.front().at, c.placedAt);
}

// In "windowsAppearOneByOne" window 51 opens in front of 50 and so takes the front frame at
// 100,100; the time is 1200 + 12 × 150 = 3000 ms. In "processesShowUpLate" the look at 3900 ms is
// too early and the one at 1200 + 19 × 150 = 4050 ms succeeds. When the second window stays away,
// the one that did appear is still placed at the end of the wait.
INSTANTIATE_TEST_SUITE_P(
    ColdStarts, ColdStartTest,
    testing::Values(
        // Looks at 1.2 s and every 150 ms after: the first from 3.0 s on is at 3.0 s.
        ColdStartCase{"windowsAppearOneByOne",
                      RestoreBehavior::full,
                      1500ms,
                      {{1500ms, {50}}, {3000ms, {51, 50}}},
                      {"setWindowFrame 51 100,100 300x300", "setWindowFrame 50 200,200 300x300"},
                      3000ms},
        ColdStartCase{"processesShowUpLate",
                      RestoreBehavior::full,
                      4000ms,
                      {{4000ms, {50, 51}}},
                      {"setWindowFrame 50 100,100 300x300", "setWindowFrame 51 200,200 300x300"},
                      4050ms},
        // 54 looks until 8.1 s have passed, then one last look.
        ColdStartCase{"missingWindowEndsAtTheBound",
                      RestoreBehavior::full,
                      1500ms,
                      {{1500ms, {50}}},
                      {"setWindowFrame 50 100,100 300x300"},
                      1200ms + 54 * 150ms},
        // Nothing launched it: a layout-only restore does not wait for it.
        ColdStartCase{"layoutOnlyDoesNotWait",
                      RestoreBehavior::layoutOnly,
                      1500ms,
                      {{1500ms, {50}}, {3000ms, {51, 50}}},
                      {},
                      1200ms},
        // Running before the restore: its windows are taken as they are.
        ColdStartCase{"runningAppIsNotWaitedFor",
                      RestoreBehavior::full,
                      0ms,
                      {{0ms, {50}}, {3000ms, {51, 50}}},
                      {"setWindowFrame 50 100,100 300x300"},
                      1200ms}),
    CaseName());

TEST_F(RestoreFixture, AWorkspaceWithoutWindowsStillLaunchesAndPlacesNothing) {
    launcher.installed = {QStringLiteral("a.A")};
    state.launches = {target(QStringLiteral("a.A"))};
    service->restore(state, RestoreBehavior::full);
    // Counted after the immediate phase. If the number stays the same, the delayed phase made no
    // window server call at all, not even to read what runs.
    const int callsBefore = static_cast<int>(windows.calls.size());
    time.runUntilIdle();
    EXPECT_EQ(static_cast<int>(windows.calls.size()), callsBefore);
    EXPECT_EQ(launcher.actions(), QStringList{QStringLiteral("openApplication a.A activate")});
}

TEST_F(RestoreFixture, DelayedWorkOutlivesTheService) {
    addApp(5, QStringLiteral("a.A"), {50});
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 50, 800, 600))};
    state.launches = {target(QStringLiteral("com.google.Chrome"), {QStringLiteral("https://a.example/")})};
    launcher.installed = {QStringLiteral("com.google.Chrome")};
    service->restore(state, RestoreBehavior::full);
    // Placement and the browser script are both still pending here. Scheduled work must therefore
    // own what it needs instead of reaching back into the service; the fakes live on in the
    // fixture.
    service.reset();
    time.runUntilIdle();
    EXPECT_EQ(scripts.scripts.size(), 1);
    EXPECT_EQ(windows.callTexts(QStringLiteral("setWindowFrame")),
              QStringList{QStringLiteral("setWindowFrame 50 100,50 800x600")});
}

TEST_F(RestoreFixture, PlacementStartsOnTimeWhileBrowserWaitsBlock) {
    // Every background task on a worker of its own, as the real scheduler gives them.
    time.setSleepsOverlap(true);
    // Two browsers that never answer: each script blocks its worker for a minute.
    scripts.answer = [&](const QString&) {
        // Sleeps on the virtual clock from inside the script's run, then answers nothing, as a
        // failed script does.
        time.sleepFor(60s);
        return std::optional<QString>();
    };
    launcher.installed = {QStringLiteral("com.google.Chrome"), QStringLiteral("org.chromium.Chromium")};
    state.launches = {
        target(QStringLiteral("com.google.Chrome"), {QStringLiteral("https://a.example/")}),
        target(QStringLiteral("org.chromium.Chromium"), {QStringLiteral("https://b.example/")})};
    addApp(5, QStringLiteral("a.A"), {50});
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(100, 50, 800, 600))};

    service->restore(state, RestoreBehavior::full);
    time.runUntilIdle();

    // Shows that both blocking scripts did run, so the punctual placement below is not owed to
    // their absence.
    EXPECT_EQ(scripts.scripts.size(), 2);
    const auto placed = delayedCalls(QStringLiteral("setWindowFrame"));
    ASSERT_EQ(placed.size(), 1u);
    // The scripts start at 350 ms. If the three tasks had to share one worker, two waits of 60 s
    // would hold placement back until 120.35 s.
    EXPECT_EQ(placed[0].at, 1200ms);
}

TEST_F(RestoreFixture, FramesAreRemappedOntoTheDisplaysConnectedNow) {
    // Saved on two side-by-side displays; only the left one is connected now.
    WorkspaceState twoDisplays = state;
    FakeScreenSource before;
    before.screenList = {{1u, QStringLiteral("Main"), QRectF(0, 0, 1920, 1080), 1.0},
                         {2u, QStringLiteral("Side"), QRectF(1920, 0, 1920, 1080), 1.0}};
    // Taken from `before`, so it differs from the signature of the screen connected now. That
    // difference makes the saved frame subject to remapping.
    twoDisplays.displaySignature = DisplaySignatureReader::current(before);
    twoDisplays.windows = {saved(QStringLiteral("a.A"), 0, QRectF(2100, 100, 800, 600))};
    // saved() assigns display 1, but the frame starts at x = 2100, on the display that reaches
    // from 1920 to 3840.
    twoDisplays.windows[0].displayID = 2u;
    addApp(5, QStringLiteral("a.A"), {50});
    service->restore(twoDisplays, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    // Reading frames[50] would create an empty rectangle for a window that was not placed, so its
    // presence is checked first.
    ASSERT_TRUE(windows.frames.count(50));
    // The test asks only that the whole window lies on the remaining screen and leaves the exact
    // place open. Used as saved, the frame would span x = 2100 to 2900 and fail.
    EXPECT_TRUE(QRectF(0, 0, 1920, 1080).contains(windows.frames[50])) << windows.frames[50].x();
}

struct BrowserCase {
    const char* name;
    const char* bundle;
    QStringList urls;
    bool installed;
    bool scriptSucceeds;
    QStringList immediate; ///< launcher actions during restore()
    QStringList delayed;   ///< launcher actions 0.35 s later
    // Independent of `installed` and `scriptSucceeds`: a browser that is not installed still has
    // its script tried.
    bool runsScript;
};

class LaunchTargetTest : public RestoreFixture, public testing::WithParamInterface<BrowserCase> {};

TEST_P(LaunchTargetTest, OpensAppsAndURLsThroughTheRightPath) {
    const BrowserCase& c = GetParam();
    if (c.installed)
        launcher.installed = {QString::fromLatin1(c.bundle)};
    // An empty optional is a failed script, which is what leads to the openURLs fallback for an
    // installed browser.
    scripts.answer = [&](const QString&) {
        return c.scriptSucceeds ? std::optional<QString>(QStringLiteral("ok")) : std::nullopt;
    };
    state.launches = {target(QString::fromLatin1(c.bundle), c.urls)};
    service->restore(state, RestoreBehavior::launchOnly);
    // Checked before time moves, so these are the actions restore() took by itself.
    EXPECT_EQ(launcher.actions(), c.immediate);
    // 349 ms and then 1 ms more: the script may not run before 350 ms, and must have run by then.
    time.advance(349ms);
    EXPECT_TRUE(scripts.scripts.isEmpty());
    time.advance(1ms);
    // Skips the actions already compared, so that only those of the delayed step remain.
    EXPECT_EQ(launcher.actions().mid(c.immediate.size()), c.delayed);
    if (c.runsScript) {
        QStringList openable;
        for (const QString& url : c.urls) {
            if (WorkspaceRestoreService::isOpenableURL(url))
                openable.push_back(url);
        }
        EXPECT_EQ(scripts.scripts,
                  QStringList{BrowserRestoreScript::script(QString::fromLatin1(c.bundle), openable)});
    } else {
        EXPECT_TRUE(scripts.scripts.isEmpty());
    }
}

// Supported browsers get their pages through the delayed script. Other apps get theirs at once: in
// one openURLs call if the app is installed, otherwise by one openURL call per address for the
// default app. A browser whose only address is dropped, such as "relative/path", has nothing to
// open and is started like a plain app. The lower-case Chrome identifier is not recognised as a
// browser and takes the path of other apps.
INSTANTIATE_TEST_SUITE_P(
    Targets, LaunchTargetTest,
    testing::Values(
        BrowserCase{"browserScriptWorks",
                    "com.google.Chrome",
                    {"https://a.example/", "https://b.example/"},
                    true,
                    true,
                    {},
                    {},
                    true},
        BrowserCase{"browserScriptFailsFallsBackToOpenURLs",
                    "com.google.Chrome",
                    {"https://a.example/", "https://b.example/"},
                    true,
                    false,
                    {},
                    {"openURLs com.google.Chrome https://a.example/ https://b.example/"},
                    true},
        BrowserCase{"browserNotInstalledOpensNothing",
                    "com.google.Chrome",
                    {"https://a.example/"},
                    false,
                    false,
                    {},
                    {},
                    true},
        BrowserCase{"unparsableURLsAreDropped",
                    "com.google.Chrome",
                    {"not a url", "https://a.example/", "--new-instance"},
                    true,
                    true,
                    {},
                    {},
                    true},
        BrowserCase{"appWithURLInstalled",
                    "org.example.Reader",
                    {"https://a.example/doc"},
                    true,
                    false,
                    {"openURLs org.example.Reader https://a.example/doc"},
                    {},
                    false},
        BrowserCase{"appWithURLNotInstalledUsesDefaultApps",
                    "org.example.Reader",
                    {"https://a.example/doc", "mailto:x@example.com"},
                    false,
                    false,
                    {"openURL https://a.example/doc", "openURL mailto:x@example.com"},
                    {},
                    false},
        BrowserCase{"onlyUnparsableURLLaunchesThePlainApp",
                    "com.google.Chrome",
                    {"relative/path"},
                    true,
                    true,
                    {"openApplication com.google.Chrome activate"},
                    {},
                    false},
        BrowserCase{
            "notInstalledAppWithoutURLsIsSkipped", "org.example.Gone", {}, false, false, {}, {}, false},
        BrowserCase{"lowerCaseIdentifierIsNoSupportedBrowser",
                    "com.google.chrome",
                    {"https://a.example/"},
                    true,
                    true,
                    {"openURLs com.google.chrome https://a.example/"},
                    {},
                    false}),
    CaseName());

TEST_F(RestoreFixture, PagesHandedToTheBrowserAreNotOpenedAgainWhenSomeDidNotOpen) {
    // The runner gave the browser both pages and the browser refused one: it may
    // have opened it all the same, and the other one surely, so nothing goes out again.
    launcher.installed = {QStringLiteral("com.google.Chrome")};
    // `outcome` can say more than `answer`: the script finished with "ok", yet one page is listed
    // as refused. Since there is a result, the fallback for failed scripts must stay out of it.
    scripts.outcome = [](const QString&) {
        return ScriptOutcome{
            QStringLiteral("ok"), {{"https://b.example/", "the browser did not take it"}}, {}, false};
    };
    state.launches = {
        target(QStringLiteral("com.google.Chrome"), {"https://a.example/", "https://b.example/"})};
    // The count before the restore marks the starting point: takeProblemsAfter(before) covers the
    // restores begun after it.
    const std::uint64_t before = service->restoresStarted();
    service->restore(state, RestoreBehavior::launchOnly);
    time.runUntilIdle();
    EXPECT_EQ(scripts.scripts.size(), 1);
    EXPECT_TRUE(launcher.actions().isEmpty());
    // The delayed script work counts as finished, so the problems read next are complete.
    EXPECT_EQ(service->pendingDelayedWork(), 0);
    // The restore says so instead of calling itself done.
    EXPECT_EQ(service->takeProblemsAfter(before),
              QStringList{"com.google.Chrome did not open https://b.example/: the browser did not take it."});
}

TEST_F(RestoreFixture, PagesOfABrowserThatIsNotInstalledAreReported) {
    // The script fails and `installed` is left empty, so the fallback has no browser to hand the
    // page to. The page must then be reported rather than silently lost.
    scripts.answer = [](const QString&) { return std::nullopt; };
    state.launches = {target(QStringLiteral("com.google.Chrome"), {"https://a.example/"})};
    const std::uint64_t before = service->restoresStarted();
    service->restore(state, RestoreBehavior::launchOnly);
    time.runUntilIdle();
    EXPECT_EQ(
        service->takeProblemsAfter(before),
        QStringList{"com.google.Chrome did not open https://a.example/: the browser is not installed."});
}

TEST_F(RestoreFixture, ARunningBrowserComesForwardAndOneNotRunningIsLeftToTheScript) {
    // Started bare, a browser would show a blank window besides the saved pages;
    // the script starts it with a page instead.
    launcher.installed = {QStringLiteral("com.google.Chrome"), QStringLiteral("com.brave.Browser")};
    // This makes the difference between the two browsers: both are installed and have a page to
    // open, but only this one already runs.
    addApp(5, QStringLiteral("com.brave.Browser"));
    state.launches = {target(QStringLiteral("com.google.Chrome"), {"https://a.example/"}),
                      target(QStringLiteral("com.brave.Browser"), {"https://b.example/"})};
    service->restore(state, RestoreBehavior::full);
    EXPECT_EQ(launcher.actions(), QStringList{QStringLiteral("openApplication com.brave.Browser activate")});
    // Both scripts are due at 350 ms. Bringing the running browser forward does not replace its
    // script, which still has to open the page.
    time.advance(350ms);
    EXPECT_EQ(scripts.scripts.size(), 2);
}

TEST_F(RestoreFixture, ClosedAppsAreAskedToQuitInEveryInstanceAfterLaunching) {
    // Two processes share one identifier, so quitting by identifier has to reach both process IDs.
    // b.B runs but is not on the list and is left alone; c.NotRunning is on the list but has no
    // process, so it leads to no call.
    addApp(5, QStringLiteral("a.A"));
    addApp(6, QStringLiteral("a.A"));
    addApp(7, QStringLiteral("b.B"));
    launcher.installed = {QStringLiteral("a.A")};
    state.launches = {target(QStringLiteral("a.A"))};
    state.closedBundleIdentifiers = {QStringLiteral("a.A"), QStringLiteral("c.NotRunning")};
    service->restore(state, RestoreBehavior::launchOnly);
    EXPECT_EQ(launcher.actions(), QStringList{QStringLiteral("openApplication a.A activate")});
    EXPECT_EQ(windows.callTexts(QStringLiteral("terminateApplication")),
              (QStringList{"terminateApplication 5", "terminateApplication 6"}));
    // What runs is read first because hiding is handed that answer. launchOnly does not ask for
    // the permission, so no "isTrusted prompt" stands ahead of it.
    EXPECT_EQ(windows.callTexts().mid(0, 2),
              (QStringList{"runningApplications", "hideOtherApplications a.A"}));
}

TEST_F(RestoreFixture, TheWorkspacesAppsStayAndEveryAppWithASavedWindowIsShown) {
    // a.A is launched and shows two windows; b.B shows one but has no desktop
    // entry; c.C is only launched.
    launcher.installed = {QStringLiteral("a.A"), QStringLiteral("c.C")};
    addApp(5, QStringLiteral("a.A"), {50, 51});
    addApp(6, QStringLiteral("b.B"), {60});
    state.launches = {target(QStringLiteral("a.A")), target(QStringLiteral("c.C"))};
    state.windows = {saved(QStringLiteral("b.B"), 0, QRectF(0, 0, 400, 300)),
                     saved(QStringLiteral("a.A"), 1, QRectF(100, 0, 400, 300)),
                     saved(QStringLiteral("a.A"), 2, QRectF(200, 0, 400, 300))};
    service->restore(state, RestoreBehavior::full);
    // The permission comes first, so a refusal leaves the desktop untouched. The apps to keep are
    // those with saved windows, front to back and each once although a.A has two, followed by c.C,
    // which is only launched. c.C is missing from the apps to show because it has no saved window.
    EXPECT_EQ(windows.callTexts().mid(0, 4),
              (QStringList{"isTrusted prompt", "runningApplications", "hideOtherApplications b.B,a.A,c.C",
                           "showApplicationWindows b.B,a.A"}));
    EXPECT_EQ(launcher.actions(),
              (QStringList{"openApplication a.A activate", "openApplication c.C activate"}));
}

TEST_F(RestoreFixture, EveryFrameGoesInOneRequestBeforeAnyRaise) {
    addApp(5, QStringLiteral("a.A"), {50, 51});
    addApp(6, QStringLiteral("b.B"), {60});
    state.windows = {saved(QStringLiteral("a.A"), 0, QRectF(0, 0, 400, 400)),
                     saved(QStringLiteral("b.B"), 1, QRectF(100, 100, 400, 400)),
                     saved(QStringLiteral("a.A"), 2, QRectF(200, 200, 400, 400))};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();

    const QStringList calls = windows.callTexts();
    EXPECT_EQ(windows.callTexts(QStringLiteral("frameBatch")), QStringList{"frameBatch 3"});
    const auto batch = calls.indexOf(QStringLiteral("frameBatch 3"));
    const auto firstRaise = calls.indexOf(QRegularExpression(QStringLiteral("raiseWindow .*")));
    // indexOf() gives -1 when nothing matches; without a raise there would be no order to check.
    ASSERT_GE(firstRaise, 0);
    EXPECT_LT(batch, firstRaise);
    // The fake records the batch first and its frames right after it. With the batch at index 10,
    // the three frames stand at 11, 12 and 13; a later one would mean that a frame was sent
    // outside the batch.
    EXPECT_EQ(calls.lastIndexOf(QRegularExpression(QStringLiteral("setWindowFrame .*"))), batch + 3);
}

TEST_F(RestoreFixture, AnAppsWindowsKeepTheirFramesWhenTheirStackingChanged) {
    // Since the capture the app's back window came to the front.
    addApp(5, QStringLiteral("a.A"), {51, 50});
    // The titles are unique, so pairing goes by title. By position alone window 51, now in front,
    // would take the frame at 0,0 and the two windows would swap places.
    windows.titles = {{50, QStringLiteral("Front")}, {51, QStringLiteral("Back")}};
    WindowSnapshot front = saved(QStringLiteral("a.A"), 0, QRectF(0, 0, 400, 400));
    front.title = QStringLiteral("Front");
    WindowSnapshot back = saved(QStringLiteral("a.A"), 1, QRectF(500, 0, 400, 400));
    back.title = QStringLiteral("Back");
    state.windows = {front, back};
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();

    EXPECT_EQ(windows.callTexts(QStringLiteral("setWindowFrame")),
              (QStringList{"setWindowFrame 50 0,0 400x400", "setWindowFrame 51 500,0 400x400"}));
    // The saved stacking returns along with the frames: 51 is raised first, so 50 ends on top
    // again. The pointer then goes to the centre of its 400x400 frame, at 200,200.
    EXPECT_EQ(windows.callTexts(QStringLiteral("raiseWindow")),
              (QStringList{"raiseWindow 51", "raiseWindow 50"}));
    EXPECT_EQ(windows.callTexts(QStringLiteral("warpPointer")), QStringList{"warpPointer 200,200"});
}

TEST_F(RestoreFixture, WindowsThatDidNotTakeTheirFramesAreTheRestoresProblem) {
    addApp(5, QStringLiteral("a.A"), {50, 51});
    windows.titles = {{50, QStringLiteral("Notes")}, {51, QStringLiteral("Draft")}};
    // Window 51 is asked like the other but does not take its frame. Window 50 does, so the
    // message must name "Draft" alone.
    windows.refusesFrames = {51};
    WindowSnapshot notes = saved(QStringLiteral("a.A"), 0, QRectF(0, 0, 400, 400));
    notes.title = QStringLiteral("Notes");
    WindowSnapshot draft = saved(QStringLiteral("a.A"), 1, QRectF(500, 0, 400, 400));
    draft.title = QStringLiteral("Draft");
    // Set apart from the identifier so that the expected message shows which of them it uses:
    // "Editor", not "a.A".
    draft.appName = QStringLiteral("Editor");
    state.name = QStringLiteral("Work");
    state.windows = {notes, draft};

    const std::uint64_t before = service->restoresStarted();
    service->restore(state, RestoreBehavior::layoutOnly);
    // The count rises within restore() itself, before the window work has run, so it tells that a
    // restore began and not that it finished.
    EXPECT_EQ(service->restoresStarted(), before + 1);
    time.runUntilIdle();

    EXPECT_EQ(
        service->takeProblemsAfter(before),
        QStringList{QStringLiteral("Windows of \u201cWork\u201d not placed: Editor \u201cDraft\u201d.")});
    // Handed over once; a restore where every window lands has none.
    EXPECT_TRUE(service->takeProblemsAfter(before).isEmpty());
    // The second restore also began after `before`, so the same marker covers it, and an empty
    // answer means that it had no problem of its own.
    windows.refusesFrames.clear();
    service->restore(state, RestoreBehavior::layoutOnly);
    time.runUntilIdle();
    EXPECT_TRUE(service->takeProblemsAfter(before).isEmpty());
}

} // namespace
} // namespace pellory::test
