// The pellory commands as a user runs them, on a test desktop with 40 windows,
// each beside the program that does the same work in the same run: capture
// beside `wmctrl -lpGx` (which lists the same windows), displays beside
// `xrandr --listmonitors`; first with no instance (the command does the work
// itself), then through a running instance with a tray. Then what the
// instance costs at rest: its resident memory after 10 captures and restores
// with a store of 20 workspaces, and its threads' wake-ups over an idle minute
// (PELLORY_BENCH_IDLE_SECONDS); and its start-up with a store of 1,000
// workspaces, to the first answer on its socket, and `list --json` of those
// workspaces through it beside Python. Prints the ratios at the end.
// Needs a desktop: run through run-on-desktop.sh.

#include "TestClient.h"
#include "XProbe.h"
#include "app/channel/CommandClient.h"
#include "model/WorkspaceJson.h"
#include "tests/fakes/SampleWorkspaces.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using pellory::test::TestClient;
namespace CommandProtocol = pellory::CommandProtocol;

constexpr int kClients = 4;
constexpr int kWindowsPerClient = 10;

std::vector<std::unique_ptr<TestClient>> g_clients;

pid_t spawn(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

/** Runs a program to its end; its exit status, -1 when it did not run. */
int run(std::vector<std::string> argv) {
    const pid_t pid = spawn(std::move(argv));
    int status = -1;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString dataFolder() {
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Pellory"));
}

QString socketPath() {
    return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QStringLiteral("pellory/command.sock"));
}

void seedStore(int workspaces, int windows) {
    std::vector<pellory::WorkspaceState> states;
    for (int i = 0; i < workspaces; ++i)
        states.push_back(pellory::test::sampleWorkspace(QStringLiteral("Stored %1").arg(i), windows));
    QDir().mkpath(dataFolder());
    QFile file(dataFolder() + QStringLiteral("/states.json"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(pellory::WorkspaceJson::encodeStates(states));
}

bool answers() {
    const auto result = pellory::CommandClient::send(socketPath(), CommandProtocol::Request{{"--version"}}, 2s);
    return std::holds_alternative<CommandProtocol::Reply>(result);
}

/** The instance, with the tray it shows its icon in; stopped by the destructor. */
class RunningInstance {
public:
    RunningInstance() {
        m_tray = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                        "32", "--SetDockType", "true", "--transparent", "false"});
        std::this_thread::sleep_for(1200ms);
        m_pid = spawn({PELLORY_BINARY});
        pellory::test::waitUntil([] { return answers(); }, 30s);
    }
    ~RunningInstance() {
        for (pid_t pid : {m_pid, m_tray}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_tray = -1;
    pid_t m_pid = -1;
};

std::unique_ptr<RunningInstance> g_instance;

void noInstance(const benchmark::State&) {
    g_instance.reset();
}

void withInstance(const benchmark::State&) {
    if (!g_instance)
        g_instance = std::make_unique<RunningInstance>();
}

/** Runs a program to its end; how long that took in milliseconds, or a negative time when it failed. */
double timedRun(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const int status = run(argv);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? ms : -ms;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/**
 * A pellory command beside the program that does the same work, in turns: a
 * machine that speeds up or slows down meanwhile meets both alike. Reports
 * the median time of each (counters "ours" and "reference", in ms).
 */
void besideReference(benchmark::State& state, const std::vector<std::string>& ours,
                     const std::vector<std::string>& reference) {
    std::vector<double> oursMs;
    std::vector<double> referenceMs;
    for (auto _ : state) {
        referenceMs.push_back(timedRun(reference));
        const double ms = timedRun(ours);
        if (ms < 0) {
            state.SkipWithError(("failed: " + ours[1]).c_str());
            return;
        }
        oursMs.push_back(ms);
    }
    state.counters["ours"] = median(oursMs);
    state.counters["reference"] = median(referenceMs);
}

void BM_Capture_BesideWmctrl(benchmark::State& state) {
    besideReference(state, {PELLORY_BINARY, "capture", "Bench"}, {"wmctrl", "-lpGx"});
}

void BM_Displays_BesideXrandr(benchmark::State& state) {
    besideReference(state, {PELLORY_BINARY, "displays"}, {"xrandr", "--listmonitors"});
}

#define ALONE(b) \
    BENCHMARK(b)->Name(#b "/alone")->Setup(noInstance)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)
#define INSTANCE(b) \
    BENCHMARK(b)->Name(#b "/instance")->Setup(withInstance)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)
ALONE(BM_Capture_BesideWmctrl);
ALONE(BM_Displays_BesideXrandr);
INSTANCE(BM_Capture_BesideWmctrl);
INSTANCE(BM_Displays_BesideXrandr);

std::map<std::string, long> readStatus(pid_t pid, const char* file, const std::vector<std::string>& keys) {
    std::map<std::string, long> values;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/" + file).c_str(), "r");
    if (!f)
        return values;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        for (const std::string& key : keys) {
            if (std::strncmp(line, key.c_str(), key.size()) == 0 && line[key.size()] == ':')
                values[key] = std::strtol(line + key.size() + 1, nullptr, 10);
        }
    }
    std::fclose(f);
    return values;
}

/** Voluntary context switches of each thread of `pid`: each is one wake-up. */
std::map<QString, long> wakeUps(pid_t pid) {
    std::map<QString, long> threads;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& thread : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::string file = "task/" + thread.toStdString() + "/status";
        threads[thread] = readStatus(pid, file.c_str(), {"voluntary_ctxt_switches"})["voluntary_ctxt_switches"];
    }
    return threads;
}

/** Wake-ups between two readings: a thread that ended meanwhile counts none, a new one all of its own. */
long wakeUpsBetween(const std::map<QString, long>& before, const std::map<QString, long>& after) {
    long total = 0;
    for (const auto& [thread, count] : after) {
        const auto earlier = before.find(thread);
        total += count - (earlier == before.end() ? 0 : earlier->second);
    }
    return total;
}

// After 10 captures and restores with a store of 20 workspaces: resident memory, then an idle stretch.
void BM_Instance_MemoryAndIdle(benchmark::State& state) {
    g_instance.reset();
    seedStore(20, 10);
    g_instance = std::make_unique<RunningInstance>();
    for (int i = 0; i < 10; ++i) {
        run({PELLORY_BINARY, "capture", "Bench " + std::to_string(i)});
        run({PELLORY_BINARY, "restore", "Bench " + std::to_string(i)});
    }
    std::this_thread::sleep_for(2s);
    const pid_t pid = g_instance->pid();
    const auto memory = readStatus(pid, "status", {"VmRSS", "RssAnon", "RssFile"});
    const auto rollup = readStatus(pid, "smaps_rollup", {"Pss"});
    const int idleSeconds = qEnvironmentVariableIsSet("PELLORY_BENCH_IDLE_SECONDS")
                                ? qEnvironmentVariableIntValue("PELLORY_BENCH_IDLE_SECONDS")
                                : 60;
    long woke = 0;
    for (auto _ : state) {
        const std::map<QString, long> before = wakeUps(pid);
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        woke = wakeUpsBetween(before, wakeUps(pid));
    }
    state.counters["rssMB"] = double(memory.count("VmRSS") ? memory.at("VmRSS") : 0) / 1024.0;
    state.counters["anonMB"] = double(memory.count("RssAnon") ? memory.at("RssAnon") : 0) / 1024.0;
    state.counters["fileMB"] = double(memory.count("RssFile") ? memory.at("RssFile") : 0) / 1024.0;
    state.counters["pssMB"] = double(rollup.count("Pss") ? rollup.at("Pss") : 0) / 1024.0;
    state.counters["idleSeconds"] = idleSeconds;
    state.counters["wakeUps"] = double(woke);
    g_instance.reset();
}
BENCHMARK(BM_Instance_MemoryAndIdle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Start-up with 1,000 workspaces of 20 windows: from starting `pellory` to the first answer on its socket.
void BM_Instance_StartWithLargeStore(benchmark::State& state) {
    g_instance.reset();
    seedStore(1000, 20);
    const pid_t tray = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "32", "--SetDockType", "true", "--transparent", "false"});
    std::this_thread::sleep_for(1200ms);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = spawn({PELLORY_BINARY});
        // Polled every millisecond by connecting: nothing listens until the store is loaded.
        while (!answers())
            std::this_thread::sleep_for(1ms);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ::kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    ::kill(tray, SIGTERM);
    waitpid(tray, nullptr, 0);
    seedStore(20, 10);
}
BENCHMARK(BM_Instance_StartWithLargeStore)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

// `pellory list --json` over 1,000 workspaces through the running instance, beside Python's json.load and
// indented, sorted json.dump of the same file.
bool g_largeStoreRunning = false;

void largeStoreInstance(const benchmark::State&) {
    if (g_largeStoreRunning)
        return;
    g_instance.reset();
    seedStore(1000, 20);
    g_instance = std::make_unique<RunningInstance>();
    g_largeStoreRunning = true;
}

void BM_ListJson_Pellory(benchmark::State& state) {
    for (auto _ : state) {
        if (run({PELLORY_BINARY, "list", "--json"}) != 0)
            state.SkipWithError("list --json failed");
    }
}

void BM_ListJson_Python(benchmark::State& state) {
    const std::string file = (dataFolder() + QStringLiteral("/states.json")).toStdString();
    const std::string python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? "/usr/bin/python3" : "python3";
    for (auto _ : state) {
        run({python, "-c",
             "import json, sys\nwith open(sys.argv[1]) as f: states = json.load(f)\n"
             "json.dump(states, sys.stdout, indent=4, sort_keys=True)\n",
             file});
    }
}
BENCHMARK(BM_ListJson_Python)->Setup(largeStoreInstance)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ListJson_Pellory)
    ->Name("BM_ListJson_Pellory/instance")
    ->Setup(largeStoreInstance)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.run_name.str()] = run.GetAdjustedRealTime();
                for (const auto& [name, counter] : run.counters) {
                    counters[name] = counter.value;
                    runCounters[run.run_name.str()][name] = counter.value;
                }
            }
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> counters;
    std::map<std::string, std::map<std::string, double>> runCounters;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pellory::test::XProbe probe;
    if (!probe.isConnected()) {
        std::fprintf(stderr, "bench_desktop_commands: no X display; run it through run-on-desktop.sh\n");
        return 1;
    }
    const char* classes[] = {"PelloryAlpha", "PelloryBeta", "PelloryGamma", "Unlisted"};
    for (int c = 0; c < kClients; ++c) {
        g_clients.push_back(std::make_unique<TestClient>(
            std::vector<std::string>{"--class", std::string("bench,") + classes[c], "--title", "Bench %n",
                                     "--windows", std::to_string(kWindowsPerClient), "--geometry",
                                     "240x140+" + std::to_string(100 + 60 * c) + "+100"}));
        if (!g_clients.back()->isReady()) {
            std::fprintf(stderr, "bench_desktop_commands: a test client did not start\n");
            return 1;
        }
    }
    pellory::test::waitUntil([&] { return probe.clientList().size() >= kClients * kWindowsPerClient; }, 20s);
    seedStore(20, 10);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_instance.reset();
    auto& t = reporter.times;
    auto ratio = [&](const char* what, const std::string& ours, const std::string& theirs, double wanted) {
        if (t.count(ours) && t.count(theirs) && t[theirs] > 0)
            std::printf("%-34s %7.2f ms / %6.2f ms = %5.2f (at most %.1f wanted)\n", what, t[ours], t[theirs],
                        t[ours] / t[theirs], wanted);
    };
    auto beside = [&](const char* what, const std::string& run, double wanted) {
        const auto found = reporter.runCounters.lower_bound(run + "/");
        if (found == reporter.runCounters.end() || found->first.rfind(run + "/", 0) != 0 ||
            found->second["reference"] <= 0)
            return;
        const double ours = found->second["ours"];
        const double reference = found->second["reference"];
        std::printf("%-34s %7.2f ms / %6.2f ms = %5.2f (medians; at most %.1f wanted)\n", what, ours, reference,
                    ours / reference, wanted);
    };
    std::printf("\n%d windows\n", kClients * kWindowsPerClient);
    beside("capture, no instance / wmctrl", "BM_Capture_BesideWmctrl/alone", 3);
    beside("capture, instance / wmctrl", "BM_Capture_BesideWmctrl/instance", 2);
    beside("displays, no instance / xrandr", "BM_Displays_BesideXrandr/alone", 2);
    beside("displays, instance / xrandr", "BM_Displays_BesideXrandr/instance", 2);
    auto& c = reporter.counters;
    if (c.count("rssMB"))
        std::printf("instance resident: %.1f MB / 40 MB budget = %.2f (anon %.1f, files %.1f, PSS %.1f)\n",
                    c["rssMB"], c["rssMB"] / 40.0, c["anonMB"], c["fileMB"], c["pssMB"]);
    if (c.count("wakeUps"))
        std::printf("instance wake-ups at rest: %.0f in %.0f s (0 wanted)\n", c["wakeUps"], c["idleSeconds"]);
    ratio("list --json, instance / Python", "BM_ListJson_Pellory/instance/min_time:3.000/real_time",
          "BM_ListJson_Python/min_time:3.000/real_time", 0.2);
    if (t.count("BM_Instance_StartWithLargeStore/iterations:5/manual_time"))
        std::printf("start-up with 1,000 workspaces to the first answer: %.0f ms / 200 ms = %.2f\n",
                    t["BM_Instance_StartWithLargeStore/iterations:5/manual_time"],
                    t["BM_Instance_StartWithLargeStore/iterations:5/manual_time"] / 200.0);
    g_clients.clear();
    benchmark::Shutdown();
    return 0;
}
