/*
 * Checks which workspace and rule AutomationEngine picks, if any, after a display change or a
 * wake. build() turns table rows into workspaces, the last firing is set on the engine, and a
 * virtual clock moves forward so that elapsed time is exact. The rows expect a fixed order: the
 * cooldown gate, then for a connect or disconnect an enabled rule of that kind, then the
 * best-scoring saved layout, which a guard holds back if the same workspace fired shortly before.
 * The tests set lastFireDate and lastFiredWorkspaceID themselves before evaluating.
 */
#include "automation/AutomationEngine.h"

#include "tests/fakes/VirtualTime.h"
#include "tests/unit/displays/DisplayTestData.h"

#include <cmath>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using test::PrintTo;
using Kind = AutomationTriggerKind;

// The four display changes plus wake, which is not a DisplayChangeKind and goes to a different
// engine method.
enum class Trigger { connected, disconnected, rearranged, unchanged, wake };

// The two properties of a rule that the cases vary. build() takes the others from
// AutomationRule::makeDefault().
struct RuleSetup {
    Kind kind;
    bool enabled;
};

// A workspace has no id here, because its place in the case's list becomes its id. An empty saved
// list means a layout without displays, which no current layout matches.
struct WorkspaceSetup {
    std::vector<RuleSetup> rules;
    std::vector<DisplayDescriptor> saved;
};

// One decision of the engine. The defaults describe an engine that has not fired and a case that
// expects no request, so a row names just what differs. Designated initializers must follow the
// order of these fields.
struct EngineCase {
    const char* name;
    std::vector<WorkspaceSetup> workspaces;
    Trigger trigger;
    std::vector<DisplayDescriptor> current;
    std::optional<double> secondsSinceFire = std::nullopt; ///< lastFireDate this long before now
    // May point past the end of the workspaces. The id then belongs to none of them, which keeps
    // the repeat guard out of a case about the cooldown.
    std::optional<int> lastFiredIndex = std::nullopt;      ///< lastFiredWorkspaceID of this workspace
    int expectedWorkspace = -1;                            ///< -1: no request
    // Index into that workspace's rules with disabled ones counted: for {connectOff, layoutOn} the
    // layout rule is 1.
    int expectedRule = 0;
    const char* reason = "";
};

const DisplayDescriptor laptop = makeDisplay(1, "Built-in Display", 1920, 1080);
const DisplayDescriptor studio = makeDisplay(2, "Studio", 2560, 1440, 1920, 0);
// Same size and position as studio under another id and name, so a layout saved with it still
// matches the current pair, but scores lower than one saved with studio itself.
const DisplayDescriptor projector = makeDisplay(9, "Projector", 2560, 1440, 1920, 0);
// An upright display to the left of the laptop: 1080 wide from x -1080, it ends at 0. It serves as
// the extra third display.
const DisplayDescriptor side = makeDisplay(3, "Side", 1080, 1920, -1080, 0);
// These lists copy the displays above, so they have to stay below them; objects in one source file
// are initialized from top to bottom.
const std::vector<DisplayDescriptor> one = {laptop};
const std::vector<DisplayDescriptor> two = {laptop, studio};

// The Off variants put a disabled rule into a workspace, which tests that the engine reads
// isEnabled and not just the kind.
constexpr RuleSetup connectOn{Kind::displayConnected, true};
constexpr RuleSetup connectOff{Kind::displayConnected, false};
constexpr RuleSetup disconnectOn{Kind::displayDisconnected, true};
constexpr RuleSetup layoutOn{Kind::matchingDisplayLayout, true};
constexpr RuleSetup layoutOff{Kind::matchingDisplayLayout, false};
constexpr RuleSetup wakeOn{Kind::wakeFromSleep, true};
constexpr RuleSetup wakeOff{Kind::wakeFromSleep, false};

// Pads the index to the twelve digits of the last group, so 1 gives
// {00000000-0000-4000-8000-000000000001}. The text must remain a well-formed UUID: QUuid turns
// anything else into the null id, and all workspaces would then share it.
QUuid workspaceId(int index) {
    return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(index, 12, 10, QLatin1Char('0')));
}

// Numbers the workspaces by their place in the list, which is what lets lastFiredIndex and
// expectedWorkspace refer to them. Rules keep their order too, since the engine is expected to
// take the first one that fits.
std::vector<WorkspaceState> build(const std::vector<WorkspaceSetup>& setups) {
    std::vector<WorkspaceState> workspaces;
    for (std::size_t i = 0; i < setups.size(); ++i) {
        WorkspaceState workspace;
        workspace.id = workspaceId(static_cast<int>(i));
        workspace.name = QStringLiteral("Workspace %1").arg(i);
        workspace.displaySignature = makeSignature(setups[i].saved);
        for (const RuleSetup& setup : setups[i].rules) {
            AutomationRule rule = AutomationRule::makeDefault(setup.kind);
            rule.isEnabled = setup.enabled;
            workspace.automationRules.push_back(rule);
        }
        workspaces.push_back(workspace);
    }
    return workspaces;
}

class AutomationEngineCases : public ::testing::TestWithParam<EngineCase> {};

TEST_P(AutomationEngineCases, Decides) {
    const EngineCase& c = GetParam();
    VirtualTime time;
    AutomationEngine engine(time);
    // Built once and used for both the engine and the expected result, so the comparison of whole
    // rules holds whatever makeDefault() puts into them.
    const std::vector<WorkspaceState> workspaces = build(c.workspaces);
    if (c.secondsSinceFire) {
        // The firing is stamped before the clock moves, so the time since it equals the row's
        // value.
        engine.lastFireDate = time.now();
        // Rounded, not cut off, because a product such as 3.999 * 1000 may land just below the
        // whole number and would lose a millisecond right at the boundary being tested.
        time.advance(std::chrono::milliseconds(std::llround(*c.secondsSinceFire * 1000)));
    }
    // Independent of the fire date, so a row can give a last workspace without a time, as
    // RepeatGuardNeedsAFireDate does.
    if (c.lastFiredIndex)
        engine.lastFiredWorkspaceID = workspaceId(*c.lastFiredIndex);

    std::optional<AutomationFireRequest> request;
    if (c.trigger == Trigger::wake) {
        // A wake is judged from the workspaces alone. The current displays in such a row are not
        // passed on.
        request = engine.evaluateWake(workspaces);
    } else {
        const DisplayChangeKind kind = c.trigger == Trigger::connected      ? DisplayChangeKind::connected
                                       : c.trigger == Trigger::disconnected ? DisplayChangeKind::disconnected
                                       : c.trigger == Trigger::rearranged   ? DisplayChangeKind::rearranged
                                                                            : DisplayChangeKind::unchanged;
        // The earlier layout is empty in each of these events, even for a disconnect, so the rows
        // differ in the kind of change and the new layout. The time is read after the clock has
        // moved.
        const DisplayChangeEvent event{kind, makeSignature({}), makeSignature(c.current), time.now()};
        request = engine.evaluateDisplayChange(event, workspaces);
    }

    if (c.expectedWorkspace < 0) {
        // The message reads the request, which is fine because it is evaluated just when the check
        // fails, and then a request exists.
        EXPECT_FALSE(request) << "fired for " << request->workspaceID.toString().toStdString() << " with "
                              << request->reason.toStdString();
        // Leaves here because an index of -1 has no workspace to compare with below.
        return;
    }
    // at() throws on an index outside the list, so a wrong number in a row fails the test instead
    // of reading stray memory.
    const WorkspaceState& expected = workspaces.at(static_cast<std::size_t>(c.expectedWorkspace));
    const AutomationFireRequest wanted{expected.id,
                                       expected.automationRules.at(static_cast<std::size_t>(c.expectedRule)),
                                       QString::fromUtf8(c.reason)};
    // Must stop the test when nothing fired, since the checks below dereference the request.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->workspaceID, wanted.workspaceID);
    EXPECT_EQ(request->rule, wanted.rule);
    EXPECT_EQ(request->reason, wanted.reason);
}

// A connect or disconnect rule beats a layout match wherever it stands: in
// ConnectRuleLaterStillBeatsLayout workspace 1 wins over the exact layout of workspace 0. A
// rearrangement looks at layouts alone. One saved display against two current ones scores too low,
// while two against three is enough. Among candidates the higher score wins, so the exact pair in
// workspace 1 beats the one saved with the projector, and equal scores go to the first.
INSTANTIATE_TEST_SUITE_P(
    Rules, AutomationEngineCases,
    ::testing::Values(
        EngineCase{.name = "NoWorkspaces", .workspaces = {}, .trigger = Trigger::connected, .current = two},
        EngineCase{.name = "NothingEnabledOnConnect",
                   .workspaces = {{{connectOff, layoutOff, wakeOff}, two}},
                   .trigger = Trigger::connected,
                   .current = two},
        EngineCase{.name = "NothingEnabledOnRearrange",
                   .workspaces = {{{connectOff, layoutOff, wakeOff}, two}},
                   .trigger = Trigger::rearranged,
                   .current = two},
        EngineCase{.name = "NothingEnabledOnWake",
                   .workspaces = {{{connectOff, layoutOff, wakeOff}, two}},
                   .trigger = Trigger::wake,
                   .current = two},
        EngineCase{.name = "FirstConnectRuleInOrder",
                   .workspaces = {{{layoutOn, connectOn}, {}}, {{connectOn}, two}},
                   .trigger = Trigger::connected,
                   .current = two,
                   .expectedWorkspace = 0,
                   .expectedRule = 1,
                   .reason = "Display connected"},
        EngineCase{.name = "ConnectRuleBeatsLayoutMatch",
                   .workspaces = {{{connectOn}, {}}, {{layoutOn}, two}},
                   .trigger = Trigger::connected,
                   .current = two,
                   .expectedWorkspace = 0,
                   .reason = "Display connected"},
        EngineCase{.name = "ConnectRuleLaterStillBeatsLayout",
                   .workspaces = {{{layoutOn}, two}, {{connectOn}, {}}},
                   .trigger = Trigger::connected,
                   .current = two,
                   .expectedWorkspace = 1,
                   .reason = "Display connected"},
        EngineCase{.name = "RearrangedUsesLayoutOnly",
                   .workspaces = {{{connectOn}, {}}, {{layoutOn}, two}},
                   .trigger = Trigger::rearranged,
                   .current = two,
                   .expectedWorkspace = 1,
                   .reason = "Display layout rearranged"},
        EngineCase{.name = "ConnectFallsBackToLayout",
                   .workspaces = {{{connectOff, layoutOn}, two}},
                   .trigger = Trigger::connected,
                   .current = two,
                   .expectedWorkspace = 0,
                   .expectedRule = 1,
                   .reason = "Display layout matched after connect"},
        EngineCase{.name = "DisconnectRule",
                   .workspaces = {{{layoutOn}, one}, {{disconnectOn}, {}}},
                   .trigger = Trigger::disconnected,
                   .current = one,
                   .expectedWorkspace = 1,
                   .reason = "Display disconnected"},
        EngineCase{.name = "DisconnectFallsBackToLayout",
                   .workspaces = {{{connectOn, layoutOn}, one}},
                   .trigger = Trigger::disconnected,
                   .current = one,
                   .expectedWorkspace = 0,
                   .expectedRule = 1,
                   .reason = "Display layout matched after disconnect"},
        EngineCase{.name = "DisconnectRuleIgnoredOnConnect",
                   .workspaces = {{{disconnectOn}, {}}},
                   .trigger = Trigger::connected,
                   .current = two},
        EngineCase{.name = "ConnectRuleIgnoredOnRearrange",
                   .workspaces = {{{connectOn, disconnectOn, wakeOn}, two}},
                   .trigger = Trigger::rearranged,
                   .current = two},
        EngineCase{.name = "UnchangedNeverFires",
                   .workspaces = {{{connectOn, disconnectOn, layoutOn, wakeOn}, two}},
                   .trigger = Trigger::unchanged,
                   .current = two},
        EngineCase{.name = "EnabledLayoutRuleAfterDisabled",
                   .workspaces = {{{layoutOff, layoutOn}, two}},
                   .trigger = Trigger::rearranged,
                   .current = two,
                   .expectedWorkspace = 0,
                   .expectedRule = 1,
                   .reason = "Display layout rearranged"},
        EngineCase{.name = "ScoreThirtyIsNoCandidate",
                   .workspaces = {{{layoutOn}, one}},
                   .trigger = Trigger::connected,
                   .current = two},
        EngineCase{.name = "SecondSavedDisplayOfSameSizeMatches",
                   .workspaces = {{{layoutOn}, {laptop, projector}}},
                   .trigger = Trigger::connected,
                   .current = two,
                   .expectedWorkspace = 0,
                   .reason = "Display layout matched after connect"},
        EngineCase{.name = "ScoreFiftyAdmitsWithoutLayoutMatch",
                   .workspaces = {{{layoutOn}, two}},
                   .trigger = Trigger::connected,
                   .current = {laptop, studio, side},
                   .expectedWorkspace = 0,
                   .reason = "Display layout matched after connect"},
        EngineCase{.name = "EqualScoresFirstWins",
                   .workspaces = {{{layoutOn}, two}, {{layoutOn}, two}},
                   .trigger = Trigger::rearranged,
                   .current = two,
                   .expectedWorkspace = 0,
                   .reason = "Display layout rearranged"},
        EngineCase{.name = "HigherScoreLaterWins",
                   .workspaces = {{{layoutOn}, {laptop, projector}}, {{layoutOn}, two}},
                   .trigger = Trigger::rearranged,
                   .current = two,
                   .expectedWorkspace = 1,
                   .reason = "Display layout rearranged"},
        EngineCase{.name = "EmptySavedLayoutNeverMatches",
                   .workspaces = {{{layoutOn}, {}}},
                   .trigger = Trigger::rearranged,
                   .current = two},
        EngineCase{.name = "WorkspaceWithoutLayoutRuleIsNoCandidate",
                   .workspaces = {{{wakeOn, layoutOff}, two}, {{layoutOn}, {laptop, projector}}},
                   .trigger = Trigger::rearranged,
                   .current = two,
                   .expectedWorkspace = 1,
                   .reason = "Display layout rearranged"},
        EngineCase{.name = "WakeRule",
                   .workspaces = {{{connectOn, wakeOff}, two}, {{wakeOn}, {}}},
                   .trigger = Trigger::wake,
                   .current = two,
                   .expectedWorkspace = 1,
                   .reason = "Mac woke from sleep"},
        EngineCase{.name = "WakeWithoutRule",
                   .workspaces = {{{connectOn, layoutOn}, two}},
                   .trigger = Trigger::wake,
                   .current = two}),
    CaseName());

// With the default interval of 4 seconds, rules, layouts and wakes are all blocked at 3.999 or
// less and open at exactly 4. A layout match for the workspace that fired last waits twice as
// long: blocked at 5 and 7.999, open at 8. A connect rule for that same workspace fires at 5
// already. When the guard blocks the best layout, the second-best is not tried instead. Without a
// fire date neither limit applies.
INSTANTIATE_TEST_SUITE_P(Cooldown, AutomationEngineCases,
                         ::testing::Values(EngineCase{.name = "BlocksRuleThreeSecondsAfter",
                                                      .workspaces = {{{connectOn}, {}}},
                                                      .trigger = Trigger::connected,
                                                      .current = two,
                                                      .secondsSinceFire = 3,
                                                      .lastFiredIndex = 1},
                                           EngineCase{.name = "BlocksLayoutThreeSecondsAfter",
                                                      .workspaces = {{{layoutOn}, two}},
                                                      .trigger = Trigger::rearranged,
                                                      .current = two,
                                                      .secondsSinceFire = 3,
                                                      .lastFiredIndex = 1},
                                           EngineCase{.name = "BlocksWakeTwoSecondsAfter",
                                                      .workspaces = {{{wakeOn}, {}}},
                                                      .trigger = Trigger::wake,
                                                      .current = two,
                                                      .secondsSinceFire = 2},
                                           EngineCase{.name = "BlocksJustBeforeFourSeconds",
                                                      .workspaces = {{{wakeOn}, {}}},
                                                      .trigger = Trigger::wake,
                                                      .current = two,
                                                      .secondsSinceFire = 3.999},
                                           EngineCase{.name = "OpensAtExactlyFourSeconds",
                                                      .workspaces = {{{wakeOn}, {}}},
                                                      .trigger = Trigger::wake,
                                                      .current = two,
                                                      .secondsSinceFire = 4,
                                                      .expectedWorkspace = 0,
                                                      .reason = "Mac woke from sleep"},
                                           EngineCase{.name = "RuleIgnoresRepeatGuard",
                                                      .workspaces = {{{connectOn}, two}},
                                                      .trigger = Trigger::connected,
                                                      .current = two,
                                                      .secondsSinceFire = 5,
                                                      .lastFiredIndex = 0,
                                                      .expectedWorkspace = 0,
                                                      .reason = "Display connected"},
                                           EngineCase{.name = "LayoutForAnotherWorkspace",
                                                      .workspaces = {{{layoutOn}, two}, {{layoutOn}, one}},
                                                      .trigger = Trigger::rearranged,
                                                      .current = two,
                                                      .secondsSinceFire = 5,
                                                      .lastFiredIndex = 1,
                                                      .expectedWorkspace = 0,
                                                      .reason = "Display layout rearranged"},
                                           EngineCase{.name = "RepeatGuardBlocksSameWorkspace",
                                                      .workspaces = {{{layoutOn}, two}},
                                                      .trigger = Trigger::rearranged,
                                                      .current = two,
                                                      .secondsSinceFire = 5,
                                                      .lastFiredIndex = 0},
                                           EngineCase{.name = "RepeatGuardDoesNotFallThrough",
                                                      .workspaces = {{{layoutOn}, two},
                                                                     {{layoutOn}, {laptop, projector}}},
                                                      .trigger = Trigger::connected,
                                                      .current = two,
                                                      .secondsSinceFire = 7.999,
                                                      .lastFiredIndex = 0},
                                           EngineCase{.name = "RepeatGuardEndsAtTwiceCooldown",
                                                      .workspaces = {{{layoutOn}, two}},
                                                      .trigger = Trigger::rearranged,
                                                      .current = two,
                                                      .secondsSinceFire = 8,
                                                      .lastFiredIndex = 0,
                                                      .expectedWorkspace = 0,
                                                      .reason = "Display layout rearranged"},
                                           EngineCase{.name = "RepeatGuardNeedsAFireDate",
                                                      .workspaces = {{{layoutOn}, two}},
                                                      .trigger = Trigger::rearranged,
                                                      .current = two,
                                                      .lastFiredIndex = 0,
                                                      .expectedWorkspace = 0,
                                                      .reason = "Display layout rearranged"}),
                         CaseName());

TEST(AutomationEngine, StartsWithOpenGate) {
    VirtualTime time;
    const AutomationEngine engine(time);
    // The Cooldown rows depend on this default. Their 4 and 8 second limits are one and two times
    // this value.
    EXPECT_EQ(engine.cooldownInterval, 4.0);
    // With no fire date there is nothing to measure from, so the first event after start is not
    // held back.
    EXPECT_FALSE(engine.lastFireDate);
    EXPECT_FALSE(engine.lastFiredWorkspaceID);
}

TEST(AutomationEngine, CooldownIntervalIsHonoured) {
    VirtualTime time;
    // An interval of 10 moves both limits: the gate opens at 10 seconds and the repeat guard ends
    // at 20.
    AutomationEngine engine(time, 10.0);
    const std::vector<WorkspaceState> workspaces = build({{{layoutOn, wakeOn}, two}});
    // Made once at the start, so its own time stays at the moment of the last firing. The final
    // check still fires, which shows that elapsed time comes from the engine's clock and not from
    // the event.
    const DisplayChangeEvent rearranged{DisplayChangeKind::rearranged, makeSignature({}), makeSignature(two),
                                        time.now()};
    engine.lastFireDate = time.now();
    // Names the one workspace in the list, which is what brings the repeat guard into play for the
    // layout rule.
    engine.lastFiredWorkspaceID = workspaces[0].id;

    // One second short of the interval, so even the wake rule is blocked.
    time.advance(std::chrono::seconds(9));
    EXPECT_FALSE(engine.evaluateWake(workspaces));
    time.advance(std::chrono::seconds(1));
    EXPECT_TRUE(engine.evaluateWake(workspaces));
    // At 10 seconds the gate is open, as the wake just showed, but the same workspace's layout has
    // to wait until 20.
    EXPECT_FALSE(engine.evaluateDisplayChange(rearranged, workspaces));
    // Now 20 seconds after the stamped firing. Had the successful wake at 10 restarted the count,
    // just 10 would have passed and the guard would still block, so evaluateWake() leaves the
    // recorded firing alone.
    time.advance(std::chrono::seconds(10));
    EXPECT_TRUE(engine.evaluateDisplayChange(rearranged, workspaces));
}

} // namespace
} // namespace pellory::test
