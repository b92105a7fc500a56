/*
 * Plays display changes, wake-ups and hotkeys through fakes and checks what the store restores,
 * reports, records and saves. Most tests write states.json first, then make the store, which reads
 * the file and registers its handlers, and then trigger an event. Time is a fake clock that moves
 * only when a test advances it, so delays and cooldowns can be checked to the millisecond. The
 * later tests edit automation rules directly and compare the list in memory with the file on disk.
 */
#include "automation/AutomationEngine.h"
#include "store/StoreStatusText.h"
#include "tests/unit/store/StoreDesktop.h"
#include "tests/unit/store/StoreFixture.h"
#include "tests/unit/store/StoreSignals.h"
#include "workspace/WorkspaceRestoreError.h"
#include "workspace/WorkspaceRestoreService.h"

#include <QJsonDocument>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;
using Counts = std::map<std::string, int>;
using Signal = RecordingAnalyticsSink::Signal;
using Kind = AutomationTriggerKind;

// Separates the event from the layout in a status text. The quiet cases also split on it, so it
// must match the store's separator exactly, spaces included.
const QString dot = QStringLiteral(" \u00B7 ");

// Switches every rule off and then sets the ones of the given kind, so no other trigger can fire
// in a test. It adds no rule: a kind the sample lacks would stay absent.
WorkspaceState withRule(const QString& name, Kind kind, bool isEnabled, RestoreBehavior behavior) {
    WorkspaceState state = sampleWorkspace(name);
    for (AutomationRule& rule : state.automationRules) {
        rule.isEnabled = false;
        if (rule.kind == kind) {
            rule.isEnabled = isEnabled;
            rule.behavior = behavior;
        }
    }
    return state;
}

/** A store whose desktop starts with one screen; display changes are played through the fake screens. */
class StoreAutomationTest : public StoreFixture {
protected:
    // The desktop has to be in place before a test calls makeStore(), since the store takes its
    // first display layout from it.
    void SetUp() override { showTwoAppDesktop(windowServer, screens); }

    // Each connect or disconnect costs 850 ms of fake time, and the cooldown tests add these up.
    void settle() { time.advance(850ms); }
    void connectSecondScreen() {
        // The list is replaced before notify(), so that whoever is told of the change finds the
        // new layout. The second screen starts at 1920, right where the first one ends.
        screens.screenList = {screenAt(1, "Built-in", 0), screenAt(2, "HDMI-1", 1920)};
        screens.notify();
        settle();
    }
    void disconnectSecondScreen() {
        screens.screenList = {screenAt(1, "Built-in", 0)};
        screens.notify();
        settle();
    }
    static QString twoScreenSummary() {
        return QStringLiteral("Built-in 1920.0x1080.0 + HDMI-1 1920.0x1080.0");
    }
};

TEST_F(StoreAutomationTest, ConnectRestoresTheArmedWorkspaceThenRecordsTheFire) {
    const WorkspaceState desk = withRule("Desk", Kind::displayConnected, true, RestoreBehavior::layoutOnly);
    // Desk is second in the list, so a restore that simply took the first workspace would name
    // Other and fail the test.
    writeStates({sampleWorkspace("Other"), desk});
    const auto store = makeStore();

    // The order of what happens: the event is recorded before the restore starts, and the
    // fire is recorded only once the restore has returned.
    QStringList order;
    QObject::connect(store.get(), &WorkspaceStore::lastDisplayChangeChanged, [&] {
        // A restore begins by asking the window server for permission, so an empty list of such
        // calls means that no restore has started yet.
        order << (windowServer.callTexts("isTrusted prompt").isEmpty() ? "event before restore"
                                                                       : "late event");
    });
    QObject::connect(store.get(), &WorkspaceStore::statusMessageChanged, [&] {
        // The engine gets its fire date when the restore has returned, so a date seen here proves
        // that the status came after that step.
        order << (store->automationEngine().lastFireDate ? "status after fire recorded"
                                                         : "status before fire");
    });

    connectSecondScreen();

    // Comparing the whole list also proves that each of the two signals came exactly once.
    EXPECT_EQ(order, (QStringList{"event before restore", "status after fire recorded"}));
    EXPECT_EQ(store->statusMessage(), "Display connected: restored Desk (Layout).");
    ASSERT_TRUE(store->lastDisplayChange());
    EXPECT_EQ(store->lastDisplayChange()->kind, DisplayChangeKind::connected);
    EXPECT_EQ(store->lastMonitorEvent(), store->lastDisplayChange()->timestamp);
    // The clock has stood still since settle(), so the fire date can be compared for equality.
    EXPECT_EQ(store->automationEngine().lastFireDate, time.now());
    EXPECT_EQ(store->automationEngine().lastFiredWorkspaceID, desk.id);
    EXPECT_EQ(analytics.signalsSent,
              (std::vector<Signal>{{"Pellory.workspace.restored", {{"behavior", "Layout Only"}}}}));
    // Layout only: nothing hidden or launched, windows placed after the settling delay.
    EXPECT_TRUE(windowServer.callTexts("hideOtherApplications").isEmpty());
    // The status already says restored although no window has moved: placing them is one delayed
    // job, which runUntilIdle() then runs.
    EXPECT_EQ(store->restoreService().pendingDelayedWork(), 1);
    time.runUntilIdle();
    EXPECT_FALSE(windowServer.callTexts("setWindowFrame").isEmpty());
}

// One display change that must not start a restore. The status serves twice: as the expected text
// and as the source of the expected layout summary.
struct QuietCase {
    const char* name;
    bool automationEnabled;
    std::vector<ScreenInfo> before;
    std::vector<ScreenInfo> after;
    QString status;
};

std::ostream& operator<<(std::ostream& os, const QuietCase& c) {
    return os << c.name;
}

// The fixture already derives from the googletest base class, so only the parameter interface is
// mixed in; TestWithParam would bring in that base a second time.
class StoreQuietChangeTest : public StoreAutomationTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(StoreQuietChangeTest, ChangeThatFiresNothingShowsTheLayout) {
    const QuietCase& c = GetParam();
    // Desk is armed for connects only, and saved on other displays than any of the cases.
    writeStates({withRule("Desk", Kind::displayConnected, true, RestoreBehavior::full)});
    // Set before makeStore(), because the change is judged against the layout the store saw when
    // it was made.
    screens.screenList = c.before;
    const auto store = makeStore();
    store->setAutomationEnabled(c.automationEnabled);

    screens.screenList = c.after;
    screens.notify();
    settle();

    EXPECT_EQ(store->statusMessage(), c.status);
    // No permission request means that no restore was even attempted, which is more than a failed
    // one would show.
    EXPECT_TRUE(windowServer.callTexts("isTrusted prompt").isEmpty());
    EXPECT_TRUE(analytics.signalsSent.empty());
    EXPECT_FALSE(store->automationEngine().lastFireDate);
    ASSERT_TRUE(store->lastDisplayChange());
    EXPECT_EQ(store->lastDisplayChange()->current.summary, c.status.section(dot, 1));
}

// These screens and the separator must stay above the case table, since objects at namespace scope
// are initialised in their order within the file and the table copies them.
const ScreenInfo builtIn = screenAt(1, "Built-in", 0);
const ScreenInfo hdmiRight = screenAt(2, "HDMI-1", 1920);
// Swapped positions under the same screen numbers: with the set of screens unchanged, the change
// counts as a rearrangement and not as a connect.
const ScreenInfo hdmiLeft = screenAt(2, "HDMI-1", 0);
const ScreenInfo builtInRight = screenAt(1, "Built-in", 1920);

const QuietCase quietCases[] = {
    {"ConnectWithAutomationOff",
     false,
     {builtIn},
     {builtIn, hdmiRight},
     "Display connected" + dot + "Built-in 1920.0x1080.0 + HDMI-1 1920.0x1080.0"},
    {"DisconnectWithoutRule",
     true,
     {builtIn, hdmiRight},
     {builtIn},
     "Display disconnected" + dot + "Built-in 1920.0x1080.0"},
    {"RearrangedWithoutMatch",
     true,
     {builtIn, hdmiRight},
     {hdmiLeft, builtInRight},
     "Displays rearranged" + dot + "HDMI-1 1920.0x1080.0 + Built-in 1920.0x1080.0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreQuietChangeTest, ::testing::ValuesIn(quietCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StoreStatusTextTest, DisplayChangeTexts) {
    DisplayChangeEvent event;
    event.current.summary = "A 1.0x1.0";
    // The unchanged text leaves the summary out, so the summary set above must not appear in it.
    const std::pair<DisplayChangeKind, QString> cases[] = {
        {DisplayChangeKind::connected, "Display connected \u00B7 A 1.0x1.0"},
        {DisplayChangeKind::disconnected, "Display disconnected \u00B7 A 1.0x1.0"},
        {DisplayChangeKind::rearranged, "Displays rearranged \u00B7 A 1.0x1.0"},
        {DisplayChangeKind::unchanged, "Display layout unchanged."},
    };
    for (const auto& [kind, text] : cases) {
        event.kind = kind;
        EXPECT_EQ(StoreStatusText::displayChange(event), text);
    }
}

TEST_F(StoreAutomationTest, FailedAutomaticRestoreStartsNoCooldown) {
    const WorkspaceState desk = withRule("Desk", Kind::displayConnected, true, RestoreBehavior::layoutOnly);
    writeStates({desk});
    const auto store = makeStore();
    // Access is withdrawn after the store is made, so the rule still matches and the failure comes
    // from the restore itself.
    windowServer.trusted = false;

    connectSecondScreen();

    EXPECT_EQ(store->statusMessage(), "Display connected, but restore failed.");
    EXPECT_EQ(store->restoreError(),
              WorkspaceRestoreError(WorkspaceRestoreError::Kind::accessibilityRequired).description());
    // The cooldown counts from the last fire date; leaving it empty after a failure is what lets
    // the next connect try again.
    EXPECT_FALSE(store->automationEngine().lastFireDate);
    EXPECT_TRUE(analytics.signalsSent.empty());

    // Well within the cooldown the next connect is still evaluated, and now succeeds.
    windowServer.trusted = true;
    // The screen has to go away first, or the second connect would be no change at all.
    disconnectSecondScreen();
    connectSecondScreen();
    // Three display changes at 850 ms each make 2.55 s.
    EXPECT_LT(time.elapsed(), 4s);
    EXPECT_EQ(store->statusMessage(), "Display connected: restored Desk (Layout).");
    // An automatic restore does not clear an earlier error.
    EXPECT_TRUE(store->restoreError());
}

TEST_F(StoreAutomationTest, SuccessfulFireHoldsTheNextOneForTheCooldown) {
    writeStates({withRule("Desk", Kind::displayConnected, true, RestoreBehavior::layoutOnly)});
    const auto store = makeStore();
    connectSecondScreen();
    disconnectSecondScreen();
    connectSecondScreen(); // 1.7 s after the fire
    // During the cooldown the connect is still reported, with the plain layout text, but nothing
    // is restored and no second analytics signal is sent.
    EXPECT_EQ(store->statusMessage(), "Display connected" + dot + twoScreenSummary());
    EXPECT_EQ(analytics.signalsSent.size(), 1u);

    // The last connect is evaluated 7.4 s after the first fire: 1.7 s so far, these 4 s, and two
    // more display changes of 0.85 s each.
    time.advance(4s);
    disconnectSecondScreen();
    connectSecondScreen();
    EXPECT_EQ(store->statusMessage(), "Display connected: restored Desk (Layout).");
    EXPECT_EQ(analytics.signalsSent.size(), 2u);
}

struct WakeCase {
    const char* name;
    bool armed;
    bool automationEnabled;
    QString status;
};

std::ostream& operator<<(std::ostream& os, const WakeCase& c) {
    return os << c.name;
}

// Covers the wake trigger in its three states: armed, not armed, and armed with automation
// switched off as a whole.
class StoreWakeTest : public StoreAutomationTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(StoreWakeTest, WakeRestoresOnlyAnArmedWorkspace) {
    const WakeCase& c = GetParam();
    writeStates({withRule("Desk", Kind::wakeFromSleep, c.armed, RestoreBehavior::full)});
    const auto store = makeStore();
    store->setAutomationEnabled(c.automationEnabled);
    const StoreSignals signalCounts(*store);

    sleepWake.wake();
    // The wake is acted on exactly 1.5 s later: one millisecond before that the status must still
    // be the initial one.
    time.advance(1499ms);
    EXPECT_EQ(store->statusMessage(), WorkspaceStore::readyStatusMessage());
    time.advance(1ms);

    EXPECT_EQ(store->statusMessage(), c.status);
    // A wake is not a display change and must leave that record empty, even when it restores
    // something.
    EXPECT_FALSE(store->lastDisplayChange());
    // A status still at its initial text means that nothing was restored, so the expected number
    // of signals follows from it.
    EXPECT_EQ(analytics.signalsSent.size(), c.status == WorkspaceStore::readyStatusMessage() ? 0u : 1u);
}

const WakeCase wakeCases[] = {
    {"Armed", true, true, "Mac woke from sleep: restored Desk (Full)."},
    {"NotArmed", false, true, WorkspaceStore::readyStatusMessage()},
    {"AutomationOff", true, false, WorkspaceStore::readyStatusMessage()},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreWakeTest, ::testing::ValuesIn(wakeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Hotkeys -------------------------------------------------------------------------

TEST_F(StoreAutomationTest, HotkeyRestoresTheWorkspaceAtItsPosition) {
    std::vector<WorkspaceState> saved = {sampleWorkspace("A"), sampleWorkspace("B"), sampleWorkspace("C")};
    // C gets number 1 but stays third. Pressing 3 must restore it, which shows that the position
    // in the list decides.
    saved[2].shortcutNumber = 1; // shortcut numbers select nothing
    writeStates(saved);
    const auto store = makeStore();
    // All six digits are grabbed although only three workspaces exist, which is why pressing 4
    // below reaches the store at all.
    ASSERT_EQ(hotkeys.grabs.size(), 6u);

    hotkeys.press(3);
    // A press is delivered through the event queue, so nothing happens until the queue runs.
    time.runUntilIdle();
    EXPECT_EQ(store->statusMessage(), "Restored C.");
    EXPECT_EQ(analytics.signalsSent,
              (std::vector<Signal>{{"Pellory.workspace.restored", {{"behavior", "Full Restore"}}}}));
    EXPECT_EQ(windowServer.callTexts("hideOtherApplications").size(), 1); // full
    EXPECT_FALSE(store->automationEngine().lastFireDate);                 // hotkeys start no cooldown

    // Created only now, so that it counts the signals of the second press and not those of the
    // first restore.
    const StoreSignals signalCounts(*store);
    // There is no fourth workspace: the press must pass without a status, an error or a restore.
    hotkeys.press(4);
    time.runUntilIdle();
    EXPECT_EQ(signalCounts.counts(), Counts{});
    EXPECT_EQ(analytics.signalsSent.size(), 1u);
}

TEST_F(StoreAutomationTest, HotkeysIgnoreTheAutomationSwitch) {
    writeStates({sampleWorkspace("A")});
    const auto store = makeStore();
    // The switch covers display changes and wake-ups, while a hotkey is the user's own request and
    // still works.
    store->setAutomationEnabled(false);
    hotkeys.press(1);
    time.runUntilIdle();
    EXPECT_EQ(store->statusMessage(), "Restored A.");
}

TEST_F(StoreAutomationTest, ReleasingTheStoreReleasesTheHotkeys) {
    writeStates({sampleWorkspace("A")});
    auto store = makeStore();
    EXPECT_TRUE(hotkeys.hasHandler());
    hotkeys.press(1); // delivered later, after the store is gone
    store.reset();
    // Destroying the store has to give back the grabs and remove its handler from each of the
    // three event sources, or a later event would call into a destroyed object.
    EXPECT_TRUE(hotkeys.grabs.empty());
    EXPECT_FALSE(hotkeys.hasHandler());
    EXPECT_FALSE(screens.hasChangeHandler());
    EXPECT_FALSE(sleepWake.hasWakeHandler());
    // Runs the press that was queued while the store still existed; it must no longer restore
    // anything.
    time.runUntilIdle();
    EXPECT_TRUE(analytics.signalsSent.empty());
}

TEST_F(StoreAutomationTest, HotkeyFailuresAreWrittenToTheDiagnostics) {
    // Set before makeStore(), because the digits are grabbed while the store is being made.
    hotkeys.failingDigits = {4};
    const auto store = makeStore();
    EXPECT_EQ(diagnostics.str(), "Failed to register global hotkey for 4\n");
    // One refused digit does not stop the others: five of the six grabs remain.
    EXPECT_EQ(hotkeys.grabs.size(), 5u);
}

// --- Rules ---------------------------------------------------------------------------

TEST_F(StoreAutomationTest, RuleLookupFallsBackToAnUnsavedDefault) {
    WorkspaceState state = sampleWorkspace("Desk");
    // Keeps only the wake rule, the fourth in the sample. The braces copy it before the assignment
    // replaces the vector it comes from.
    state.automationRules = {state.automationRules[3]};
    writeStates({state});
    const auto store = makeStore();
    // The store completes missing rules in its own list when it starts, so only this separate copy
    // still lacks them.
    WorkspaceState partial = state; // as an editor might still hold it
    EXPECT_EQ(store->automationRule(partial, Kind::wakeFromSleep), state.automationRules[0]);
    const AutomationRule fallback = store->automationRule(partial, Kind::matchingDisplayLayout);
    EXPECT_EQ(fallback.kind, Kind::matchingDisplayLayout);
    EXPECT_FALSE(fallback.isEnabled);
    EXPECT_EQ(fallback.behavior, RestoreBehavior::layoutOnly);
    EXPECT_FALSE(fallback.id.isNull());
    // The default is made up for the answer, with an id of its own, and is not added to the
    // workspace that was passed in.
    EXPECT_EQ(partial.automationRules.size(), 1u);
}

// The exclusive flag says whether arming the kind on one workspace has to disarm it on the other.
struct ArmCase {
    const char* name;
    Kind kind;
    bool exclusive;
};

std::ostream& operator<<(std::ostream& os, const ArmCase& c) {
    return os << c.name;
}

class StoreArmTest : public StoreAutomationTest, public ::testing::WithParamInterface<ArmCase> {};

TEST_P(StoreArmTest, ArmingOnOneWorkspace) {
    const ArmCase& c = GetParam();
    const std::vector<WorkspaceState> saved = {withRule("A", c.kind, true, RestoreBehavior::full),
                                               withRule("B", c.kind, false, RestoreBehavior::full)};
    writeStates(saved);
    const auto store = makeStore();
    // Moves the clock on, so that an updatedAt set by the edit differs from the one in the file.
    time.advance(1h);

    store->setAutomationRule(saved[1].id, c.kind, true);

    // Read after the edit, so that these refer to the list as it stands once the rule has been
    // changed.
    const WorkspaceState& a = store->states()[0];
    const WorkspaceState& b = store->states()[1];
    EXPECT_EQ(store->automationRule(b, c.kind).isEnabled, true);
    EXPECT_EQ(store->automationRule(a, c.kind).isEnabled, !c.exclusive);
    // A keeps its date even where its rule was just disarmed; only the workspace the user edited
    // counts as updated.
    EXPECT_EQ(a.updatedAt, saved[0].updatedAt);
    EXPECT_EQ(b.updatedAt, time.now());
    EXPECT_EQ(store->statusMessage(), title(c.kind) + " armed for B.");
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(store->states()));
}

const ArmCase armCases[] = {
    {"DisplayConnectedIsExclusive", Kind::displayConnected, true},
    {"DisplayDisconnectedIsExclusive", Kind::displayDisconnected, true},
    {"MatchingLayoutIsExclusive", Kind::matchingDisplayLayout, true},
    {"WakeIsShared", Kind::wakeFromSleep, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreArmTest, ::testing::ValuesIn(armCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(StoreAutomationTest, ExclusivityTouchesOnlyTheFirstArmedRuleOfOthers) {
    WorkspaceState a = withRule("A", Kind::displayConnected, true, RestoreBehavior::full);
    AutomationRule duplicate = AutomationRule::makeDefault(Kind::displayConnected);
    duplicate.isEnabled = true;
    // Lands at index 4, behind the four sample rules, giving A two armed rules of the same kind.
    a.automationRules.push_back(duplicate);
    const WorkspaceState b = withRule("B", Kind::displayConnected, false, RestoreBehavior::full);
    writeStates({a, b});
    const auto store = makeStore();
    store->setAutomationRule(b.id, Kind::displayConnected, true);
    // Only the first of the two is switched off; the duplicate at index 4 stays armed.
    EXPECT_FALSE(store->states()[0].automationRules[0].isEnabled);
    EXPECT_TRUE(store->states()[0].automationRules[4].isEnabled);
}

TEST_F(StoreAutomationTest, DisarmingNamesTheRule) {
    const WorkspaceState desk = withRule("Desk", Kind::wakeFromSleep, true, RestoreBehavior::full);
    writeStates({desk});
    const auto store = makeStore();
    store->setAutomationRule(desk.id, Kind::wakeFromSleep, false);
    EXPECT_EQ(store->statusMessage(), "Wake from Sleep disarmed for Desk.");
    EXPECT_FALSE(store->automationRule(store->states()[0], Kind::wakeFromSleep).isEnabled);
}

TEST_F(StoreAutomationTest, ArmingAMissingKindAppendsTheRule) {
    const auto store = makeStore();
    store->captureState("Desk", "rectangle.3.group", "#5B8CFF", "");
    WorkspaceState edited = store->states()[0];
    // Loading a file would complete the rules, so the gap is made through replaceState(), which
    // stores the workspace as given.
    edited.automationRules.resize(1); // only displayConnected left
    store->replaceState(edited);

    store->setAutomationRule(edited.id, Kind::wakeFromSleep, true);

    const std::vector<AutomationRule>& rules = store->states()[0].automationRules;
    // Only the requested kind is added, at the end and with its default behaviour; the other two
    // missing kinds stay missing.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1].kind, Kind::wakeFromSleep);
    EXPECT_TRUE(rules[1].isEnabled);
    EXPECT_EQ(rules[1].behavior, RestoreBehavior::full);
}

TEST_F(StoreAutomationTest, EditingAWorkspaceWithoutRulesGivesItTheDefaults) {
    const auto store = makeStore();
    store->captureState("Desk", "rectangle.3.group", "#5B8CFF", "");
    WorkspaceState edited = store->states()[0];
    edited.automationRules.clear();
    store->replaceState(edited);

    // With no rules at all the workspace first gets all four defaults, and only then is the
    // behaviour set. Compare the test above, where a partly filled list gains one rule.
    store->setAutomationBehavior(edited.id, Kind::displayDisconnected, RestoreBehavior::launchOnly);

    const std::vector<AutomationRule>& rules = store->states()[0].automationRules;
    ASSERT_EQ(rules.size(), 4u);
    // Index 1 is displayDisconnected in the order of the defaults.
    EXPECT_EQ(rules[1].behavior, RestoreBehavior::launchOnly);
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(store->states()));
}

TEST_F(StoreAutomationTest, ChangingTheBehaviourSavesWithoutAStatus) {
    const WorkspaceState desk = sampleWorkspace("Desk");
    writeStates({desk});
    const auto store = makeStore();
    time.advance(1h);
    store->setAutomationBehavior(desk.id, Kind::matchingDisplayLayout, RestoreBehavior::full);
    EXPECT_EQ(store->automationRule(store->states()[0], Kind::matchingDisplayLayout).behavior,
              RestoreBehavior::full);
    EXPECT_EQ(store->states()[0].updatedAt, time.now());
    // Unlike arming, a change of behaviour leaves the status text alone, although it is saved and
    // dated in the same way.
    EXPECT_EQ(store->statusMessage(), WorkspaceStore::readyStatusMessage());
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(store->states()));
}

TEST_F(StoreAutomationTest, RuleEditsWithoutATargetDoNothing) {
    WorkspaceState onlyWake = sampleWorkspace("Desk");
    writeStates({onlyWake});
    const auto store = makeStore();
    // With the file gone, any save made later in the test would bring it back and be noticed.
    QFile::remove(pathOf("states.json"));
    onlyWake.automationRules = {onlyWake.automationRules[3]};
    store->replaceState(onlyWake);
    const StoreSignals signalCounts(*store);

    store->setAutomationRule(QUuid::createUuid(), Kind::wakeFromSleep, true);
    store->setAutomationBehavior(QUuid::createUuid(), Kind::wakeFromSleep, RestoreBehavior::full);
    // The workspace exists but has no rule of this kind. Setting a behaviour does not add one,
    // whereas arming does.
    store->setAutomationBehavior(onlyWake.id, Kind::displayConnected, RestoreBehavior::full);

    EXPECT_EQ(signalCounts.counts(), Counts{});
    EXPECT_FALSE(QFile::exists(pathOf("states.json")));
}

// --- Normalisation at start-up ---------------------------------------------------------

TEST_F(StoreAutomationTest, StartUpCompletesMissingRulesAndSavesOnce) {
    WorkspaceState bare = sampleWorkspace("Bare");
    bare.automationRules.clear();
    WorkspaceState wakeOnly = sampleWorkspace("WakeOnly");
    wakeOnly.automationRules = {wakeOnly.automationRules[3]};
    WorkspaceState duplicated = sampleWorkspace("Duplicated");
    duplicated.automationRules.push_back(duplicated.automationRules[0]);
    writeStates({bare, wakeOnly, duplicated});

    const auto store = makeStore();

    const std::vector<WorkspaceState>& states = store->states();
    ASSERT_EQ(states[0].automationRules.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(states[0].automationRules[i].kind, allAutomationTriggerKinds[i]);
    ASSERT_EQ(states[1].automationRules.size(), 4u);
    // The existing rule keeps its place at the front, and the missing kinds follow in their usual
    // order, so a completed list need not be sorted like a new one.
    EXPECT_EQ(states[1].automationRules[0], wakeOnly.automationRules[0]);
    EXPECT_EQ(states[1].automationRules[1].kind, Kind::displayConnected);
    EXPECT_EQ(states[1].automationRules[2].kind, Kind::displayDisconnected);
    EXPECT_EQ(states[1].automationRules[3].kind, Kind::matchingDisplayLayout);
    EXPECT_EQ(states[2].automationRules, duplicated.automationRules); // duplicates stay
    // The completed rules must reach the file too, not just the list in memory.
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(states));
}

TEST_F(StoreAutomationTest, StartUpWritesNothingWhenEveryRuleIsThere) {
    // The compact form holds the same data in other bytes than the store writes, so even a save
    // without changes would show up in the comparison below.
    const QByteArray compact = QJsonDocument::fromJson(WorkspaceJson::encodeStates({sampleWorkspace("Desk")}))
                                   .toJson(QJsonDocument::Compact);
    writeFile("states.json", compact);
    const auto store = makeStore();
    EXPECT_EQ(store->states().size(), 1u);
    EXPECT_EQ(readFile("states.json"), compact); // not rewritten in the canonical form
}

} // namespace
} // namespace pellory::test
