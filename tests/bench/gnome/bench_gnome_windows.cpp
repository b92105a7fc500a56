// Reading and moving 50 real windows through GnomeWindowServer in a headless
// GNOME Shell with Pellory's extension: 25 Wayland-native windows and 25
// Xwayland ones. Compare with bench_desktop_windows (X11WindowServer) and
// bench_kwin_windows (KWinWindowServer), which do the same work.
// Needs a GNOME session: run through tests/integration/gnome/run-on-gnome.sh.

#include "TestClient.h"
#include "XProbe.h"
#include "platform/AppIdentityResolver.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/GnomeWindowServer.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using pellory::test::TestClient;

// Times listing and moving windows of two kinds through one g_server, which the benchmark
// functions reach as a global. main first builds the resolver, the channel and the server, in that
// order because the server takes the other two. Then startClients starts the clients of one kind
// at a time and asks the server for their window ids, which go into g_wayland or g_xwayland. The
// move benchmarks differ only in which of these lists they hand to moveAll, while BM_EmptyCall and
// BM_Move50_InPlace give the costs to hold the moves against.
constexpr int kClientsPerKind = 5;
// Five clients of five windows make 25 of each kind, the numbers that the benchmark names state.
constexpr int kWindowsPerClient = 5;

// Answers from the hints alone, with no lookup elsewhere. The first declared id wins and sets the
// last field to true; hints without one, and with the class PelloryBench0, give that class as both
// strings and false.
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
std::unique_ptr<pellory::GnomeShellChannel> g_channel;
std::unique_ptr<pellory::GnomeWindowServer> g_server;

// Ten windows to a row, with a shift of 0 or 40 by turns so that each iteration differs from the
// one before in place and size. Slot 25 is column 5 of row 2: 1560,420 at 280x160, then 1600,460
// at 240x180.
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
        // The number of placements so far serves as the slot, and it runs on from one list to the
        // next. With both lists full, the first Xwayland window lands in slot 25; when its list is
        // moved alone, it takes slot 0.
        for (auto* windows : kinds) {
            for (pellory::WindowId w : *windows)
                placements.push_back({w, targetFor(placements.size(), iteration)});
        }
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
        if (windows.size() < g_wayland.size() + g_xwayland.size()) {
            // Static, so that the characters behind c_str() stay valid after this block ends.
            static std::string message;
            message = "windows missing from the list: " + std::to_string(windows.size()) + " listed";
            state.SkipWithError(message.c_str());
        }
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

// One call that does nothing: the floor under every call.
void BM_EmptyCall(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_server->isTrusted(false));
}

// Frames set onto where the windows already are: the cost of the calls without
// the shell repainting the screen.
void BM_Move50_InPlace(benchmark::State& state) {
    // Read before the timed loop, so that only the setting of the frames is measured.
    std::vector<pellory::WindowPlacement> frames;
    for (auto* windows : {&g_wayland, &g_xwayland}) {
        for (pellory::WindowId w : *windows)
            frames.push_back({w, g_server->windowFrame(w).value_or(QRectF())});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(g_server->setWindowFrames(frames));
}

BENCHMARK(BM_EmptyCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move50_InPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move25_Wayland)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move25_Xwayland)->Unit(benchmark::kMillisecond);

// Needs g_server in place, since the ids come from the server and not from the client. The order
// of the calls sets the order of the clients, not the list a window goes to.
bool startClients(bool wayland) {
    for (int c = 0; c < kClientsPerKind; ++c) {
        const std::string n = std::to_string(c);
        // Only the Xwayland clients get a position: a Wayland client cannot choose where its
        // toplevel window goes.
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
        // The shell lists a window once it has its first frame, a moment after the client drew it.
        std::vector<pellory::WindowId> windows;
        // The first query comes without a pause, and up to 499 more follow 20 ms apart, so the
        // pauses add up to just under 10 seconds per client. Each answer replaces the last one, so
        // no window is counted twice.
        for (int tries = 0; tries < 500 && windows.size() < std::size_t(kWindowsPerClient); ++tries) {
            if (tries > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            windows = g_server->applicationWindows(g_clients.back()->pid()).value_or(std::vector<pellory::WindowId>{});
        }
        kind.insert(kind.end(), windows.begin(), windows.end());
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Set before the application object and the clients exist; the final 1 replaces a value that
    // is already there.
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    QCoreApplication app(argc, argv);
    g_identities = std::make_unique<ClassIdentities>();
    g_channel = std::make_unique<pellory::GnomeShellChannel>();
    g_server = std::make_unique<pellory::GnomeWindowServer>(*g_channel, *g_identities);
    if (!g_server->isTrusted(false)) {
        std::fprintf(stderr, "bench_gnome_windows: no Pellory extension answers; run it through run-on-gnome.sh\n");
        return 1;
    }
    if (!startClients(true) || !startClients(false)) {
        std::fprintf(stderr, "bench_gnome_windows: a test client did not start\n");
        return 1;
    }
    std::printf("Windows: %zu Wayland, %zu Xwayland\n", g_wayland.size(), g_xwayland.size());
    benchmark::RunSpecifiedBenchmarks();
    // The server goes while the channel and the resolver it was built from still exist.
    g_server.reset();
    g_clients.clear();
    benchmark::Shutdown();
    return 0;
}
