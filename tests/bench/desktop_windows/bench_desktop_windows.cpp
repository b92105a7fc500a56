// Reading and moving 50 real windows through X11WindowServer, side by side with
// wmctrl doing the same work in the same desktop: `wmctrl -lpGx` for the list
// (frames, owners, classes) and one `wmctrl -e` per window for the moves.
// Prints the ratios at the end. Needs a desktop: run through run-on-desktop.sh.

#include "TestClient.h"
#include "XProbe.h"
#include "platform/linux/DesktopEntryAppIdentity.h"
#include "platform/x11/X11WindowServer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Starts five test clients, collects their window ids in g_windows, and times the same list and
// move work twice: in this process through g_server, and through wmctrl processes. The benchmark
// functions read both globals, so main fills g_windows and builds g_server before it runs them.
// Both move benchmarks take their frames from targetFor and so ask for the same rectangles in the
// same order. RatioReporter keeps the times by benchmark name, and main divides them in pairs
// after the run.
extern char** environ;

namespace {

using pellory::test::TestClient;

constexpr int kClients = 5;
constexpr int kWindowsPerClient = 10;

std::vector<std::unique_ptr<TestClient>> g_clients;
std::vector<unsigned> g_windows;
pellory::DesktopEntryAppIdentity g_identities;
std::unique_ptr<pellory::X11WindowServer> g_server;

// Runs a program to completion, its output discarded, as a shell would not be
// involved either way (wmctrl is started the same way).
void runProgram(std::vector<std::string> argv) {
    // posix_spawnp wants mutable char pointers ending in a null one. These point into argv, which
    // is taken by value and so lives until the function returns; changing argv after this loop
    // could leave them dangling.
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // A non-zero result means there is no child to wait for. Waiting keeps the whole life of the
    // process inside the caller's timing and leaves no zombie behind.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
        waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

// Ten characters and the terminator fit the 16 bytes: 44040199 becomes 0x02a00007, a form that
// wmctrl -i accepts as a window id.
std::string hex(unsigned w) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", w);
    return text;
}

// Lays the windows out ten to a row and alternates between two layouts, so that consecutive
// iterations change both position and size. Window 11 gets 360,240 at 280x160 on even iterations
// and 400,280 at 240x180 on odd ones.
QRect targetFor(size_t i, int64_t iteration) {
    const int shift = int(iteration % 2) * 40;
    return QRect(int(60 + (i % 10) * 300) + shift, int(60 + (i / 10) * 180) + shift, 280 - shift,
                 160 + shift / 2);
}

void BM_List_Pellory(benchmark::State& state) {
    for (auto _ : state) {
        auto windows = g_server->onScreenWindows();
        auto apps = g_server->runningApplications();
        benchmark::DoNotOptimize(windows);
        benchmark::DoNotOptimize(apps);
        // Less than rather than unequal, because the desktop may show windows that are not the
        // clients'.
        if (windows.size() < g_windows.size())
            state.SkipWithError("windows missing from the list");
    }
}

void BM_List_Wmctrl(benchmark::State& state) {
    for (auto _ : state)
        runProgram({"wmctrl", "-lpGx"});
}

void BM_Move50_Pellory(benchmark::State& state) {
    int64_t iteration = 0;
    for (auto _ : state) {
        std::vector<pellory::WindowPlacement> placements;
        for (size_t i = 0; i < g_windows.size(); ++i)
            placements.push_back({g_windows[i], targetFor(i, iteration)});
        // Returns once the manager has moved every window.
        if (!g_server->setWindowFrames(placements).empty())
            state.SkipWithError("a window did not take its frame");
        ++iteration;
    }
}

void BM_Move50_Wmctrl(benchmark::State& state) {
    int64_t iteration = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < g_windows.size(); ++i) {
            // wmctrl takes the client size, so the frame arithmetic is left out here.
            const QRect t = targetFor(i, iteration);
            // wmctrl -e reads gravity,x,y,width,height, and gravity 0 keeps the window's own.
            // Window 11 on an odd iteration gives 0,400,280,240,180.
            const std::string geometry = "0," + std::to_string(t.x()) + "," + std::to_string(t.y()) + "," +
                                         std::to_string(t.width()) + "," + std::to_string(t.height());
            runProgram({"wmctrl", "-i", "-r", hex(g_windows[i]), "-e", geometry});
        }
        ++iteration;
    }
}

BENCHMARK(BM_List_Pellory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List_Wmctrl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move50_Pellory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Move50_Wmctrl)->Unit(benchmark::kMillisecond);

// Remembers each run's real time per iteration so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows such as mean and median are left out. With repetitions the last one
            // overwrites the earlier ones, as they share a name.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pellory::test::XProbe probe;
    if (!probe.isConnected()) {
        std::fprintf(stderr, "bench_desktop_windows: no X display; run it through run-on-desktop.sh\n");
        return 1;
    }
    // Indexed by client number, so it needs at least kClients entries.
    const char* classes[] = {"PelloryAlpha", "PelloryBeta", "PelloryGamma", "Unlisted", "Other"};
    for (int c = 0; c < kClients; ++c) {
        g_clients.push_back(std::make_unique<TestClient>(
            std::vector<std::string>{"--class", std::string("bench,") + classes[c], "--title", "Bench %n",
                                     "--windows", std::to_string(kWindowsPerClient), "--geometry",
                                     "240x140+" + std::to_string(100 + 60 * c) + "+100"}));
        if (!g_clients.back()->isReady()) {
            std::fprintf(stderr, "bench_desktop_windows: a test client did not start\n");
            return 1;
        }
        for (unsigned w : g_clients.back()->windows())
            g_windows.push_back(w);
    }
    pellory::test::waitUntil([&] { return probe.clientList().size() >= g_windows.size(); },
                             std::chrono::seconds(20));
    g_server = std::make_unique<pellory::X11WindowServer>(g_identities);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints wmctrl's time over ours, so 5 ms against 0.5 ms reads 10.0x. A benchmark left out by
    // a filter has no entry, and its pair is then skipped without a line.
    auto ratio = [&](const char* ours, const char* theirs) {
        if (reporter.times.count(ours) && reporter.times.count(theirs) && reporter.times[ours] > 0)
            std::printf("%-18s wmctrl / pellory = %.1fx\n", ours,
                        reporter.times[theirs] / reporter.times[ours]);
    };
    std::printf("\nWindows: %zu in %d applications\n", g_windows.size(), kClients);
    ratio("BM_List_Pellory", "BM_List_Wmctrl");
    ratio("BM_Move50_Pellory", "BM_Move50_Wmctrl");
    g_server.reset();
    g_clients.clear();
    benchmark::Shutdown();
    return 0;
}
