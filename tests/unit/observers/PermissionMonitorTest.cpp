/*
 * Checks how PermissionMonitor reads, stores and requests two kinds of permission: window control
 * through the fake window server, and automation of browsers through the fake probe. Tests set up
 * the fakes, build the monitor, which reads its first state at once, then call refresh() or a
 * request and look at the stored state and the number of change signals. Requests also schedule
 * later work, which runs only when virtual time is moved. Browser rows are addressed by index or
 * by identifier, and the platform profile decides which browser a row stands for.
 */
#include "observers/PermissionMonitor.h"

#include "tests/fakes/FakeAppLauncher.h"
#include "tests/fakes/FakeBrowserAccessProbe.h"
#include "tests/fakes/FakeScriptRunner.h"
#include "tests/fakes/FakeWindowServer.h"
#include "tests/fakes/VirtualTime.h"

#include <gtest/gtest.h>
#include <memory>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;
using State = AutomationPermissionState;

// With the original profile, Safari is row 0 and Chrome is row 1; the index-based checks depend on
// this order.
const QString safari = QStringLiteral("com.apple.Safari");
const QString chrome = QStringLiteral("com.google.Chrome");

// Names parameterized tests after the name field of their case. The names must be unique and made
// of characters GoogleTest accepts.
struct CaseName {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

class MonitorFixture : public testing::Test {
protected:
    // Fakes and profile must be set before this call when the first read should see them. The
    // signal is connected after construction, so changes counts only what later calls emit.
    std::unique_ptr<PermissionMonitor> makeMonitor() {
        auto monitor = std::make_unique<PermissionMonitor>(windows, probe, launcher, scripts, time, profile);
        QObject::connect(monitor.get(), &PermissionMonitor::changed, [this] { ++changes; });
        monitor->openAccessibilitySettings = [this] { ++accessibilitySettingsOpened; };
        return monitor;
    }

    VirtualTime time;
    // Takes the address of time, which is therefore declared first.
    FakeWindowServer windows{&time};
    FakeBrowserAccessProbe probe;
    FakeAppLauncher launcher;
    FakeScriptRunner scripts;
    PlatformProfile profile = PlatformProfile::original();
    int changes = 0;
    int accessibilitySettingsOpened = 0;
};

struct AccessCase {
    const char* name;
    BrowserAccess access;
    State state;
};

class AccessMappingTest : public MonitorFixture, public testing::WithParamInterface<AccessCase> {};

// Reads one browser in three ways: by row, by identifier, and through the direct status query. All
// must agree on the state.
TEST_P(AccessMappingTest, MapsBrowserAccessOntoPermissionStates) {
    probe.accessByBrowser[chrome] = GetParam().access;
    auto monitor = makeMonitor();
    EXPECT_EQ(monitor->browserAutomation(1), GetParam().state);
    EXPECT_EQ(monitor->automationState(chrome), GetParam().state);
    EXPECT_EQ(monitor->automationPermissionStatus(chrome, true), GetParam().state);
}

// A browser that runs but cannot be read counts as denied, while one that is not running gets a
// state of its own, because nothing is known about its permission yet.
INSTANTIATE_TEST_SUITE_P(
    Access, AccessMappingTest,
    testing::Values(AccessCase{"notInstalled", BrowserAccess::notInstalled, State::unavailable()},
                    AccessCase{"notRunning", BrowserAccess::notRunning, State::appNotRunning()},
                    AccessCase{"unreadable", BrowserAccess::unreadable, State::denied()},
                    AccessCase{"readable", BrowserAccess::readable, State::granted()}),
    CaseName());

// The code is part of an unknown state's identity, so two unknown states differ when their codes
// differ. Even code 0 stays distinct from granted.
TEST(AutomationPermissionStateTest, UnknownStatesCompareByCode) {
    EXPECT_EQ(State::unknown(-1708), State::unknown(-1708));
    EXPECT_NE(State::unknown(-1708), State::unknown(-1));
    EXPECT_NE(State::unknown(0), State::granted());
    EXPECT_EQ(State::unknown(-1708).statusCode(), -1708);
    EXPECT_NE(State::denied(), State::appNotRunning());
}

TEST_F(MonitorFixture, ConstructionReadsWithoutPromptOrNotification) {
    windows.trusted = true;
    probe.accessByBrowser[safari] = BrowserAccess::readable;
    auto monitor = makeMonitor();
    EXPECT_TRUE(monitor->accessibilityTrusted());
    EXPECT_EQ(monitor->browserAutomation(0), State::granted());
    // Chrome has no entry in the probe and so reads as unavailable. An identifier outside the rows
    // has no stored state at all, which the next check tells apart from unavailable.
    EXPECT_EQ(monitor->browserAutomation(1), State::unavailable());
    EXPECT_EQ(monitor->automationState(QStringLiteral("org.example.Other")), std::nullopt);
    // Creating the monitor may ask about trust only once and without a prompt, so that starting
    // the program opens no dialog.
    EXPECT_EQ(windows.callTexts(), QStringList{QStringLiteral("isTrusted noPrompt")});
    EXPECT_EQ(changes, 0);
}

TEST_F(MonitorFixture, RefreshNotifiesOnlyWhenSomethingChanged) {
    auto monitor = makeMonitor();
    monitor->refresh();
    EXPECT_EQ(changes, 0);
    windows.trusted = false;
    probe.accessByBrowser[safari] = BrowserAccess::notRunning;
    // Trust and a browser state change together, yet one refresh sends one signal. Refreshing
    // again with the same values sends none.
    monitor->refresh();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(monitor->accessibilityTrusted());
    EXPECT_EQ(monitor->browserAutomation(0), State::appNotRunning());
    monitor->refresh();
    EXPECT_EQ(changes, 1);
}

// Trust stays false across the first refresh and only the reason text differs, which is enough for
// a signal. Once trust is granted the problem reads as empty, although the fake still holds a
// text.
TEST_F(MonitorFixture, TheWindowServersReasonFollowsEachReadAndItsChangeIsNotified) {
    windows.trusted = false;
    windows.untrustedText = QStringLiteral("the extension is installed but not enabled");
    auto monitor = makeMonitor();
    EXPECT_EQ(monitor->accessibilityProblem(), windows.untrustedText);
    // Enabling it leaves window control missing until the next login, with another reason.
    windows.untrustedText = QStringLiteral("log out and back in once");
    monitor->refresh();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(monitor->accessibilityProblem(), windows.untrustedText);
    windows.trusted = true;
    monitor->refresh();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(monitor->accessibilityProblem().isEmpty());
}

// The request asks with a prompt, finds trust already present, and so leaves no recheck pending.
TEST_F(MonitorFixture, AccessibilityRequestWhenTrustedSchedulesNothing) {
    auto monitor = makeMonitor();
    monitor->requestAccessibilityPermission();
    EXPECT_EQ(windows.callTexts(QStringLiteral("isTrusted prompt")).size(), 1);
    EXPECT_EQ(time.pendingCount(), 0u);
    time.runUntilIdle();
    EXPECT_EQ(accessibilitySettingsOpened, 0);
}

// The recheck is due 1500 ms after the request: nothing opens at 1499 ms, and the settings open
// one millisecond later.
TEST_F(MonitorFixture, IgnoredAccessibilityRequestOpensSettingsAfterTheRecheck) {
    windows.trusted = false;
    auto monitor = makeMonitor();
    monitor->requestAccessibilityPermission();
    time.advance(1499ms);
    EXPECT_EQ(accessibilitySettingsOpened, 0);
    time.advance(1ms);
    EXPECT_EQ(accessibilitySettingsOpened, 1);
}

// The recheck reads trust anew rather than using the answer from the request. It also stores the
// new value, which accounts for the single change signal.
TEST_F(MonitorFixture, AccessibilityGrantedBeforeTheRecheckOpensNothing) {
    windows.trusted = false;
    auto monitor = makeMonitor();
    monitor->requestAccessibilityPermission();
    windows.trusted = true;
    time.runUntilIdle();
    EXPECT_EQ(accessibilitySettingsOpened, 0);
    EXPECT_TRUE(monitor->accessibilityTrusted());
    EXPECT_EQ(changes, 1);
}

// The launch comes at once, the first attempt at 200 ms, the second by 600 ms, and all four are
// done by 2000 ms. Each attempt runs two scripts, one addressing the browser by identifier and one
// by name, which makes eight in total. The state changes just once, from not running to granted,
// so only one signal is sent.
TEST_F(MonitorFixture, AutomationRequestRunsThePromptSequenceFourTimes) {
    launcher.installed = {chrome};
    probe.accessByBrowser[chrome] = BrowserAccess::notRunning;
    auto monitor = makeMonitor();
    monitor->requestAutomationPermission(chrome);
    EXPECT_EQ(launcher.actions(), QStringList{QStringLiteral("openApplication com.google.Chrome activate")});

    const QStringList attempt = {QStringLiteral("tell application id \"com.google.Chrome\" to get name"),
                                 QStringLiteral("tell application \"Google Chrome\" to get name")};
    time.advance(199ms);
    EXPECT_TRUE(scripts.scripts.isEmpty());
    time.advance(1ms);
    EXPECT_EQ(scripts.scripts, attempt);
    // The browser starts running: the next attempts read its real state.
    probe.accessByBrowser[chrome] = BrowserAccess::readable;
    time.advance(400ms);
    EXPECT_EQ(scripts.scripts, attempt + attempt);
    EXPECT_EQ(monitor->browserAutomation(1), State::granted());
    time.advance(1400ms);
    EXPECT_EQ(scripts.scripts.size(), 8);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(time.pendingCount(), 0u);
}

// Nothing is installed in the fake launcher, so there is no launch, and the attempts that follow
// find the same state as before.
TEST_F(MonitorFixture, RequestForAMissingBrowserLaunchesNothingAndStaysUnavailable) {
    auto monitor = makeMonitor();
    monitor->requestAutomationPermission(chrome);
    time.runUntilIdle();
    EXPECT_TRUE(launcher.actions().isEmpty());
    EXPECT_EQ(monitor->browserAutomation(1), State::unavailable());
    EXPECT_EQ(changes, 0);
}

// There is no known application name for this identifier, so the attempt has only the script by
// identifier. There is no row either, so even a readable result changes nothing.
TEST_F(MonitorFixture, PromptForAnIdentifierOutsideTheTableRunsOneScriptAndStoresNothing) {
    probe.accessByBrowser[QStringLiteral("org.example.Browser")] = BrowserAccess::readable;
    auto monitor = makeMonitor();
    monitor->requestAutomationPermission(QStringLiteral("org.example.Browser"));
    time.advance(200ms);
    EXPECT_EQ(scripts.scripts,
              QStringList{QStringLiteral("tell application id \"org.example.Browser\" to get name")});
    EXPECT_EQ(changes, 0);
}

// Leaves both kinds of scheduled work pending, the trust recheck and the browser attempts, then
// destroys the monitor. Neither may touch it afterwards.
TEST_F(MonitorFixture, ScheduledWorkDoesNothingOnceTheMonitorIsGone) {
    windows.trusted = false;
    auto monitor = makeMonitor();
    monitor->requestAccessibilityPermission();
    monitor->requestAutomationPermission(safari);
    monitor.reset();
    time.runUntilIdle();
    EXPECT_TRUE(scripts.scripts.isEmpty());
    EXPECT_EQ(accessibilitySettingsOpened, 0);
}

// On Linux one row covers several packagings of a browser. Row 0 takes the identifier of the one
// the probe knows; row 1 finds none and shows google-chrome as unavailable.
TEST_F(MonitorFixture, LinuxRowsStandForTheInstalledPackaging) {
    profile = PlatformProfile::linuxDesktop();
    probe.accessByBrowser[QStringLiteral("firefox-esr")] = BrowserAccess::notRunning;
    auto monitor = makeMonitor();
    EXPECT_EQ(monitor->browserBundleIdentifier(0), QStringLiteral("firefox-esr"));
    EXPECT_EQ(monitor->browserAutomation(0), State::appNotRunning());
    EXPECT_EQ(monitor->browserBundleIdentifier(1), QStringLiteral("google-chrome"));
    EXPECT_EQ(monitor->browserAutomation(1), State::unavailable());

    // A request for a packaging that is not installed leaves the row alone.
    monitor->requestAutomationPermission(QStringLiteral("firefox"));
    time.runUntilIdle();
    EXPECT_EQ(monitor->browserBundleIdentifier(0), QStringLiteral("firefox-esr"));
    EXPECT_EQ(monitor->browserAutomation(0), State::appNotRunning());

    probe.accessByBrowser[QStringLiteral("firefox-esr")] = BrowserAccess::readable;
    monitor->requestAutomationPermission(QStringLiteral("firefox-esr"));
    time.runUntilIdle();
    EXPECT_EQ(monitor->browserAutomation(0), State::granted());
    // The script by name uses Firefox, the name of the browser, even though the identifier is
    // firefox-esr.
    EXPECT_TRUE(scripts.scripts.contains(QStringLiteral("tell application \"Firefox\" to get name")));
}

} // namespace
} // namespace pellory::test
