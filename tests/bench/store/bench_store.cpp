// The whole list is encoded and written on every save and read whole at
// start-up: a large list (1,000 workspaces of 20 windows) shows what that costs.
#include "model/WorkspaceJson.h"
#include "store/WorkspaceStore.h"
#include "tests/fakes/FakePlatform.h"
#include "tests/fakes/SampleWorkspaces.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

} // namespace
} // namespace pellory::test
