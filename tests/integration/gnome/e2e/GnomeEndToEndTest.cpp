// The pellory binary on a real headless GNOME Shell with its extension, driven
// only through its command line and its hotkey, and judged by what the user
// sees: where the shell shows the windows, in which order, and which are
// minimised.
//
// The extension answers only the owner of Pellory's bus name, which a pellory
// process takes while it runs: the test looks through the extension (its
// "eyes") only between pellory processes, and through Xwayland meanwhile.
#include "Desktop.h"
#include "RemoteDesktopKeys.h"
#include "WaylandTestClient.h"
#include "model/WorkspaceJson.h"
#include "platform/AppIdentityResolver.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/GnomeWindowServer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

const QString waylandAppId = QStringLiteral("org.pellory.e2e");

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
 * both monitors (one under the top bar) in front of the X app's window.
 */
const std::vector<Seen> arranged{{"Wl 1", QRectF(120, 0, 640, 420)},
                                 {"Wl 2", QRectF(2100, 160, 560, 380)},
                                 {"Alpha 1", QRectF(500, 300, 700, 500)}};
/** Somewhere else on the first monitor, stacked the other way round. */
const std::vector<Seen> disturbed{{"Alpha 1", QRectF(60, 620, 520, 360)},
                                  {"Wl 2", QRectF(700, 100, 480, 320)},
                                  {"Wl 1", QRectF(1000, 560, 420, 300)}};

class GnomeEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shared = std::make_unique<Shared>(); }
    static void TearDownTestSuite() { shared.reset(); }

    void SetUp() override {
        ASSERT_TRUE(probe.isConnected()) << "no Xwayland; run through run-on-gnome.sh";
        ASSERT_TRUE(shared->wayland.isReady() && shared->alpha.windows().size() == 1);
        if (!shared->captured) {
            ASSERT_TRUE(look([&] { return arrange(arranged); }));
            ASSERT_TRUE(waitUntil([&] { return look([&] { return ours(); }) == arranged; }))
                << "could not arrange: " << ::testing::PrintToString(look([&] { return ours(); }));
            const CommandResult capture = pellory({"capture", "W"});
            ASSERT_EQ(capture.status, 0) << capture.err.toStdString();
            shared->captured = true;
        }
    }

    /**
     * Runs `f` with Pellory's bus name held by the test's own channel, so that
     * the extension answers it, and gives the name back after.
     */
    template <typename F> std::invoke_result_t<F> look(F f) {
        // A pellory process that just ended may still hold the name for a moment.
        waitUntil([&] { return eyes.ownsClientName(); }, 10s);
        auto result = f();
        eyes.releaseClientName();
        return result;
    }

    /** The workspace's windows the shell shows (not minimised), front first. */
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
    /** Frames first, then raises from the back, so that `layout` is what the shell shows. */
    bool arrange(const std::vector<Seen>& layout) {
        std::vector<WindowPlacement> placements;
        for (const Seen& seen : layout) {
            const auto window = windowTitled(seen.title);
            if (!window)
                return false;
            placements.push_back({*window, seen.frame});
        }
        server.setWindowFrames(placements);
        for (auto it = layout.rbegin(); it != layout.rend(); ++it)
            server.raiseWindow(windowTitled(it->title).value_or(0));
        return true;
    }
    /** Moves, resizes and restacks W's windows, and brings an app outside W up in front. */
    void disturb() {
        ASSERT_TRUE(look([&] { return arrange(disturbed); }));
        ASSERT_TRUE(waitUntil([&] { return look([&] { return ours(); }) == disturbed; }));
        // A title of its own each time, so that the window of an earlier run is never taken for it.
        const QString title = QStringLiteral("Beta run %1").arg(++shared->otherRuns);
        shared->other.reset();
        shared->other =
            std::make_unique<Client>("pellorybeta,PelloryBeta", title, QStringList{"400x250+300+300"});
        ASSERT_EQ(shared->other->windows().size(), 1u);
        // Listed by the shell before the restore, or the restore could not know to minimise it.
        ASSERT_TRUE(waitUntil([&] { return look([&] { return windowTitled(title).has_value(); }); }));
    }
    static std::optional<WorkspaceState> saved(const QString& name) {
        for (const WorkspaceState& state :
             WorkspaceJson::decodeStates(readStates()).value_or(std::vector<WorkspaceState>{}))
            if (state.name == name)
                return state;
        return std::nullopt;
    }
    /** W is back: every window on its frame and in its place, the other app minimised. */
    void expectRestored() {
        EXPECT_TRUE(waitUntil([&] { return look([&] { return ours(); }) == arranged; }))
            << "shown " << ::testing::PrintToString(look([&] { return ours(); }));
        EXPECT_EQ(probe.outerFrame(shared->alpha.windows().front()), arranged.back().frame.toRect())
            << "as Xwayland has it";
        EXPECT_TRUE(waitUntil([&] { return probe.isMinimised(shared->other->windows().front()); }))
            << "the app outside W is still shown";
    }

    struct Shared {
        WaylandTestClient wayland{waylandAppId, QStringLiteral("Wl %n"), QSize(400, 300)};
        Client alpha{"pelloryalpha,PelloryAlpha", "Alpha %n", {"640x480+700+300"}};
        std::unique_ptr<Client> other;
        int otherRuns = 0;
        bool captured = false;
    };
    static std::unique_ptr<Shared> shared;

    DeclaredIdentities identities;
    GnomeShellChannel eyes{
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("eyes"))};
    GnomeWindowServer server{eyes, identities};
    Probe probe;
};

std::unique_ptr<GnomeEndToEnd::Shared> GnomeEndToEnd::shared;

TEST_F(GnomeEndToEnd, CaptureSavesFramesAndStackingAsShown) {
    const std::optional<WorkspaceState> w = saved("W");
    ASSERT_TRUE(w);
    std::vector<Seen> savedWindows(w->windows.size());
    for (const WindowSnapshot& window : w->windows) {
        ASSERT_GE(window.order, 0);
        ASSERT_LT(std::size_t(window.order), savedWindows.size());
        savedWindows[std::size_t(window.order)] = {window.title, window.frame.toRect()};
    }
    EXPECT_EQ(savedWindows, arranged);
    // The Wayland windows under their app id, the X window under its desktop entry.
    QStringList apps;
    for (const WindowSnapshot& window : w->windows)
        apps << window.title + "=" + window.bundleIdentifier;
    apps.sort();
    EXPECT_EQ(apps,
              (QStringList{"Alpha 1=pellory-test-alpha", "Wl 1=" + waylandAppId, "Wl 2=" + waylandAppId}));
    EXPECT_EQ(w->displaySignature.displays.size(), 2u);
}

TEST_F(GnomeEndToEnd, RestoreFromTheCommandLineBringsTheWorkspaceBack) {
    disturb();
    const CommandResult restore = pellory({"restore", "W"});
    ASSERT_EQ(restore.status, 0) << restore.err.toStdString();
    expectRestored();
}

TEST_F(GnomeEndToEnd, ControlSuperOneRestoresTheFirstWorkspace) {
    disturb();
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    // The answer comes only once the instance's event loop runs, after its start-up took the keys.
    ASSERT_TRUE(pellory({"list"}).out.startsWith(QLatin1String("1. W ")));
    RemoteDesktopKeys keys;
    ASSERT_TRUE(keys.error().isEmpty()) << keys.error().toStdString();
    ASSERT_TRUE(keys.chord({29, 125, 2}));
    // The instance holds Pellory's name: watch the X window through Xwayland until it is back.
    EXPECT_TRUE(waitUntil(
        [&] { return probe.outerFrame(shared->alpha.windows().front()) == arranged.back().frame.toRect(); },
        15s))
        << "no restore after Control+Super+1";
    EXPECT_EQ(instance.stop(), 0);
    expectRestored();
}

} // namespace
} // namespace pellory::test
