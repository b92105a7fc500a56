/*
 * Checks what a store does to its files, and what it reports, when a write fails, when states.json
 * is too big to load, when a workspace name is too long, and when another writer replaces the file
 * under a running store. The full-disk tests lay down a file with the fixture's helpers, build the
 * store, and then swap in failing write calls for a single operation. That order lets the store
 * start from good data, so that operation alone meets the fault. Files are then read back as raw
 * bytes and compared with the earlier content or with a fresh WorkspaceJson encoding.
 */
#include "StoreDesktop.h"
#include "StoreFixture.h"
#include "platform/PrivateFiles.h"

#include <QFileInfo>
#include <cerrno>
#include <functional>

namespace pellory::test {
namespace {

/** A file system that is full: every write of data fails. */
PrivateFiles::WriteCalls fullDisk() {
    // Starts from the real calls and replaces write alone, so a save gets as far as its first data
    // write before it fails.
    PrivateFiles::WriteCalls calls = PrivateFiles::WriteCalls::system();
    calls.write = [](int, const void*, std::size_t) -> ssize_t {
        // The reported text is built from errno: ENOSPC becomes the "No space left on device" that
        // the full-disk test expects.
        errno = ENOSPC;
        return -1;
    };
    return calls;
}

/** One store operation that writes states.json. */
struct SavingOperation {
    const char* name;
    std::function<void(WorkspaceStore&)> run;
};

// GoogleTest prints parameters with this operator; without it a failing case would show up as a
// dump of raw bytes.
std::ostream& operator<<(std::ostream& os, const SavingOperation& operation) {
    return os << operation.name;
}

class StoreFileTest : public StoreFixture {};

class StoreOnFullDiskTest : public StoreFixture, public ::testing::WithParamInterface<SavingOperation> {
protected:
    // The Capture case needs windows to record; the other two operations don't depend on the
    // desktop.
    void SetUp() override { showTwoAppDesktop(windowServer, screens); }
};

TEST_P(StoreOnFullDiskTest, FileStaysAsItWasAndTheFailureIsReported) {
    writeStates(workspaces({"Desk", "Couch"}));
    const QByteArray before = readFile("states.json");
    const auto store = makeStore();
    {
        // The failing calls last as long as this block, so the later save() runs on the real ones
        // again.
        const PrivateFiles::ScopedWriteCalls full(fullDisk());
        GetParam().run(*store);
    }
    EXPECT_EQ(readFile("states.json"), before);
    EXPECT_FALSE(store->lastSaveSucceeded());
    // A failed states save is reported twice: a fixed message here, and the path with the system's
    // reason in lastSaveFailure().
    EXPECT_EQ(store->captureError(), "Could not save workspace states.");
    EXPECT_EQ(store->lastSaveFailure(),
              QStringLiteral("Could not write %1: No space left on device").arg(pathOf("states.json")));

    // Room again: the next save writes what memory holds, and the failure text goes.
    store->save();
    EXPECT_TRUE(store->lastSaveSucceeded());
    EXPECT_EQ(store->lastSaveFailure(), QString());
    // Compared with the store's current states and not with `before`, since the failed operation
    // still changed memory and this save has to carry that change to disk.
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(store->states()));
}

const SavingOperation savingOperations[] = {
    {"Capture",
     [](WorkspaceStore& store) { store.captureState("Research", "rectangle.3.group", "#5B8CFF", ""); }},
    {"Delete", [](WorkspaceStore& store) { store.deleteState(store.states().front()); }},
    {"RuleChange",
     [](WorkspaceStore& store) {
         store.setAutomationRule(store.states().front().id, AutomationTriggerKind::wakeFromSleep, true);
     }},
};

INSTANTIATE_TEST_SUITE_P(Operations, StoreOnFullDiskTest, ::testing::ValuesIn(savingOperations),
                         [](const auto& row) { return std::string(row.param.name); });

// Unlike a failed states save, a failed settings save sets no captureError: the new value holds in
// memory while the file keeps the old one.
TEST_F(StoreFileTest, SettingsOnAFullDiskKeepTheOldFileSilently) {
    writeFile("settings.json", WorkspaceJson::encodeSettings(AppSettings{false}));
    const QByteArray before = readFile("settings.json");
    const auto store = makeStore();
    {
        const PrivateFiles::ScopedWriteCalls full(fullDisk());
        store->setAutomationEnabled(true);
    }
    EXPECT_TRUE(store->automationEnabled());
    EXPECT_EQ(readFile("settings.json"), before);
    EXPECT_EQ(store->captureError(), std::nullopt);
}

// A file over the bound may still be the user's only copy: it is neither read,
// nor moved aside, nor written over.
TEST_F(StoreFileTest, StatesFileOverTheBoundIsLeftAlone) {
    writeStates(workspaces({"Desk"}));
    QFile file(pathOf("states.json"));
    // Growing the file to one byte past the limit tests the exact edge, and the size check further
    // down shows that the later capture didn't replace it.
    ASSERT_TRUE(file.resize(WorkspaceStore::maxStatesFileBytes + 1)); // sparse: costs no disk
    const auto store = makeStore();
    EXPECT_TRUE(store->states().empty());
    EXPECT_EQ(store->statesLoadReport().outcome, StatesLoadReport::Outcome::tooLarge);
    EXPECT_EQ(store->captureError(), "Could not read saved states.");

    showTwoAppDesktop(windowServer, screens);
    store->captureState("Research", "rectangle.3.group", "#5B8CFF", "");
    EXPECT_FALSE(store->lastSaveSucceeded());
    EXPECT_TRUE(store->lastSaveFailure().contains(pathOf("states.json")));
    EXPECT_EQ(QFileInfo(pathOf("states.json")).size(), WorkspaceStore::maxStatesFileBytes + 1);
    // The folder holds states.json and nothing else, so no copy was moved aside and no temporary
    // file was left behind.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"states.json"});
}

struct NameCase {
    const char* name;
    qsizetype length;
    bool accepted;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) {
    return os << c.name;
}

class CaptureNameLengthTest : public StoreFixture, public ::testing::WithParamInterface<NameCase> {};

// A refused name must leave no trace: no state, no file, and isCapturing() back to false so that
// the store isn't stuck in a capture.
TEST_P(CaptureNameLengthTest, LongNamesAreRefusedBeforeAnythingIsCaptured) {
    showTwoAppDesktop(windowServer, screens);
    const auto store = makeStore();
    store->captureState(QString(GetParam().length, QChar(u'n')), "rectangle.3.group", "#5B8CFF", "");
    if (GetParam().accepted) {
        EXPECT_EQ(store->states().size(), 1u);
        EXPECT_EQ(store->captureError(), std::nullopt);
        return;
    }
    EXPECT_TRUE(store->states().empty());
    EXPECT_EQ(store->statusMessage(), "Capture failed.");
    EXPECT_EQ(store->captureError(), "Workspace names are limited to 256 characters.");
    EXPECT_FALSE(QFile::exists(pathOf("states.json")));
    EXPECT_FALSE(store->isCapturing());
}

// The limit is inclusive: 256 characters pass and 257 fail. The last row, 10,485,760 characters,
// shows that a huge name gets the same plain refusal.
const NameCase nameCases[] = {
    {"AtTheBound", 256, true},
    {"OneOver", 257, false},
    {"TenMegabytes", 10 * 1024 * 1024, false},
};

INSTANTIATE_TEST_SUITE_P(Lengths, CaptureNameLengthTest, ::testing::ValuesIn(nameCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Another writer (an older version, a hand edit, a restored backup) replaced
// the file while this store was running: its workspaces are taken in, not lost.
TEST_F(StoreFileTest, ChangesMadeUnderneathAreKeptAtTheNextSave) {
    const auto loaded = workspaces({"Desk", "Couch"});
    writeStates(loaded);
    const auto store = makeStore();
    const WorkspaceState elsewhere = sampleWorkspace("Elsewhere");
    // Writes past the store, which still holds Desk and Couch in memory when the delete below
    // begins.
    ASSERT_TRUE(PrivateFiles::writeAtomically(
        pathOf("states.json"), WorkspaceJson::encodeStates({elsewhere, loaded[0], loaded[1]})));

    store->deleteState(loaded[1]);

    EXPECT_TRUE(store->lastSaveSucceeded());
    // The save merges by taking in Elsewhere, in the place the file gave it, yet Couch doesn't
    // come back although the replaced file still listed it.
    const std::vector<WorkspaceState> expected{elsewhere, loaded[0]};
    EXPECT_EQ(store->states(), expected);
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(expected));
}

TEST_F(StoreFileTest, GarbageWrittenUnderneathIsMovedAsideBeforeTheSave) {
    writeStates(workspaces({"Desk"}));
    const auto store = makeStore();
    ASSERT_TRUE(PrivateFiles::writeAtomically(pathOf("states.json"), "not a list"));

    // The store loaded Desk before the file was spoiled, so there is still a state in memory to
    // delete.
    store->deleteState(store->states().front());

    EXPECT_TRUE(store->lastSaveSucceeded());
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates({}));
    const QStringList aside = QDir(folder()).entryList({"states.json.corrupt-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(aside.front()), "not a list");
}

} // namespace
} // namespace pellory::test
