/*
 * Turns a virtual output off and on with kscreen-doctor and checks that the change travels from
 * KWinScreenSource through MonitorObserver and leaves AutomationEngine as a request for the right
 * workspace. The observer's callback only collects events; the test hands the collected event to
 * the engine itself. The outputs must be restored and quiet before the observer is built, and the
 * steps must keep their order, since enabling output 2 is a change only after the first step has
 * disabled it.
 */
#include "KWinSession.h"
#include "automation/AutomationEngine.h"
#include "observers/MonitorObserver.h"
#include "platform/kwin/KWinScreenSource.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/SystemClock.h"

#include <gtest/gtest.h>
#include <memory>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

// Each call draws a fresh id, so the workspaceID in a request tells the two workspaces apart.
WorkspaceState workspaceWithRule(const char* name, AutomationTriggerKind kind) {
    WorkspaceState workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = QString::fromUtf8(name);
    AutomationRule rule = AutomationRule::makeDefault(kind);
    rule.isEnabled = true;
    workspace.automationRules.push_back(rule);
    return workspace;
}

// The core's display observer and automation engine, wired on KWin's outputs as the application
// wires them: turning an output off and on again fires the matching rules.
TEST(KWinDisplayAutomation, DisableAndEnableFireTheirRules) {
    ASSERT_TRUE(restoreOutputs());
    KWinScreenSource screens;
    ASSERT_TRUE(spinUntil([&] { return screens.screens().size() == 2; }));
    // A late notification from the restore passes here; once the observer listens, it could be
    // counted as an event of the first step.
    spinFor(200ms);

    QtScheduler scheduler;
    SystemClock clock;
    MonitorObserver observer(screens, scheduler, clock);
    std::vector<DisplayChangeEvent> events;
    observer.onDisplaysChanged = [&](const DisplayChangeEvent& event) { events.push_back(event); };
    AutomationEngine engine(clock);
    const std::vector<WorkspaceState> workspaces{
        workspaceWithRule("Undocked", AutomationTriggerKind::displayDisconnected),
        workspaceWithRule("Docked", AutomationTriggerKind::displayConnected)};

    struct Step {
        const char* change;
        DisplayChangeKind kind;
        std::size_t displays;
        // Refers into the const vector above, which outlives the steps and is never resized, so
        // the reference stays valid.
        const WorkspaceState& fires;
    };
    const Step steps[] = {{"output.2.disable", DisplayChangeKind::disconnected, 1, workspaces[0]},
                          {"output.2.enable", DisplayChangeKind::connected, 2, workspaces[1]}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        events.clear();
        ASSERT_EQ(kscreenDoctor({QString::fromUtf8(step.change)}), 0);
        ASSERT_TRUE(spinUntil([&] { return !events.empty(); })) << "no settled change";
        spinFor(300ms); // room for a second, wrong event
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events.front().kind, step.kind);
        EXPECT_EQ(events.front().current.displays.size(), step.displays);
        const auto request = engine.evaluateDisplayChange(events.front(), workspaces);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->workspaceID, step.fires.id);
        EXPECT_EQ(request->rule.kind, step.fires.automationRules.front().kind);
    }
}

} // namespace
} // namespace pellory::test
