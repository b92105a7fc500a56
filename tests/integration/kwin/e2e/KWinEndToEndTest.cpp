// The pellory binary on a real headless KWin, driven only through its command
// line, its hotkey and the display layout, and judged by what the user sees:
// where KWin shows the windows, in which order, which are minimised, and what
// size the Wayland client itself was given.
#include "Desktop.h"
#include "KWinSession.h"
#include "WaylandTestClient.h"
#include "displays/DisplayRemapper.h"
#include "model/WorkspaceJson.h"
#include "platform/AppIdentityResolver.h"
#include "platform/kwin/KWinWindowServer.h"

#include <QDir>
#include <QFile>
#include <QSize>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

const QString waylandAppId = QStringLiteral("org.pellory.e2e");

/** Names apps by what their windows declare; the probe only needs titles and frames. */
class DeclaredIdentities : public AppIdentityResolver {
public:
    AppIdentity resolve(const WindowOwnerHints& hints) override {
        const QString id = hints.declaredIds.isEmpty() ? hints.wmClass : hints.declaredIds.first();
        return {id, id, false};
    }
};

/** A window as the user sees it: its title and outer frame, listed front first. */
struct Seen {
    QString title;
    QRectF frame;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    const QRectF& f = seen.frame;
    return out << seen.title.toStdString() << " " << f.width() << "x" << f.height() << "+" << f.x() << "+"
               << f.y();
}

const QStringList workspaceTitles{"Wl 1", "Alpha 1", "Wl 2"};

/**
 * The arrangement captured as W, front first: the Wayland app's two windows on
 * both outputs in front of the X app's window. Apps are not interleaved: a
 * restore raises one app's windows together.
 */
const std::vector<Seen> arranged{{"Wl 1", QRectF(120, 90, 640, 420)},
                                 {"Wl 2", QRectF(2100, 160, 560, 380)},
                                 {"Alpha 1", QRectF(500, 300, 700, 500)}};
/** Somewhere else on the first output, stacked the other way round. */
const std::vector<Seen> disturbed{{"Alpha 1", QRectF(60, 620, 520, 360)},
                                  {"Wl 2", QRectF(700, 100, 480, 320)},
                                  {"Wl 1", QRectF(1000, 560, 420, 300)}};

/**
 * One arrangement of a Wayland-native app (two windows) and an Xwayland app,
 * captured once as W for all tests; each test disturbs it, brings it back one
 * way and checks it. The windows are read through KWin by the backend class
 * (the test's eyes on Wayland windows), the X window also through Xwayland and
 * the Wayland client by the size it was given.
 */
class KWinEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The Wayland app as a user's menu has it; the X app comes with its entry from run-on-kwin.sh.
        QFile entry(QDir(qEnvironmentVariable("XDG_DATA_HOME"))
                        .filePath("applications/" + waylandAppId + ".desktop"));
        if (entry.open(QIODevice::WriteOnly))
            entry.write(
                QStringLiteral(
                    "[Desktop Entry]\nType=Application\nName=Pellory E2E Wayland\n"
                    "Exec=env QT_QPA_PLATFORM=wayland %1 --app-id %2 --windows 2 --title \"Wl %%n\"\n")
                    .arg(QStringLiteral(PELLORY_WAYLAND_TEST_CLIENT), waylandAppId)
                    .toUtf8());
        shared = std::make_unique<Shared>();
    }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override {
        ASSERT_TRUE(probe.isConnected()) << "no Xwayland; run through run-on-kwin.sh";
        ASSERT_TRUE(server.isTrusted(false)) << "no KWin; run through run-on-kwin.sh";
        ASSERT_TRUE(shared->wayland->isReady() && shared->alpha.windows().size() == 1);
        if (!shared->captured) {
            arrange(arranged);
            ASSERT_TRUE(waitUntil([&] { return ours() == arranged; }))
                << "could not arrange: " << ::testing::PrintToString(ours());
            const CommandResult capture = pellory({"capture", "W"});
            ASSERT_EQ(capture.status, 0) << capture.err.toStdString();
            const std::optional<WorkspaceState> w = saved("W");
            ASSERT_TRUE(w);
            shared->w = *w;
            shared->captured = true;
        }
        // The saved file holds the arrangement: frames and order as KWin showed them.
        ASSERT_EQ(shared->w.windows.size(), arranged.size());
    }

    /** The workspace's windows KWin shows (not minimised), front first. */
    std::vector<Seen> ours() {
        std::vector<Seen> seen;
        for (const WindowListEntry& entry : server.onScreenWindows()) {
            if (entry.name && workspaceTitles.contains(*entry.name) && entry.bounds)
                seen.push_back({*entry.name, *entry.bounds});
        }
        return seen;
    }
    std::optional<WindowId> windowTitled(const QString& title) {
        for (const WindowListEntry& entry : server.onScreenWindows()) {
            if (entry.name == title)
                return entry.id;
        }
        return std::nullopt;
    }
    /** Frames first, then raises from the back, so that `layout` is what KWin shows. */
    void arrange(const std::vector<Seen>& layout) {
        for (const Seen& seen : layout) {
            const auto window = windowTitled(seen.title);
            ASSERT_TRUE(window) << seen.title.toStdString();
            server.setWindowFrame(*window, seen.frame);
        }
        for (auto it = layout.rbegin(); it != layout.rend(); ++it)
            server.raiseWindow(windowTitled(it->title).value_or(0));
    }
    /** Moves, resizes and restacks W's windows; with `otherApp` an app outside W comes up in front. */
    void disturb(bool otherApp) {
        arrange(disturbed);
        ASSERT_TRUE(waitUntil([&] { return ours() == disturbed; })) << ::testing::PrintToString(ours());
        if (otherApp) {
            // A title of its own each time: KWin numbers windows whose titles repeat.
            shared->otherTitle = QStringLiteral("Beta run %1").arg(++shared->otherRuns);
            shared->other.reset();
            shared->other = std::make_unique<Client>("pellorybeta,PelloryBeta", shared->otherTitle,
                                                     QStringList{"400x250+300+300"});
            ASSERT_EQ(shared->other->windows().size(), 1u);
            ASSERT_TRUE(waitUntil([&] { return windowTitled(shared->otherTitle).has_value(); }));
        }
    }
    /**
     * What the user sees once W came back as `expected`: every window on its own
     * frame (two windows of one app never trade places), nothing of W minimised.
     */
    void expectShown(const std::vector<Seen>& expected) {
        EXPECT_TRUE(waitUntil([&] { return ours() == expected; }))
            << "shown " << ::testing::PrintToString(ours()) << "\nwanted "
            << ::testing::PrintToString(expected);
        // The X window as Xwayland has it, the Wayland windows as their client drew them: as wide as
        // the frame, as tall less KWin's title bar.
        const unsigned alphaWindow = shared->alpha.windows().front();
        for (const Seen& seen : ours()) {
            if (seen.title == QLatin1String("Alpha 1")) {
                EXPECT_EQ(probe.outerFrame(alphaWindow), seen.frame.toRect());
                EXPECT_FALSE(probe.isMinimised(alphaWindow));
                continue;
            }
            const int number = seen.title == QLatin1String("Wl 1") ? 1 : 2;
            const auto fits = [&](QSize s) {
                return s.width() == int(seen.frame.width()) && s.height() < int(seen.frame.height()) &&
                       s.height() > int(seen.frame.height()) - 60;
            };
            const auto drawn = shared->wayland->size(number, fits, 3s);
            EXPECT_TRUE(drawn && fits(*drawn))
                << seen << " drawn " << (drawn ? drawn->width() : 0) << "x" << (drawn ? drawn->height() : 0);
        }
    }
    static std::optional<WorkspaceState> saved(const QString& name) {
        for (const WorkspaceState& state :
             WorkspaceJson::decodeStates(readStates()).value_or(std::vector<WorkspaceState>{}))
            if (state.name == name)
                return state;
        return std::nullopt;
    }

    struct Shared {
        std::unique_ptr<WaylandTestClient> wayland =
            std::make_unique<WaylandTestClient>(waylandAppId, QStringLiteral("Wl %n"), QSize(400, 300));
        Client alpha{"pelloryalpha,PelloryAlpha", "Alpha %n", {"640x480+700+300"}};
        std::unique_ptr<Client> other;
        QString otherTitle;
        int otherRuns = 0;
        WorkspaceState w;
        bool captured = false;
    };
    static std::unique_ptr<Shared> shared;

    DeclaredIdentities identities;
    KWinWindowServer server{identities};
    Probe probe;
};

std::unique_ptr<KWinEndToEnd::Shared> KWinEndToEnd::shared;

TEST_F(KWinEndToEnd, CaptureSavesFramesAndStackingAsShown) {
    const WorkspaceState& w = shared->w;
    std::vector<Seen> savedWindows(w.windows.size());
    for (const WindowSnapshot& window : w.windows) {
        ASSERT_GE(window.order, 0);
        ASSERT_LT(std::size_t(window.order), savedWindows.size());
        savedWindows[std::size_t(window.order)] = {window.title, window.frame.toRect()};
    }
    EXPECT_EQ(savedWindows, arranged);
    // The Wayland windows under their app id, the X window under its desktop entry.
    QStringList apps;
    for (const WindowSnapshot& window : w.windows)
        apps << window.title + "=" + window.bundleIdentifier;
    apps.sort();
    EXPECT_EQ(apps,
              (QStringList{"Alpha 1=pellory-test-alpha", "Wl 1=" + waylandAppId, "Wl 2=" + waylandAppId}));
    EXPECT_EQ(w.displaySignature.displays.size(), 2u);
}

TEST_F(KWinEndToEnd, RestoreLaunchesTheWaylandAppThroughItsEntry) {
    shared->wayland.reset();
    ASSERT_TRUE(waitUntil([&] { return ours().size() == 1; })) << ::testing::PrintToString(ours());
    server.setWindowFrame(windowTitled("Alpha 1").value_or(0), disturbed.front().frame);

    const CommandResult restore = pellory({"restore", "W"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    // Both windows of the launched app, placed and stacked with the X app's.
    EXPECT_TRUE(waitUntil([&] { return ours() == arranged; }, 15s))
        << "shown " << ::testing::PrintToString(ours());
    EXPECT_EQ(probe.outerFrame(shared->alpha.windows().front()), arranged.back().frame.toRect());

    // The launched app makes way for the test's own, which the other tests read.
    for (const RunningApplication& app : server.runningApplications()) {
        if (app.bundleIdentifier == waylandAppId)
            ::kill(pid_t(app.pid), SIGTERM);
    }
    ASSERT_TRUE(waitUntil([&] { return ours().size() == 1; }));
    shared->wayland =
        std::make_unique<WaylandTestClient>(waylandAppId, QStringLiteral("Wl %n"), QSize(400, 300));
    ASSERT_TRUE(shared->wayland->isReady());
    ASSERT_TRUE(waitUntil([&] { return ours().size() == 3; }));
}

enum class Trigger { commandLine, hotkey };

class KWinRestore : public KWinEndToEnd, public ::testing::WithParamInterface<Trigger> {};

TEST_P(KWinRestore, BringsTheWorkspaceBackAndMinimisesOtherApps) {
    std::optional<Instance> instance;
    if (GetParam() == Trigger::hotkey) {
        instance.emplace();
        ASSERT_TRUE(instance->isReady());
        // W is the first workspace in the list: Control+Super+1. The answer also comes only once the
        // instance's event loop runs, that is after its start-up registered the shortcuts.
        ASSERT_TRUE(pellory({"list"}).out.startsWith(QLatin1String("1. W ")));
    }
    disturb(true);
    if (GetParam() == Trigger::commandLine) {
        const CommandResult restore = pellory({"restore", "W"});
        ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    } else {
        ASSERT_TRUE(pressKeys({29, 125, 2}));
    }
    expectShown(arranged);
    // The app outside W is minimised, in KWin and for Xwayland.
    EXPECT_TRUE(waitUntil([&] { return !windowTitled(shared->otherTitle); })) << "Beta is still shown";
    EXPECT_TRUE(probe.isMinimised(shared->other->windows().front()));

    // Captured again, the desktop gives the same workspace.
    ASSERT_EQ(pellory({"capture", "W2"}).status, 0);
    const std::optional<WorkspaceState> w2 = saved("W2");
    ASSERT_TRUE(w2);
    const auto layout = [](const std::vector<WindowSnapshot>& windows) {
        QStringList lines;
        for (const WindowSnapshot& w : windows)
            lines << QStringLiteral("%1 %2 %3x%4+%5+%6")
                         .arg(w.order)
                         .arg(w.bundleIdentifier)
                         .arg(w.frame.width)
                         .arg(w.frame.height)
                         .arg(w.frame.x)
                         .arg(w.frame.y);
        lines.sort();
        return lines.join('\n').toStdString();
    };
    EXPECT_EQ(layout(w2->windows), layout(shared->w.windows));
    EXPECT_EQ(pellory({"delete", "W2"}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Triggers, KWinRestore, ::testing::Values(Trigger::commandLine, Trigger::hotkey),
                         [](const auto& row) {
                             return std::string(row.param == Trigger::commandLine ? "CommandLine" : "Hotkey");
                         });

/** Sets whether W's displayDisconnected rule is on; only while no instance runs. */
bool setDisconnectRule(bool enabled) {
    std::optional<std::vector<WorkspaceState>> states = WorkspaceJson::decodeStates(readStates());
    if (!states)
        return false;
    for (WorkspaceState& state : *states) {
        if (state.name != QLatin1String("W"))
            continue;
        bool found = false;
        for (AutomationRule& rule : state.automationRules) {
            if (rule.kind == AutomationTriggerKind::displayDisconnected) {
                rule.isEnabled = enabled;
                found = true;
            }
        }
        if (!found) {
            state.automationRules.push_back(
                AutomationRule::makeDefault(AutomationTriggerKind::displayDisconnected));
            state.automationRules.back().isEnabled = enabled;
        }
    }
    return writeStates(WorkspaceJson::encodeStates(*states));
}

TEST_F(KWinEndToEnd, DisconnectedDisplayRuleRestoresOntoTheRemainingOutput) {
    ASSERT_TRUE(setDisconnectRule(true));
    struct Cleanup {
        ~Cleanup() { EXPECT_TRUE(restoreOutputs()) << "the outputs are not back as found"; }
    } cleanup;
    {
        Instance instance;
        ASSERT_TRUE(instance.isReady());
        disturb(false);
        ASSERT_EQ(kscreenDoctor({"output.2.disable"}), 0);

        // Where W's windows belong with only the first output left.
        DisplaySignature remaining = shared->w.displaySignature;
        std::erase_if(remaining.displays, [](const DisplayDescriptor& d) { return d.originX != 0; });
        ASSERT_EQ(remaining.displays.size(), 1u);
        const std::vector<WindowSnapshot> remapped =
            DisplayRemapper::remapWindows(shared->w.windows, shared->w.displaySignature, remaining);
        std::vector<Seen> expected(arranged.size());
        for (const WindowSnapshot& window : remapped)
            expected.at(std::size_t(window.order)) = {window.title, window.frame.toRect()};
        for (const Seen& seen : expected)
            ASSERT_TRUE(QRectF(0, 0, 1920, 1080).contains(seen.frame)) << seen;
        expectShown(expected);
        EXPECT_EQ(instance.stop(), 0);
    }
    EXPECT_TRUE(setDisconnectRule(false));
}

} // namespace
} // namespace pellory::test
