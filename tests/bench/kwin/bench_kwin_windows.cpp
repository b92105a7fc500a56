// Reading and moving 50 real windows through KWinWindowServer in a headless
// KWin: 25 Wayland-native windows and 25 Xwayland ones. Compare with
// bench_desktop_windows, which does the same work through X11WindowServer.
// Needs a KWin session: run through tests/integration/kwin/run-on-kwin.sh.

#include "TestClient.h"
#include "XProbe.h"
#include "platform/AppIdentityResolver.h"
#include "platform/kwin/KWinWindowServer.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using pellory::test::TestClient;

// Runs the list and move work on 25 windows of each kind through a single g_server. main builds
// the resolver and then the server, checks that it answers, and calls startClients once per kind
// to fill g_wayland and g_xwayland. The benchmark functions take everything from these globals, so
// none of them can run before that. moveAll does the timed moves for all three mixes of windows,
// and the two benchmarks registered first measure what a call costs when nothing has to change
// place.
constexpr int kClientsPerKind = 5;
// Counts per client; with five clients of each kind this gives the 25 and 50 in the benchmark
// names.
constexpr int kWindowsPerClient = 5;

// Keeps identity lookups out of the timings by using the hints as they come: the first declared id
// if there is one, else the window class. The last field tells the two cases apart, true for a
// declared id and false for a class.
class ClassIdentities : public pellory::AppIdentityResolver {
public:
    pellory::AppIdentity resolve(const pellory::WindowOwnerHints& hints) override {
        const QString id = hints.declaredIds.isEmpty() ? hints.wmClass : hints.declaredIds.first();
        return {id, id, !hints.declaredIds.isEmpty()};
    }
};

std::vector<std::unique_ptr<TestClient>> g_clients;
std::vector<pellory::WindowId> g_wayland, g_xwayland;
std::unique_ptr<ClassIdentities> g_identities;
std::unique_ptr<pellory::KWinWindowServer> g_server;

// The slot gives column i % 10 and row i / 10, and the parity of the iteration picks one of two
// layouts. Slot 49 gets 2760,780 at 280x160 on even iterations and 2800,820 at 240x180 on odd
// ones, so a window has to move and resize each time the parity changes.
QRectF targetFor(size_t i, int64_t iteration) {
    const int shift = int(iteration % 2) * 40;
    return QRectF(int(60 + (i % 10) * 300) + shift, int(60 + (i / 10) * 180) + shift, 280 - shift,
                  160 + shift / 2);
}

// As a restore places windows: every frame in one call, which returns once all have landed.
void moveAll(benchmark::State& state, const std::vector<std::vector<pellory::WindowId>*>& kinds) {
    int64_t iteration = 0;
    for (auto _ : state) {
        std::vector<pellory::WindowPlacement> placements;
        // Slots are numbered across the lists, by the placements already made, so two windows of
        // one call never share a target even when both kinds move together.
        for (auto* windows : kinds) {
            for (pellory::WindowId w : *windows)
                placements.push_back({w, targetFor(placements.size(), iteration)});
        }
        // The call returns the windows that missed their frame; an empty result means that all of
        // them took it.
        if (!g_server->setWindowFrames(placements).empty())
            state.SkipWithError("a window did not take its frame");
        ++iteration;
    }
}

void BM_List50(benchmark::State& state) {
    for (auto _ : state) {
        auto windows = g_server->onScreenWindows();
        auto apps = g_server->runningApplications();
        benchmark::DoNotOptimize(windows);
        benchmark::DoNotOptimize(apps);
        // More windows than the clients own are accepted, fewer are an error.
        if (windows.size() < g_wayland.size() + g_xwayland.size())
            state.SkipWithError("windows missing from the list");
    }
}

void BM_Move50(benchmark::State& state) {
    moveAll(state, {&g_wayland, &g_xwayland});
}

void BM_Move25_Wayland(benchmark::State& state) {
    moveAll(state, {&g_wayland});
}

void BM_Move25_Xwayland(benchmark::State& state) {
    moveAll(state, {&g_xwayland});
}

// One script round trip that does nothing: the floor under every call.
void BM_EmptyScript(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_server->isTrusted(false));
}

// Frames set onto where the windows already are: the cost of the calls without
// KWin repainting the screen.
void BM_Move50_InPlace(benchmark::State& state) {
    // Filled outside the timed loop, and the same list is sent on each iteration. A window without
    // a readable frame stays in it with a null rectangle.
    std::vector<pellory::WindowPlacement> frames;
    for (auto* windows : {&g_wayland, &g_xwayland}) {
        for (pellory::WindowId w : *windows)
            frames.push_back({w, g_server->windowFrame(w).value_or(QRectF())});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(g_server->setWindowFrames(frames));
}

BENCHMARK(BM_EmptyScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move50_InPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move25_Wayland)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move25_Xwayland)->Unit(benchmark::kMillisecond);

// Call it after g_server is built, because the server supplies the window ids. A client that is
// not ready ends the whole setup with false, and main then exits with 1.
bool startClients(bool wayland) {
    for (int c = 0; c < kClientsPerKind; ++c) {
        const std::string n = std::to_string(c);
        if (wayland)
            g_clients.push_back(std::make_unique<TestClient>(
                std::vector<std::string>{"--app-id", "org.pellory.Bench" + n, "--windows",
                                         std::to_string(kWindowsPerClient), "--size", "240x140"},
                PELLORY_WAYLAND_TEST_CLIENT));
        else
            g_clients.push_back(std::make_unique<TestClient>(std::vector<std::string>{
                "--class", "bench,PelloryBench" + n, "--windows", std::to_string(kWindowsPerClient),
                "--geometry", "240x140+" + std::to_string(100 + 60 * c) + "+100"}));
        if (!g_clients.back()->isReady())
            return false;
        auto& kind = wayland ? g_wayland : g_xwayland;
        // No answer for a pid turns into an empty list, which adds nothing below; the totals that
        // main prints show how many windows were found.
        const auto windows =
            g_server->applicationWindows(g_clients.back()->pid()).value_or(std::vector<pellory::WindowId>{});
        kind.insert(kind.end(), windows.begin(), windows.end());
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Takes the benchmark flags out of argv before Qt reads what is left.
    benchmark::Initialize(&argc, argv);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    QCoreApplication app(argc, argv);
    g_identities = std::make_unique<ClassIdentities>();
    g_server = std::make_unique<pellory::KWinWindowServer>(*g_identities);
    // The same call that BM_EmptyScript times, used here to find out whether KWin answers before
    // any client is started.
    if (!g_server->isTrusted(false)) {
        std::fprintf(stderr, "bench_kwin_windows: no KWin; run it through run-on-kwin.sh\n");
        return 1;
    }
    if (!startClients(true) || !startClients(false)) {
        std::fprintf(stderr, "bench_kwin_windows: a test client did not start\n");
        return 1;
    }
    std::printf("Windows: %zu Wayland, %zu Xwayland\n", g_wayland.size(), g_xwayland.size());
    benchmark::RunSpecifiedBenchmarks();
    // Released before the clients, and while g_identities, which it was given, is still alive.
    g_server.reset();
    g_clients.clear();
    benchmark::Shutdown();
    return 0;
}
