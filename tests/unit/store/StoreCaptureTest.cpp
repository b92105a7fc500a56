/*
 * Checks what the user is told after a capture, and what captures and manual restores do to the
 * list, the file, the error texts and the analytics. The message tests build a workspace by hand
 * and call the text function directly. The others run a store on a fake desktop with two apps,
 * often counting its signals from just before the action so that start-up is left out. Where a
 * test must prove that nothing was saved, it deletes states.json after the store has loaded it and
 * checks that it stays away.
 */
#include "store/StoreStatusText.h"
#include "tests/unit/store/StoreDesktop.h"
#include "tests/unit/store/StoreFixture.h"
#include "tests/unit/store/StoreSignals.h"
#include "workspace/WorkspaceRestoreError.h"
#include "workspace/WorkspaceRestoreService.h"
#include "workspace/WorkspaceSnapshotError.h"

namespace pellory::test {
namespace {

using Counts = std::map<std::string, int>;
using Signal = RecordingAnalyticsSink::Signal;

// --- The capture message ------------------------------------------------------

struct MessageCase {
    const char* name;
    std::vector<std::pair<QString, QStringList>> launches; ///< identifier, URLs (app name = identifier)
    int displays;
    QString action;
    // Picks the platform profile, and with it the list of browsers whose missing URLs are worth a
    // warning.
    bool linuxProfile;
    QString expected;
};

std::ostream& operator<<(std::ostream& os, const MessageCase& c) {
    return os << c.name;
}

class CaptureMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CaptureMessageTest, Text) {
    const MessageCase& c = GetParam();
    WorkspaceState state;
    state.name = QStringLiteral("Research");
    // The app name is the part after the last dot: "com.apple.Safari" gives "Safari", while
    // "firefox-esr" has no dot and is kept whole.
    for (const auto& [identifier, urls] : c.launches)
        state.launches.push_back({QUuid::createUuid(), identifier, identifier.section('.', -1), urls, {}});
    // Only the number of displays matters to the text; they are laid side by side, 1920 apart, to
    // form a plausible layout.
    for (int i = 0; i < c.displays; ++i)
        state.displaySignature.displays.push_back(
            {quint32(i + 1), "D", 1920, 1080, 1920.0 * i, 0, i == 0, 1});
    const PlatformProfile profile =
        c.linuxProfile ? PlatformProfile::linuxDesktop() : PlatformProfile::original();
    EXPECT_EQ(StoreStatusText::captured(state, c.action, profile.captureWarningBrowsers), c.expected);
}

const QStringList someURL = {QStringLiteral("https://example.org/")};

// A warning replaces the display count and names the first listed browser without URLs. In the
// third case Safari has a URL, so Chrome is named, and the second Safari entry is not reached. One
// display is singular, zero is plural.
const MessageCase messageCases[] = {
    {"SafariWithoutURLsWarns",
     {{"com.apple.Safari", {}}},
     1,
     "Saved",
     false,
     "Saved Research, but Safari URLs need Automation permission."},
    {"ChromeWithURLsDoesNotWarn",
     {{"com.google.Chrome", someURL}},
     2,
     "Saved",
     false,
     "Saved Research \u00B7 2 displays."},
    {"FirstWarningBrowserNamed",
     {{"com.apple.Safari", someURL}, {"com.google.Chrome", {}}, {"com.apple.Safari", {}}},
     1,
     "Updated",
     false,
     "Updated Research, but Chrome URLs need Automation permission."},
    {"IdentifierMatchedExactly",
     {{"com.apple.safari", {}}},
     1,
     "Saved",
     false,
     "Saved Research \u00B7 1 display."},
    {"OtherAppsNeverWarn",
     {{"org.gnome.Terminal", {}}},
     0,
     "Saved",
     false,
     "Saved Research \u00B7 0 displays."},
    {"LinuxFirefoxWithoutURLsWarns",
     {{"org.gnome.Terminal", {}}, {"firefox-esr", {}}},
     1,
     "Saved",
     true,
     "Saved Research, but firefox-esr URLs need Automation permission."},
    {"LinuxSafariIsNoBrowser",
     {{"com.apple.Safari", {}}},
     3,
     "Saved",
     true,
     "Saved Research \u00B7 3 displays."},
};

INSTANTIATE_TEST_SUITE_P(Cases, CaptureMessageTest, ::testing::ValuesIn(messageCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CaptureMessage, BrowserWindowsSavedWithoutTheirPageAreToldFirst) {
    WorkspaceState state;
    state.name = QStringLiteral("Fox");
    // This launch has no URLs and would by itself give the permission warning, so the texts below
    // prove that the lost pages are reported in its place.
    state.launches = {{QUuid::createUuid(), "firefox-esr", "Firefox ESR", {}, {}}};
    const QStringList warning = PlatformProfile::linuxDesktop().captureWarningBrowsers;
    EXPECT_EQ(StoreStatusText::captured(state, "Saved", warning, {{"Firefox ESR", 2, 1, {"B"}}}),
              "Saved Fox, but 1 Firefox ESR window was saved without its page.");
    // The first number is 2 in both calls; it is the second one, 1 and then 2, that appears in the
    // text and chooses between singular and plural.
    EXPECT_EQ(StoreStatusText::captured(state, "Updated", warning, {{"Firefox ESR", 2, 2, {}}}),
              "Updated Fox, but 2 Firefox ESR windows were saved without their pages.");
}

// --- Capture through the store --------------------------------------------------

class StoreCaptureTest : public StoreFixture {
protected:
    // The tests capture this desktop, so it has to be there before the store is made or asked for
    // anything.
    void SetUp() override { showTwoAppDesktop(windowServer, screens); }

    static WorkspaceState withShortcut(const QString& name, std::optional<int> number) {
        WorkspaceState state = sampleWorkspace(name);
        state.shortcutNumber = number;
        return state;
    }
};

TEST_F(StoreCaptureTest, NewWorkspaceGoesToTheFrontSelectedSavedAndCounted) {
    writeStates({withShortcut("A", 1), withShortcut("B", 2)});
    const auto store = makeStore();
    // Making the store already queries the browsers, so only the growth after this point shows
    // that the capture asked again.
    const int probesBefore = static_cast<int>(browserAccess.queries.size());
    const StoreSignals signalCounts(*store);

    store->captureState("Research", "rectangle.3.group", "#5B8CFF", "");

    ASSERT_EQ(store->states().size(), 3u);
    const WorkspaceState& captured = store->states().front();
    EXPECT_EQ(captured.name, "Research");
    // Numbers 1 and 2 are taken by A and B, so the new workspace gets the next one although it
    // goes to the front.
    EXPECT_EQ(captured.shortcutNumber, 3);
    ASSERT_EQ(captured.automationRules.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(captured.automationRules[i].kind, allAutomationTriggerKinds[i]);
        EXPECT_FALSE(captured.automationRules[i].isEnabled);
        EXPECT_EQ(captured.automationRules[i].behavior,
                  AutomationRule::defaultBehavior(allAutomationTriggerKinds[i]));
    }
    ASSERT_EQ(captured.windows.size(), 2u);
    EXPECT_EQ(captured.windows[0].frame, RectCodable::fromRect(QRectF(0, 0, 800, 600)));
    EXPECT_EQ(store->states()[1].name, "A");
    EXPECT_EQ(store->selectedStateID(), captured.id);
    EXPECT_EQ(store->statusMessage(), "Saved Research, but Safari URLs need Automation permission.");
    EXPECT_EQ(store->captureError(), std::nullopt);
    EXPECT_FALSE(store->isCapturing());
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(store->states()));
    EXPECT_GT(static_cast<int>(browserAccess.queries.size()), probesBefore); // permissions re-read
    EXPECT_EQ(analytics.signalsSent,
              (std::vector<Signal>{{"Pellory.workspace.captured", {{"workspaceCount", "3"}}}}));
    // The flag signals twice, on and off, and the rest once each. The map is compared as a whole,
    // so an unexpected captureError signal would fail the test too.
    EXPECT_EQ(signalCounts.counts(),
              (Counts{{"isCapturing", 2}, {"selectedStateID", 1}, {"states", 1}, {"statusMessage", 1}}));
}

TEST_F(StoreCaptureTest, SameNameInOtherCaseUpdatesInPlace) {
    // Placed in the middle, so that an update which moved the workspace to the front would be
    // seen.
    WorkspaceState old = withShortcut("work", 7);
    old.automationRules[0].isEnabled = true;
    const std::vector<WorkspaceState> saved = {withShortcut("A", 1), old, withShortcut("C", 2)};
    writeStates(saved);
    const auto store = makeStore();
    // Separates the new updatedAt from the dates in the file.
    time.advance(std::chrono::hours(1));

    store->captureState("Work", "bolt.fill", "#FF0000", "new notes");

    ASSERT_EQ(store->states().size(), 3u);
    const WorkspaceState& updated = store->states()[1];
    // The name is matched without regard to case. Identity, creation date, shortcut number and
    // rules survive the update; the name with its new spelling, the look, the notes, the windows
    // and the displays come from the new capture.
    EXPECT_EQ(updated.id, old.id);
    EXPECT_EQ(updated.createdAt, old.createdAt);
    EXPECT_EQ(updated.shortcutNumber, 7);
    EXPECT_EQ(updated.automationRules, old.automationRules);
    EXPECT_EQ(updated.name, "Work");
    EXPECT_EQ(updated.icon, "bolt.fill");
    EXPECT_EQ(updated.accentHex, "#FF0000");
    EXPECT_EQ(updated.notes, "new notes");
    EXPECT_EQ(updated.updatedAt, time.now());
    EXPECT_EQ(updated.closedBundleIdentifiers, QStringList());
    EXPECT_EQ(updated.windows.size(), 2u);
    EXPECT_EQ(updated.displaySignature.displays.size(), 1u);
    EXPECT_EQ(store->states()[0], saved[0]);
    EXPECT_EQ(store->states()[2], saved[2]);
    EXPECT_EQ(store->selectedStateID(), old.id);
    EXPECT_TRUE(store->statusMessage().startsWith("Updated Work"));
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(store->states()));
    // The count stays at three, since an update adds no workspace.
    EXPECT_EQ(analytics.signalsSent,
              (std::vector<Signal>{{"Pellory.workspace.captured", {{"workspaceCount", "3"}}}}));
}

TEST_F(StoreCaptureTest, CapturingTwiceUnderOneNameKeepsOneWorkspace) {
    const auto store = makeStore();
    store->captureState("New Setup", "rectangle.3.group", "#5B8CFF", "");
    const QUuid first = store->states().front().id;
    store->captureState("New Setup", "rectangle.3.group", "#5B8CFF", "");
    ASSERT_EQ(store->states().size(), 1u);
    EXPECT_EQ(store->states().front().id, first);
    // The workspace's own number does not count as taken by another: it keeps 1 and does not move
    // on to 2.
    EXPECT_EQ(store->states().front().shortcutNumber, 1);
}

// The numbers already in use, in list order, and the one a new workspace should get; no value
// stands for no number.
struct ShortcutCase {
    const char* name;
    std::vector<std::optional<int>> used;
    std::optional<int> expected;
};

std::ostream& operator<<(std::ostream& os, const ShortcutCase& c) {
    return os << c.name;
}

class StoreShortcutTest : public StoreCaptureTest, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(StoreShortcutTest, SmallestFreeNumber) {
    std::vector<WorkspaceState> saved;
    // Names run W0, W1 and so on, so none matches "Fresh" and the capture adds a workspace instead
    // of updating one.
    for (std::size_t i = 0; i < GetParam().used.size(); ++i)
        saved.push_back(withShortcut(QString("W%1").arg(i), GetParam().used[i]));
    writeStates(saved);
    const auto store = makeStore();
    store->captureState("Fresh", "rectangle.3.group", "#5B8CFF", "");
    EXPECT_EQ(store->states().front().shortcutNumber, GetParam().expected);
}

// Only 1 to 9 are given out, lowest free one first: with 1, 2 and 4 taken the answer is 3. A 12
// blocks nothing, and when all nine are taken the workspace is still saved, without a number.
const ShortcutCase shortcutCases[] = {
    {"EmptyListGetsOne", {}, 1},
    {"GapIsFilled", {1, 2, 4}, 3},
    {"UnnumberedWorkspacesIgnored", {std::nullopt, 2}, 1},
    {"AllNineUsedGivesNone", {9, 8, 7, 6, 5, 4, 3, 2, 1}, std::nullopt},
    {"NumbersBeyondNineDoNotCount", {1, 12}, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreShortcutTest, ::testing::ValuesIn(shortcutCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StoreCaptureTest, FailureReportsAndChangesNothing) {
    const std::vector<WorkspaceState> saved = {withShortcut("A", 1)};
    writeStates(saved);
    const auto store = makeStore();
    QFile::remove(pathOf("states.json"));
    // Withdrawn after start-up, so it is the capture itself that fails.
    windowServer.trusted = false;
    const StoreSignals signalCounts(*store);

    store->captureState("Research", "rectangle.3.group", "#5B8CFF", "");

    EXPECT_EQ(store->states(), saved);
    EXPECT_EQ(store->captureError(),
              WorkspaceSnapshotError(WorkspaceSnapshotError::Kind::accessibilityRequired).description());
    EXPECT_EQ(store->statusMessage(), "Capture failed.");
    EXPECT_FALSE(store->isCapturing());
    EXPECT_FALSE(QFile::exists(pathOf("states.json")));
    EXPECT_TRUE(analytics.signalsSent.empty());
    // No states and no selectedStateID: a failed capture must not even announce a change of the
    // list or the selection.
    EXPECT_EQ(signalCounts.counts(), (Counts{{"isCapturing", 2}, {"captureError", 1}, {"statusMessage", 1}}));
}

TEST_F(StoreCaptureTest, NothingToSaveIsAFailure) {
    // Window access is still granted, so the failure comes from having no app to save and carries
    // its own error.
    windowServer.apps.clear();
    const auto store = makeStore();
    store->captureState("Empty", "rectangle.3.group", "#5B8CFF", "");
    EXPECT_TRUE(store->states().empty());
    EXPECT_EQ(store->captureError(),
              WorkspaceSnapshotError(WorkspaceSnapshotError::Kind::noLaunchTargets).description());
    EXPECT_EQ(store->statusMessage(), "Capture failed.");
}

TEST_F(StoreCaptureTest, StartingACaptureClearsTheEarlierError) {
    // Unreadable content leaves the store with an empty list and an error from start-up, which the
    // capture then has to clear.
    writeFile("states.json", "garbage");
    const auto store = makeStore();
    ASSERT_EQ(store->captureError(), "Could not read saved states.");
    store->captureState("Research", "rectangle.3.group", "#5B8CFF", "");
    EXPECT_EQ(store->captureError(), std::nullopt);
    EXPECT_EQ(store->states().size(), 1u);
}

TEST_F(StoreCaptureTest, UnwritableFileKeepsTheCaptureInMemory) {
    // Only the parent is created. The folder's own name is then taken by a file, so every attempt
    // to save must fail.
    QDir().mkpath(supportDirectory);
    QFile blocker(folder()); // a file where the folder should go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto store = makeStore();

    store->captureState("Research", "rectangle.3.group", "#5B8CFF", "");

    EXPECT_EQ(store->states().size(), 1u);
    // The capture succeeded and its status says so; the failed save is reported separately through
    // captureError, and the workspace stays usable in memory.
    EXPECT_EQ(store->statusMessage(), "Saved Research, but Safari URLs need Automation permission.");
    EXPECT_EQ(store->captureError(), "Could not save workspace states.");
}

// --- Manual restore ----------------------------------------------------------------

struct RestoreCase {
    const char* name;
    RestoreBehavior behavior;
    bool trusted;
    QString status;
    std::vector<Signal> sent;
};

std::ostream& operator<<(std::ostream& os, const RestoreCase& c) {
    return os << c.name;
}

class StoreRestoreTest : public StoreCaptureTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(StoreRestoreTest, StatusErrorAndSignal) {
    const RestoreCase& c = GetParam();
    const std::vector<WorkspaceState> saved = {sampleWorkspace("Desk")};
    writeStates(saved);
    const auto store = makeStore();
    // Removed after loading, so that the last check can tell whether the restore wrote anything.
    QFile::remove(pathOf("states.json"));
    windowServer.trusted = c.trusted;
    const StoreSignals signalCounts(*store);

    store->restore(store->states().front(), c.behavior);

    EXPECT_EQ(store->statusMessage(), c.status);
    EXPECT_EQ(analytics.signalsSent, c.sent);
    EXPECT_FALSE(store->isRestoring());
    if (c.sent.empty()) {
        EXPECT_EQ(store->restoreError(),
                  WorkspaceRestoreError(WorkspaceRestoreError::Kind::accessibilityRequired).description());
        // A failure signals the new error as well; a success has no earlier error to clear and so
        // signals only the flag, on and off, and the status.
        EXPECT_EQ(signalCounts.counts(),
                  (Counts{{"isRestoring", 2}, {"restoreError", 1}, {"statusMessage", 1}}));
    } else {
        EXPECT_EQ(store->restoreError(), std::nullopt);
        EXPECT_EQ(signalCounts.counts(), (Counts{{"isRestoring", 2}, {"statusMessage", 1}}));
    }
    EXPECT_EQ(store->states(), saved);
    EXPECT_FALSE(QFile::exists(pathOf("states.json"))); // a restore never saves
}

// Launching apps moves no windows and therefore works without window control, while the full and
// layout restores fail without it and send nothing.
const RestoreCase restoreCases[] = {
    {"Full",
     RestoreBehavior::full,
     true,
     "Restored Desk.",
     {{"Pellory.workspace.restored", {{"behavior", "Full Restore"}}}}},
    {"LayoutOnly",
     RestoreBehavior::layoutOnly,
     true,
     "Restored Desk.",
     {{"Pellory.workspace.restored", {{"behavior", "Layout Only"}}}}},
    {"LaunchOnlyNeedsNoWindowControl",
     RestoreBehavior::launchOnly,
     false,
     "Restored Desk.",
     {{"Pellory.workspace.restored", {{"behavior", "Launch Only"}}}}},
    {"FullWithoutWindowControlFails", RestoreBehavior::full, false, "Restore failed.", {}},
    {"LayoutWithoutWindowControlFails", RestoreBehavior::layoutOnly, false, "Restore failed.", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreRestoreTest, ::testing::ValuesIn(restoreCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StoreCaptureTest, ManualRestoreClearsTheEarlierRestoreError) {
    writeStates({sampleWorkspace("Desk")});
    const auto store = makeStore();
    windowServer.trusted = false;
    store->restore(store->states().front(), RestoreBehavior::full);
    // Makes sure there is an error to clear, as the final check would otherwise pass without
    // proving anything.
    ASSERT_TRUE(store->restoreError());
    windowServer.trusted = true;
    store->restore(store->states().front(), RestoreBehavior::full);
    // This differs from an automatic restore, which leaves an earlier error in place.
    EXPECT_EQ(store->restoreError(), std::nullopt);
}

TEST_F(StoreCaptureTest, RestoreReportsItsDelayedWorkUntilTheWindowsArePlaced) {
    const auto store = makeStore();
    store->captureState("Desk", "rectangle.3.group", "#5B8CFF", "");
    // Drops the calls made by the capture, so that the comparison below sees only those of the
    // restore.
    windowServer.calls.clear();
    store->restore(store->states().front(), RestoreBehavior::layoutOnly);
    EXPECT_EQ(store->restoreService().pendingDelayedWork(), 1);
    // Still pending after 1199 ms: the windows are not placed before the launched apps had that
    // long.
    time.advance(std::chrono::milliseconds(1199));
    EXPECT_EQ(store->restoreService().pendingDelayedWork(), 1);
    time.runUntilIdle();
    EXPECT_EQ(store->restoreService().pendingDelayedWork(), 0);
    // The windows are placed in the reverse of their captured order: the 800x600 one, captured
    // first, comes last.
    EXPECT_EQ(windowServer.callTexts("setWindowFrame"),
              (QStringList{"setWindowFrame 21 100,100 600x400", "setWindowFrame 11 0,0 800x600"}));
}

} // namespace
} // namespace pellory::test
