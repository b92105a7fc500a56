// The whole list is encoded and written on every save and read whole at
// start-up: a large list (1,000 workspaces of 20 windows) shows what that costs.
// `pellory list --json` over that list is timed as a user runs it (a process of
// its own, no instance) beside Python reading and writing the same file
// (json.load, then json.dump with indent=4 and sorted keys), and the ratio is
// printed at the end.
#include "model/WorkspaceJson.h"
#include "store/WorkspaceStore.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/fakes/SampleWorkspaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellory::test {
namespace {

std::vector<WorkspaceState> largeList() {
    std::vector<WorkspaceState> states;
    for (int i = 0; i < 1000; ++i)
        states.push_back(sampleWorkspace(QStringLiteral("Workspace %1").arg(i), 20));
    return states;
}

// Seeds a store directory with the large list and returns the file size.
qint64 seed(const QString& directory) {
    const QByteArray bytes = WorkspaceJson::encodeStates(largeList());
    QDir().mkpath(directory + QStringLiteral("/Pellory"));
    QFile file(directory + QStringLiteral("/Pellory/states.json"));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return bytes.size();
}

void BM_Encode(benchmark::State& state) {
    const std::vector<WorkspaceState> states = largeList();
    for (auto _ : state)
        benchmark::DoNotOptimize(WorkspaceJson::encodeStates(states));
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    const QByteArray bytes = WorkspaceJson::encodeStates(largeList());
    for (auto _ : state)
        benchmark::DoNotOptimize(WorkspaceJson::decodeStates(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

// save(): encode the whole list and write it to a temporary file renamed over the old one.
void BM_EncodeAndSave(benchmark::State& state) {
    QTemporaryDir directory;
    state.counters["fileBytes"] = static_cast<double>(seed(directory.path()));
    FakePlatform platform;
    const auto store = std::make_unique<WorkspaceStore>(platform.environment(directory.path()));
    for (auto _ : state)
        store->save();
    if (store->captureError())
        state.SkipWithError("save failed");
}
BENCHMARK(BM_EncodeAndSave)->Unit(benchmark::kMillisecond);

// Start-up: read states.json and settings.json and decode the list.
void BM_LoadAndDecode(benchmark::State& state) {
    QTemporaryDir directory;
    seed(directory.path());
    FakePlatform platform;
    for (auto _ : state) {
        const auto store = std::make_unique<WorkspaceStore>(platform.environment(directory.path()));
        if (store->states().size() != 1000)
            state.SkipWithError("list not loaded");
    }
}
BENCHMARK(BM_LoadAndDecode)->Unit(benchmark::kMillisecond);

// --- The command beside Python ------------------------------------------------------

/** A private home for the commands: its own data folder, and no instance to find. */
struct CommandHome {
    QTemporaryDir root;
    qint64 fileBytes = seed(root.filePath(QStringLiteral("data")));
    std::vector<std::string> environment = [this] {
        QDir(root.path()).mkdir(QStringLiteral("run"));
        QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner |
                                                                        QFile::ExeOwner);
        return std::vector<std::string>{"HOME=" + root.path().toStdString(),
                                        "XDG_DATA_HOME=" + root.filePath(QStringLiteral("data")).toStdString(),
                                        "XDG_RUNTIME_DIR=" + root.filePath(QStringLiteral("run")).toStdString(),
                                        "PATH=/usr/bin:/bin"};
    }();
    std::string statesFile() const { return root.filePath(QStringLiteral("data/Pellory/states.json")).toStdString(); }
};

CommandHome& commandHome() {
    static CommandHome home;
    return home;
}

/** Runs a program to its end with its output thrown away; false unless it exited with 0. */
bool run(std::vector<std::string> argv, std::vector<std::string> environment) {
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> env;
    for (std::string& e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status == 0;
}

/** CPU time the finished children of this process have used, in milliseconds. */
double childrenCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

/** Records the CPU time the command's processes took per run: a loaded machine stretches their wall time. */
struct ChildCpu {
    benchmark::State& state;
    double start = childrenCpuMs();
    ~ChildCpu() {
        if (state.iterations() > 0)
            state.counters["cpuMs"] = (childrenCpuMs() - start) / double(state.iterations());
    }
};

std::string python() {
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? "/usr/bin/python3" : "python3";
}

void BM_ListJson_Pellory(benchmark::State& state) {
    CommandHome& home = commandHome();
    state.counters["fileBytes"] = static_cast<double>(home.fileBytes);
    const ChildCpu cpu{state};
    for (auto _ : state) {
        if (!run({PELLORY_BINARY, "list", "--json"}, home.environment))
            state.SkipWithError("pellory list --json failed");
    }
}
BENCHMARK(BM_ListJson_Pellory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_ListJson_Python(benchmark::State& state) {
    CommandHome& home = commandHome();
    const std::string script = "import json, sys\n"
                               "with open(sys.argv[1]) as f: states = json.load(f)\n"
                               "json.dump(states, sys.stdout, indent=4, sort_keys=True)\n";
    const ChildCpu cpu{state};
    for (auto _ : state) {
        if (!run({python(), "-c", script, home.statesFile()}, home.environment))
            state.SkipWithError("python failed");
    }
}
BENCHMARK(BM_ListJson_Python)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
                if (const auto cpu = run.counters.find("cpuMs"); cpu != run.counters.end())
                    cpus[run.run_name.function_name] = cpu->second.value;
            }
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpus;
};

} // namespace
} // namespace pellory::test

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pellory::test::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& times = reporter.times;
    auto& cpus = reporter.cpus;
    if (times.count("BM_ListJson_Pellory") && times.count("BM_ListJson_Python"))
        std::printf("\npellory list --json / Python load+dump: time %.0f / %.0f ms = %.3f, CPU %.0f / %.0f ms = "
                    "%.3f (at most 0.2 wanted)\n",
                    times["BM_ListJson_Pellory"], times["BM_ListJson_Python"],
                    times["BM_ListJson_Pellory"] / times["BM_ListJson_Python"], cpus["BM_ListJson_Pellory"],
                    cpus["BM_ListJson_Python"], cpus["BM_ListJson_Pellory"] / cpus["BM_ListJson_Python"]);
    benchmark::Shutdown();
    return 0;
}
