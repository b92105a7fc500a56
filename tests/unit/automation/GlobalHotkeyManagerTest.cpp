/*
 * Drives a GlobalHotkeyManager against a fake hotkey service and virtual time, so a test decides
 * when a key is pressed and when queued work runs. The fixture owns the service, the clock and the
 * diagnostics stream, and the tests build a manager on them. A press enters through
 * service.press(), and its callback runs only once time.runUntilIdle() works off the queue, so
 * delivery tests look at `triggered` around that call. What is registered is checked from two
 * sides: the grabs the service holds and the references the manager keeps.
 */
#include "automation/GlobalHotkeyManager.h"

#include "tests/fakes/FakeHotkeyService.h"
#include "tests/fakes/VirtualTime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace pellory::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class GlobalHotkeyManagerTest : public ::testing::Test {
protected:
    /** Shortcut digit of each grab held, in handle order. */
    std::vector<int> grabbedDigits() const {
        std::vector<int> digits;
        for (const auto& [handle, grab] : service.grabs) {
            // A grab pairs the digit with the id it was registered under. The two must be equal,
            // so digit 3 carries id 3.
            EXPECT_EQ(grab.second, static_cast<quint32>(grab.first)) << "id of digit " << grab.first;
            digits.push_back(grab.first);
        }
        return digits;
    }

    // The managers are locals of the test bodies, so they are destroyed before these members and
    // can still release their grabs in the service.
    FakeHotkeyService service;
    VirtualTime time;
    std::ostringstream diagnostics;
    std::vector<int> triggered;
};

TEST_F(GlobalHotkeyManagerTest, RegistersDigitsOneToSix) {
    GlobalHotkeyManager manager(service, time, diagnostics);
    manager.registerHotkeys();
    EXPECT_TRUE(service.hasHandler());
    EXPECT_THAT(grabbedDigits(), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(manager.hotKeyRefs().size(), 6u);
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(GlobalHotkeyManagerTest, RegisteringTwiceLeavesNoDuplicates) {
    GlobalHotkeyManager manager(service, time, diagnostics);
    manager.registerHotkeys();
    manager.registerHotkeys();
    EXPECT_TRUE(service.hasHandler());
    EXPECT_THAT(grabbedDigits(), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(manager.hotKeyRefs().size(), 6u);

    manager.onTrigger = [this](int number) { triggered.push_back(number); };
    // A grab or handler left over from the first registration could show up here as a second 2.
    service.press(2);
    time.runUntilIdle();
    EXPECT_THAT(triggered, ElementsAre(2));
}

TEST_F(GlobalHotkeyManagerTest, FailedGrabIsReportedAndSkipped) {
    // Must be set before registerHotkeys(), which is when the grabs are made. Digits 5 and 6 come
    // after the refused 4 and must still be grabbed.
    service.failingDigits = {4};
    GlobalHotkeyManager manager(service, time, diagnostics);
    manager.registerHotkeys();
    EXPECT_THAT(grabbedDigits(), ElementsAre(1, 2, 3, 5, 6));
    EXPECT_EQ(manager.hotKeyRefs().size(), 5u);
    EXPECT_EQ(diagnostics.str(), "Failed to register global hotkey for 4\n");
}

TEST_F(GlobalHotkeyManagerTest, FailedHandlerRegistersNothing) {
    service.failInstall = true;
    GlobalHotkeyManager manager(service, time, diagnostics);
    manager.registerHotkeys();
    EXPECT_THAT(grabbedDigits(), IsEmpty());
    EXPECT_THAT(manager.hotKeyRefs(), IsEmpty());
    EXPECT_FALSE(manager.isHandlerInstalled());
    // One line for the handler alone, with no further line for each of the six digits.
    EXPECT_EQ(diagnostics.str(), "Failed to install global hotkey handler\n");
}

TEST_F(GlobalHotkeyManagerTest, PressCallsOnTriggerOnTheMainQueue) {
    GlobalHotkeyManager manager(service, time, diagnostics);
    manager.onTrigger = [this](int number) { triggered.push_back(number); };
    manager.registerHotkeys();
    service.press(5);
    // So far the press has only queued the callback.
    EXPECT_THAT(triggered, IsEmpty());
    time.runUntilIdle();
    EXPECT_THAT(triggered, ElementsAre(5));
    // The callback is queued without a delay, so running it takes no virtual time.
    EXPECT_EQ(time.elapsed(), Duration{0});
}

TEST_F(GlobalHotkeyManagerTest, HandlerOnAnotherThreadDefersToTheMainThread) {
    GlobalHotkeyManager manager(service, time, diagnostics);
    std::thread::id calledOn;
    manager.onTrigger = [&](int number) {
        calledOn = std::this_thread::get_id();
        triggered.push_back(number);
    };
    manager.registerHotkeys();
    std::thread keyboard([this] { service.press(3); });
    // Joining first makes sure the press is complete, so an empty `triggered` means deferred and
    // not merely late.
    keyboard.join();
    EXPECT_THAT(triggered, IsEmpty());
    time.runUntilIdle();
    EXPECT_THAT(triggered, ElementsAre(3));
    EXPECT_EQ(calledOn, std::this_thread::get_id());
}

TEST_F(GlobalHotkeyManagerTest, PressWithoutOnTriggerDoesNothing) {
    GlobalHotkeyManager manager(service, time, diagnostics);
    manager.registerHotkeys();
    service.press(1);
    EXPECT_NO_THROW(time.runUntilIdle());
}

TEST_F(GlobalHotkeyManagerTest, UnregisterReleasesEverything) {
    GlobalHotkeyManager manager(service, time, diagnostics);
    manager.onTrigger = [this](int number) { triggered.push_back(number); };
    manager.registerHotkeys();
    manager.unregisterHotkeys();
    EXPECT_FALSE(service.hasHandler());
    EXPECT_THAT(grabbedDigits(), IsEmpty());
    EXPECT_THAT(manager.hotKeyRefs(), IsEmpty());
    // Presses the released digits as well, since empty lists alone would not show that nothing is
    // delivered any more.
    for (int digit = 1; digit <= 6; ++digit)
        service.press(digit);
    time.runUntilIdle();
    EXPECT_THAT(triggered, IsEmpty());
}

TEST_F(GlobalHotkeyManagerTest, DestructorUnregisters) {
    {
        GlobalHotkeyManager manager(service, time, diagnostics);
        manager.registerHotkeys();
    }
    EXPECT_FALSE(service.hasHandler());
    EXPECT_THAT(grabbedDigits(), IsEmpty());
}

TEST_F(GlobalHotkeyManagerTest, PressPendingWhenDestroyedIsDropped) {
    // Held by pointer so that the manager can be destroyed between the press and the run of the
    // queue. The queued callback outlives it and must not reach `onTrigger`.
    auto manager = std::make_unique<GlobalHotkeyManager>(service, time, diagnostics);
    manager->onTrigger = [this](int number) { triggered.push_back(number); };
    manager->registerHotkeys();
    service.press(6);
    manager.reset();
    time.runUntilIdle();
    EXPECT_THAT(triggered, IsEmpty());
}

/** Counts flushes, to show each diagnostic line is flushed as it is written. */
class CountingBuffer : public std::stringbuf {
public:
    int syncs = 0;

protected:
    // Flushing a std::ostream ends up here through pubsync(), so the count is the number of
    // flushes.
    int sync() override {
        ++syncs;
        return std::stringbuf::sync();
    }
};

TEST_F(GlobalHotkeyManagerTest, EachDiagnosticLineIsFlushed) {
    CountingBuffer buffer;
    std::ostream out(&buffer);
    service.failingDigits = {2, 6};
    GlobalHotkeyManager manager(service, time, out);
    manager.registerHotkeys();
    EXPECT_EQ(buffer.str(),
              "Failed to register global hotkey for 2\nFailed to register global hotkey for 6\n");
    // Two refused digits make two lines and therefore two flushes. A single flush at the end would
    // give 1.
    EXPECT_EQ(buffer.syncs, 2);
}

} // namespace
} // namespace pellory::test
