/*
 * Changes the monitor layout of the running GNOME session through Mutter's DisplayConfig service
 * and checks what the screen source, the display observer and the automation engine make of it.
 * applyMonitors() sets one or two monitors; the observer then reports the change while Qt's event
 * loop runs, and the test passes that event to the engine by hand to get a request. Both tests
 * first ask for two monitors, so neither depends on the layout left by the other.
 */
#include "GnomeFixture.h"
#include "automation/AutomationEngine.h"
#include "observers/MonitorObserver.h"
#include "platform/gnome/GnomeScreenSource.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/SystemClock.h"

#include <QDBusMessage>
#include <QUuid>

namespace pellory::test {

namespace {

using namespace std::chrono_literals;

// The session's two virtual monitors, Meta-0 (primary) and Meta-1 to its right,
// or Meta-0 alone: applied as a temporary configuration, as a user's display
// settings would.
bool applyMonitors(bool withSecond) {
    const QDBusMessage state = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("GetCurrentState")));
    if (state.type() != QDBusMessage::ReplyMessage || state.arguments().isEmpty())
        return false;
    // Mutter accepts a configuration only with the serial of its current state, so the serial is
    // read afresh before each change.
    const uint serial = state.arguments().first().toUInt();
    // GVariant text: x, y, scale, transform, primary flag, then the monitors with their modes. The
    // second entry starts at x 1920, the width of the first, so the two touch without a gap.
    std::string logical = "[(0, 0, 1.0, uint32 0, true, [('Meta-0', '1920x1080@60.000', @a{sv} {})])";
    if (withSecond)
        logical += ", (1920, 0, 1.0, uint32 0, false, [('Meta-1', '1920x1080@60.000', @a{sv} {})])";
    logical += "]";
    // gdbus parses the text into the nested types of the method. The shell's double quotes keep
    // the single quotes inside `logical` intact.
    return run("gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path "
               "/org/gnome/Mutter/DisplayConfig --method org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig " +
               std::to_string(serial) + " 1 \"" + logical + "\" \"@a{sv} {}\" >/dev/null");
}

WorkspaceState workspaceWithRule(const char* name, AutomationTriggerKind kind) {
    WorkspaceState workspace;
    workspace.id = QUuid::createUuid();
    workspace.name = QString::fromUtf8(name);
    AutomationRule rule = AutomationRule::makeDefault(kind);
    rule.isEnabled = true;
    workspace.automationRules.push_back(rule);
    return workspace;
}

} // namespace

TEST(GnomeScreens, ReadsTheVirtualMonitorsPrimaryFirstWithTheirOwnIds) {
    ASSERT_TRUE(applyMonitors(true));
    GnomeScreenSource source;
    const auto screens = source.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(screens[1].frame, QRectF(1920, 0, 1920, 1080));
    EXPECT_EQ(screens[0].name, QStringLiteral("MetaVirtualMonitor"));
    EXPECT_EQ(screens[0].scaleFactor, 1.0);
    ASSERT_TRUE(screens[0].displayId && screens[1].displayId);
    EXPECT_NE(*screens[0].displayId, *screens[1].displayId);
    // The same monitors keep their ids on the next read.
    EXPECT_EQ(source.screens()[1].displayId, screens[1].displayId);
}

// The core's display observer and automation engine, wired on Mutter's monitors
// as the application wires them: switching a monitor off and on again fires the
// matching rules.
TEST(GnomeDisplayAutomation, OffAndOnFireTheirRules) {
    ASSERT_TRUE(applyMonitors(true));
    GnomeScreenSource screens;
    // Waiting here keeps the observer from starting with one screen and reporting the second as a
    // change.
    ASSERT_TRUE(spinUntil([&] { return screens.screens().size() == 2; }));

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
        bool withSecond;
        DisplayChangeKind kind;
        std::size_t displays;
        const WorkspaceState& fires;
    };
    // The order follows from the two monitors at the start: two to one is a disconnect, one to two
    // a connect. It also leaves both monitors on at the end.
    const Step steps[] = {{false, DisplayChangeKind::disconnected, 1, workspaces[0]},
                          {true, DisplayChangeKind::connected, 2, workspaces[1]}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.withSecond ? "on" : "off");
        events.clear();
        ASSERT_TRUE(applyMonitors(step.withSecond));
        ASSERT_TRUE(spinUntil([&] { return !events.empty(); })) << "no settled change";
        spinUntil([] { return false; }, 300ms); // room for a second, wrong event
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events.front().kind, step.kind);
        EXPECT_EQ(events.front().current.displays.size(), step.displays);
        // Both workspaces are offered, so the id check below shows that the engine picked the rule
        // by the kind of change.
        const auto request = engine.evaluateDisplayChange(events.front(), workspaces);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->workspaceID, step.fires.id);
        EXPECT_EQ(request->rule.kind, step.fires.automationRules.front().kind);
    }
}

} // namespace pellory::test
