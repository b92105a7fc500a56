/*
 * Checks that SleepWakeObserver calls onDidWake 1.5 seconds after a wake, using a fake source and
 * virtual time.
 */
#include "observers/SleepWakeObserver.h"

#include "tests/fakes/FakeSleepWakeSource.h"
#include "tests/fakes/VirtualTime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

class SleepWakeObserverTest : public ::testing::Test {
protected:
    std::unique_ptr<SleepWakeObserver> makeObserver() {
        auto observer = std::make_unique<SleepWakeObserver>(source, time);
        // Stores the elapsed time of a call, so the tests check both how often and when the
        // callback ran.
        observer->onDidWake = [this] { calls.push_back(time.elapsed()); };
        return observer;
    }

    FakeSleepWakeSource source;
    VirtualTime time;
    std::vector<Duration> calls;
};

TEST_F(SleepWakeObserverTest, ReportsOneAndAHalfSecondsAfterWake) {
    auto observer = makeObserver();
    EXPECT_TRUE(source.hasWakeHandler());
    source.wake();
    time.advance(1499ms);
    EXPECT_TRUE(calls.empty());
    time.advance(1ms);
    EXPECT_THAT(calls, ElementsAre(Duration(1500ms)));
}

// Wakes at 0 and 500 ms are reported at 1500 and 2000 ms. The second neither replaces nor delays
// the first.
TEST_F(SleepWakeObserverTest, EveryWakeIsReported) {
    auto observer = makeObserver();
    source.wake();
    time.advance(500ms);
    source.wake();
    time.runUntilIdle();
    EXPECT_THAT(calls, ElementsAre(Duration(1500ms), Duration(2000ms)));
}

TEST_F(SleepWakeObserverTest, WithoutCallbackNothingHappens) {
    auto observer = makeObserver();
    observer->onDidWake = nullptr;
    source.wake();
    EXPECT_NO_THROW(time.runUntilIdle());
}

// The observer dies while a report is pending. It must drop both the report and its handler in the
// source.
TEST_F(SleepWakeObserverTest, DestructionUnsubscribesAndDropsPendingWake) {
    auto observer = makeObserver();
    source.wake();
    observer.reset();
    EXPECT_FALSE(source.hasWakeHandler());
    time.runUntilIdle();
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace pellory::test
