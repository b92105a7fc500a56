/*
 * Checks that MonitorObserver waits until screen notifications have been quiet for a while, then
 * compares the current layout with the last settled one and reports at most one event. A test
 * changes the fake screen list, calls notify(), and moves virtual time forward; changing the list
 * alone triggers nothing. Events collect in the fixture through the observer's callback. The
 * settled layout is the observer's memory: it starts as the layout at creation and becomes the
 * previous side of the next event.
 */
#include "observers/MonitorObserver.h"

#include "tests/fakes/FakeScreenSource.h"
#include "tests/fakes/VirtualTime.h"
#include "tests/unit/displays/DisplayTestData.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;
using test::PrintTo;

// The right-hand screen starts at x = 1920, the laptop's right edge. The left-hand one starts at
// -2560 and ends at 0. Both share id, name and size, so swapping them changes only the origin.
const ScreenInfo laptop{1, QStringLiteral("Built-in"), QRectF(0, 0, 1920, 1080), 1.0};
const ScreenInfo studioRight{2, QStringLiteral("Studio"), QRectF(1920, 0, 2560, 1440), 1.0};
const ScreenInfo studioLeft{2, QStringLiteral("Studio"), QRectF(-2560, 0, 2560, 1440), 1.0};

class MonitorObserverTest : public ::testing::Test {
protected:
    void SetUp() override { screens.screenList = {laptop}; }

    // Call this after setting the screen list that should count as the starting layout, because
    // the observer reads it on creation. The virtual time is passed for both time arguments, so
    // delays and event timestamps agree. The callback writes into the fixture, which outlives the
    // observers held in test bodies.
    std::unique_ptr<MonitorObserver> makeObserver() {
        auto observer = std::make_unique<MonitorObserver>(screens, time, time);
        observer->onDisplaysChanged = [this](const DisplayChangeEvent& event) { events.push_back(event); };
        return observer;
    }

    FakeScreenSource screens;
    VirtualTime time;
    std::vector<DisplayChangeEvent> events;
};

TEST_F(MonitorObserverTest, StartsWithTheLayoutAtCreation) {
    auto observer = makeObserver();
    EXPECT_EQ(observer->lastSignature(), DisplaySignatureReader::current(screens));
    EXPECT_EQ(observer->debounceInterval, 850ms);
    EXPECT_TRUE(screens.hasChangeHandler());
}

// Notifications come at 0, 300, 600, 900 and 1200 ms, and each gap is shorter than the 850 ms
// wait. The wait restarts each time, so the event falls due at 1200 + 850 = 2050 ms. A wait
// counted from the first notification would end at 850 ms, within the burst.
TEST_F(MonitorObserverTest, BurstSettlesIntoOneEvent) {
    auto observer = makeObserver();
    screens.screenList = {laptop, studioRight};
    for (int i = 0; i < 5; ++i) {
        screens.notify();
        time.advance(300ms);
    }
    // The last notification came at 1.2 s: the event is due at 2.05 s.
    time.advance(2049ms - time.elapsed());
    EXPECT_TRUE(events.empty());
    time.advance(1ms);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DisplayChangeKind::connected);
    EXPECT_EQ(events[0].timestamp, VirtualTime::defaultStart().addMSecs(2050));
    // Shows that the earlier notifications left no timers behind that would report again.
    time.runUntilIdle();
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(MonitorObserverTest, UnchangedListReportsNothing) {
    auto observer = makeObserver();
    screens.notify();
    time.runUntilIdle();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(observer->lastSignature(), DisplaySignatureReader::current(screens));
}

// The second screen is gone again after 500 ms, before the wait ends. The comparison therefore
// sees the starting layout and finds no difference.
TEST_F(MonitorObserverTest, IntermediateStatesAreNotReported) {
    auto observer = makeObserver();
    screens.screenList = {laptop, studioRight};
    screens.notify();
    time.advance(500ms);
    screens.screenList = {laptop};
    screens.notify();
    time.runUntilIdle();
    EXPECT_TRUE(events.empty());
}

struct ChangeCase {
    const char* name;
    std::vector<ScreenInfo> before;
    std::vector<ScreenInfo> after;
    // Empty when no event is expected.
    std::optional<DisplayChangeKind> kind;
};

class Classification : public MonitorObserverTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(Classification, ComparesWithLastSettledLayout) {
    const ChangeCase& c = GetParam();
    screens.screenList = c.before;
    auto observer = makeObserver();
    // Must be read before the change settles, since lastSignature() then moves on to the new
    // layout.
    const DisplaySignature before = observer->lastSignature();
    screens.screenList = c.after;
    screens.notify();
    time.runUntilIdle();
    const DisplaySignature after = DisplaySignatureReader::current(screens);
    EXPECT_EQ(observer->lastSignature(), after);
    if (!c.kind) {
        EXPECT_TRUE(events.empty());
        return;
    }
    ASSERT_EQ(events.size(), 1u);
    // Compares the whole event, including its timestamp. Running until idle leaves the clock at
    // the moment the event was sent, so now() is the expected time.
    EXPECT_EQ(events[0], (DisplayChangeEvent{*c.kind, before, after, time.now()}));
}

// Works on its own copy, so the shared screen constants stay as they are. The lambdas passed in
// capture nothing and therefore convert to a plain function pointer.
ScreenInfo with(ScreenInfo screen, void (*change)(ScreenInfo&)) {
    change(screen);
    return screen;
}

// In these cases the kind follows the number of displays: more is connected, fewer is
// disconnected, and a difference at the same number is rearranged. That is why a single display
// with a new id counts as rearranged. A screen without an id does not count at all, so its arrival
// gives no event.
INSTANTIATE_TEST_SUITE_P(
    Cases, Classification,
    ::testing::Values(
        ChangeCase{"SecondDisplayConnected", {laptop}, {laptop, studioRight}, DisplayChangeKind::connected},
        ChangeCase{"DisplayUnplugged", {laptop, studioRight}, {laptop}, DisplayChangeKind::disconnected},
        ChangeCase{"LastDisplayGone", {laptop}, {}, DisplayChangeKind::disconnected},
        ChangeCase{
            "SidesSwapped", {laptop, studioRight}, {laptop, studioLeft}, DisplayChangeKind::rearranged},
        ChangeCase{
            "OrderSwapped", {laptop, studioRight}, {studioRight, laptop}, DisplayChangeKind::rearranged},
        ChangeCase{"ScaleOnly",
                   {laptop},
                   {with(laptop, [](ScreenInfo& s) { s.scaleFactor = 2.0; })},
                   DisplayChangeKind::rearranged},
        ChangeCase{"RenamedOnly",
                   {laptop},
                   {with(laptop, [](ScreenInfo& s) { s.name = QStringLiteral("Panel"); })},
                   DisplayChangeKind::rearranged},
        ChangeCase{"NewIdentifier",
                   {laptop},
                   {with(laptop, [](ScreenInfo& s) { s.displayId = 99; })},
                   DisplayChangeKind::rearranged},
        ChangeCase{"ScreenWithoutIdAppears",
                   {laptop},
                   {laptop, with(studioRight, [](ScreenInfo& s) { s.displayId.reset(); })},
                   std::nullopt},
        ChangeCase{"Identical", {laptop, studioRight}, {laptop, studioRight}, std::nullopt}),
    CaseName());

TEST_F(MonitorObserverTest, ConsecutiveEventsChain) {
    auto observer = makeObserver();
    screens.screenList = {laptop, studioRight};
    screens.notify();
    time.runUntilIdle();
    screens.screenList = {laptop};
    screens.notify();
    time.runUntilIdle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, DisplayChangeKind::disconnected);
    // No layout is skipped between events: the second starts exactly where the first ended.
    EXPECT_EQ(events[1].previous, events[0].current);
}

TEST_F(MonitorObserverTest, WithoutCallbackLayoutStillUpdates) {
    auto observer = makeObserver();
    observer->onDisplaysChanged = nullptr;
    screens.screenList = {laptop, studioRight};
    screens.notify();
    time.runUntilIdle();
    EXPECT_EQ(observer->lastSignature(), DisplaySignatureReader::current(screens));

    // The next event starts from the layout settled while nobody listened.
    observer->onDisplaysChanged = [this](const DisplayChangeEvent& event) { events.push_back(event); };
    screens.screenList = {laptop, studioLeft};
    screens.notify();
    time.runUntilIdle();
    ASSERT_EQ(events.size(), 1u);
    // Had the layout stayed at the laptop alone, the change would be reported as connected with
    // one previous display. Two previous displays and a rearrangement prove that it was updated
    // without a callback.
    EXPECT_EQ(events[0].kind, DisplayChangeKind::rearranged);
    EXPECT_EQ(events[0].previous.displays.size(), 2u);
}

TEST_F(MonitorObserverTest, DebounceIntervalCanBeChanged) {
    auto observer = makeObserver();
    // Set after construction, so the observer must use the current value when a notification
    // arrives.
    observer->debounceInterval = 100ms;
    screens.screenList = {laptop, studioRight};
    screens.notify();
    time.advance(100ms);
    EXPECT_EQ(events.size(), 1u);
}

// Destroys the observer while its wait is still running. Both the screen handler and the timer
// must go, or they would call into a destroyed object.
TEST_F(MonitorObserverTest, DestructionUnsubscribesAndCancels) {
    auto observer = makeObserver();
    screens.screenList = {laptop, studioRight};
    screens.notify();
    EXPECT_EQ(time.pendingCount(), 1u);
    observer.reset();
    EXPECT_FALSE(screens.hasChangeHandler());
    EXPECT_EQ(time.pendingCount(), 0u);
    time.runUntilIdle();
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace pellory::test
