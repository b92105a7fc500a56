// A full restore of 20 windows of 4 apps that already run, through the real
// restore service, X11 backend, launcher and scheduler: the time from the
// restore's start to the end of its window work, and how much of it lies beyond
// the fixed waits (1.2 s settling, 50 ms after each raise). Each iteration first
// moves every window away and back-stacks one (not timed), and checks afterwards
// that every window is back on its captured frame in the captured stacking.
// Needs a desktop: run through run-on-desktop.sh.

#include "TestClient.h"
#include "XProbe.h"
#include "displays/DisplaySignatureReader.h"
#include "platform/PlatformProfile.h"
#include "platform/linux/DesktopEntryAppIdentity.h"
#include "platform/linux/GioAppLauncher.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/SystemClock.h"
#include "platform/x11/gui/X11ScreenSource.h"
#include "platform/x11/X11WindowServer.h"
#include "workspace/WorkspaceRestoreService.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <numeric>
#include <set>
#include <tuple>
#include <unistd.h>

namespace {

using namespace pellory;
using pellory::test::TestClient;

constexpr int kApps = 4;
constexpr int kWindowsPerApp = 5;
constexpr double kFixedMs = 1200.0 + kApps * kWindowsPerApp * 50.0;

class NoScripts : public ScriptRunner {
public:
    std::optional<QString> run(const QString&) override { return std::nullopt; }
};

/** The real platform pieces a restore uses. */
struct Platform {
    DesktopEntryAppIdentity identities;
    X11WindowServer windows{identities};
    GioAppLauncher launcher{windows};
    NoScripts scripts;
    QtScheduler scheduler;
    SystemClock clock;
    X11ScreenSource screens;
    PlatformProfile profile = PlatformProfile::linuxDesktop();
};

std::unique_ptr<Platform> g_platform;
std::vector<std::unique_ptr<TestClient>> g_clients;
std::set<ProcessId> g_pids;
std::set<unsigned> g_windows;
std::unique_ptr<pellory::test::XProbe> g_probe;

/** The benchmark's windows as the server lists them now: front first, with their frames. */
std::vector<WindowListEntry> ourWindows() {
    std::vector<WindowListEntry> ours;
    for (const WindowListEntry& entry : g_platform->windows.onScreenWindows()) {
        if (entry.ownerPid && g_pids.count(*entry.ownerPid) && entry.bounds)
            ours.push_back(entry);
    }
    return ours;
}

/** The workspace a capture would save: every window of the four apps, front first. */
WorkspaceState captureState() {
    WorkspaceState state;
    state.name = QStringLiteral("Bench");
    std::map<ProcessId, QString> identifiers;
    for (const RunningApplication& app : g_platform->windows.runningApplications()) {
        if (g_pids.count(app.pid) && app.bundleIdentifier)
            identifiers[app.pid] = *app.bundleIdentifier;
    }
    int order = 0;
    for (const WindowListEntry& entry : ourWindows()) {
        const QString id = identifiers[*entry.ownerPid];
        state.windows.push_back({QUuid::createUuid(), id, id, entry.name.value_or(QString()),
                                 RectCodable::fromRect(*entry.bounds), std::nullopt, order++});
    }
    for (const auto& [pid, id] : identifiers)
        state.launches.push_back({QUuid::createUuid(), id, id, {}, std::nullopt});
    state.displaySignature = DisplaySignatureReader::current(g_platform->screens);
    return state;
}

/**
 * The frames of every benchmark window in stacking order, front first, minimised
 * or not: whether the windows are shown is the hiding step's business, not a
 * question of placement.
 */
std::vector<QRect> framesFrontFirst(pellory::test::XProbe& probe) {
    std::vector<QRect> frames;
    for (unsigned window : probe.stackingFrontFirst()) {
        if (g_windows.count(window))
            frames.push_back(probe.outerFrame(window).value_or(QRect()));
    }
    return frames;
}

std::vector<QRect> sorted(std::vector<QRect> frames) {
    std::sort(frames.begin(), frames.end(), [](const QRect& x, const QRect& y) {
        return std::tuple(x.x(), x.y(), x.width(), x.height()) <
               std::tuple(y.x(), y.y(), y.width(), y.height());
    });
    return frames;
}

/** Moves every window away and the backmost to the front; waits until the server shows the moves. */
bool disturb(pellory::test::XProbe& probe, const std::vector<QRect>& captured) {
    const std::vector<unsigned> stacking = probe.stackingFrontFirst();
    unsigned backmost = 0;
    for (unsigned window : stacking) {
        if (!g_windows.count(window))
            continue;
        backmost = window;
        if (std::optional<QRectF> frame = g_platform->windows.windowFrame(window))
            g_platform->windows.setWindowFrame(window, frame->translated(37, 23));
    }
    g_platform->windows.raiseWindow(backmost);
    std::vector<QRect> moved;
    for (const QRect& frame : captured)
        moved.push_back(frame.translated(37, 23));
    return pellory::test::waitUntil([&] { return sorted(framesFrontFirst(probe)) == sorted(moved); },
                                    std::chrono::seconds(10));
}

/**
 * Restores the captured workspace after disturbing it, once per iteration. Every
 * frame must come back (else the run fails); whether the stacking came back too
 * is reported as the share of iterations in `stacking_kept`.
 */
void restoreRounds(benchmark::State& state, RestoreBehavior behavior) {
    const WorkspaceState workspace = captureState();
    pellory::test::XProbe& probe = *g_probe;
    const std::vector<QRect> captured = framesFrontFirst(probe);
    if (workspace.windows.size() != std::size_t(kApps * kWindowsPerApp)) {
        state.SkipWithError("the test windows are not all on screen");
        return;
    }
    WorkspaceRestoreService service(g_platform->windows, g_platform->launcher, g_platform->scripts,
                                    g_platform->scheduler, g_platform->clock, g_platform->screens,
                                    g_platform->profile);
    std::vector<double> beyondFixed;
    std::vector<double> immediate; ///< the restore call itself: hiding, launching, remapping
    int stackingKept = 0;
    for (auto _ : state) {
        if (!disturb(probe, captured)) {
            state.SkipWithError("the windows did not move away");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        service.restore(workspace, behavior);
        immediate.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The settling delay is a main-thread timer: keep the event loop turning.
        while (service.pendingDelayedWork() > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            usleep(200);
        }
        const double elapsedMs = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(elapsedMs / 1000.0);
        beyondFixed.push_back(elapsedMs - kFixedMs);
        if (!pellory::test::waitUntil([&] { return sorted(framesFrontFirst(probe)) == sorted(captured); },
                                      std::chrono::seconds(2))) {
            state.SkipWithError("the windows did not come back to their captured frames");
            return;
        }
        stackingKept += framesFrontFirst(probe) == captured ? 1 : 0;
    }
    state.counters["beyond_fixed_ms"] =
        std::accumulate(beyondFixed.begin(), beyondFixed.end(), 0.0) / double(beyondFixed.size());
    state.counters["worst_beyond_fixed_ms"] = *std::max_element(beyondFixed.begin(), beyondFixed.end());
    state.counters["immediate_ms"] =
        std::accumulate(immediate.begin(), immediate.end(), 0.0) / double(immediate.size());
    state.counters["stacking_kept"] = double(stackingKept) / double(beyondFixed.size());
}

void BM_FullRestore20WindowsOf4RunningApps(benchmark::State& state) {
    restoreRounds(state, RestoreBehavior::full);
}

void BM_LayoutRestore20WindowsOf4RunningApps(benchmark::State& state) {
    restoreRounds(state, RestoreBehavior::layoutOnly);
}

// Layout first: the full restore's hiding step leaves windows minimised, and the
// workspace is read from the windows on screen.
BENCHMARK(BM_LayoutRestore20WindowsOf4RunningApps)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRestore20WindowsOf4RunningApps)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_probe = std::make_unique<pellory::test::XProbe>();
    if (!g_probe->isConnected()) {
        std::fprintf(stderr, "bench_desktop_restore: no X display; run it through run-on-desktop.sh\n");
        return 1;
    }
    QGuiApplication application(argc, argv);
    // Three apps with desktop entries on the test desktop, one without.
    const char* classes[] = {"pelloryalpha,PelloryAlpha", "pellorybeta,PelloryBeta",
                             "pellorygamma,PelloryGamma", "pellorydelta,PelloryDelta"};
    for (int c = 0; c < kApps; ++c) {
        g_clients.push_back(std::make_unique<TestClient>(std::vector<std::string>{
            "--class", classes[c], "--title", "Bench %n", "--windows", std::to_string(kWindowsPerApp),
            "--geometry", "300x200+" + std::to_string(100 + 700 * c) + "+100"}));
        if (!g_clients.back()->isReady()) {
            std::fprintf(stderr, "bench_desktop_restore: a test client did not start\n");
            return 1;
        }
        g_pids.insert(g_clients.back()->pid());
        g_windows.insert(g_clients.back()->windows().begin(), g_clients.back()->windows().end());
    }
    g_platform = std::make_unique<Platform>();
    if (!pellory::test::waitUntil([&] { return ourWindows().size() == std::size_t(kApps * kWindowsPerApp); },
                                  std::chrono::seconds(20))) {
        std::fprintf(stderr, "bench_desktop_restore: the windows did not all appear\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nFixed waits: %.0f ms (1.2 s settling, %d raises of 50 ms)\n", kFixedMs,
                kApps * kWindowsPerApp);
    g_platform.reset();
    g_clients.clear();
    benchmark::Shutdown();
    return 0;
}
