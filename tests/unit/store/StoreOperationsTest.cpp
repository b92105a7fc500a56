/*
 * Checks the store's everyday operations: deleting, saving, selecting, replacing a state and
 * changing settings. Tests compare up to three things after an operation: the state in memory, the
 * bytes on disk and the change signals counted by StoreSignals. The counter is created after the
 * store is set up, so that loading and preparation don't show up in the counts.
 */
#include "tests/unit/store/StoreFixture.h"
#include "tests/unit/store/StoreSignals.h"

#include <QFileInfo>

namespace pellory::test {
namespace {

using Counts = std::map<std::string, int>;

struct DeleteCase {
    const char* name;
    int count;                    ///< workspaces W0..W(count-1) in the file
    std::optional<int> selected;  ///< selected before the delete
    int deleted;                  ///< index deleted
    std::optional<int> selection; ///< original index selected afterwards
    Counts announced;
};

std::ostream& operator<<(std::ostream& os, const DeleteCase& c) {
    return os << c.name;
}

class StoreDeleteTest : public StoreFixture, public ::testing::WithParamInterface<DeleteCase> {};

// The case's indexes refer to the list before the delete, so expectations look ids up in `saved`,
// which stays unchanged, and not in the shortened list.
TEST_P(StoreDeleteTest, RemovesSavesAndMovesTheSelection) {
    const DeleteCase& c = GetParam();
    std::vector<WorkspaceState> saved;
    for (int i = 0; i < c.count; ++i) {
        saved.push_back(sampleWorkspace(QString("W%1").arg(i)));
        // Numbers run from 1, so a delete that renumbered would be noticed: removing W0 of three
        // must leave 2 and 3, not 1 and 2.
        saved.back().shortcutNumber = i + 1;
    }
    writeStates(saved);
    const auto store = makeStore();
    store->setSelectedStateID(c.selected ? std::optional<QUuid>(saved[*c.selected].id) : std::nullopt);
    // Created after the selection is set; otherwise choosing W1 in the second case would add a
    // selectedStateID announcement of its own.
    const StoreSignals signalCounts(*store);

    store->deleteState(saved[c.deleted]);

    std::vector<WorkspaceState> expected = saved;
    expected.erase(expected.begin() + c.deleted);
    EXPECT_EQ(store->states(), expected); // shortcut numbers untouched
    EXPECT_EQ(store->selectedStateID(),
              c.selection ? std::optional<QUuid>(saved[*c.selection].id) : std::nullopt);
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(expected));
    EXPECT_EQ(signalCounts.counts(), c.announced);
}

// Deleting the selected workspace selects the first one left: without W0 that is W1, and without
// W1 it is W0. Deleting an unselected one leaves the selection alone and announces nothing about
// it.
const DeleteCase deleteCases[] = {
    {"SelectedFirstSelectsNewFirst", 3, 0, 0, 1, {{"states", 1}, {"selectedStateID", 1}}},
    {"SelectedMiddleSelectsFirst", 3, 1, 1, 0, {{"states", 1}, {"selectedStateID", 1}}},
    {"OnlyWorkspaceLeavesNoSelection", 1, 0, 0, std::nullopt, {{"states", 1}, {"selectedStateID", 1}}},
    {"UnselectedKeepsSelection", 3, 0, 2, 0, {{"states", 1}}},
    {"NothingSelectedStaysSo", 2, std::nullopt, 1, std::nullopt, {{"states", 1}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreDeleteTest, ::testing::ValuesIn(deleteCases),
                         [](const auto& row) { return std::string(row.param.name); });

using StoreOperationsTest = StoreFixture;

TEST_F(StoreOperationsTest, DeleteRemovesEveryWorkspaceWithTheId) {
    auto saved = workspaces({"A", "B", "C"});
    // Gives C the id of A. Deletion matches on id and not on the whole value, so a single call
    // removes both and leaves B.
    saved[2].id = saved[0].id;
    writeStates(saved);
    const auto store = makeStore();
    store->deleteState(saved[0]);
    ASSERT_EQ(store->states().size(), 1u);
    EXPECT_EQ(store->states()[0].name, "B");
}

TEST_F(StoreOperationsTest, DeletingAnUnknownWorkspaceChangesNothingButStillSaves) {
    const auto saved = workspaces({"A", "B"});
    writeStates(saved);
    const auto store = makeStore();
    // With the file gone, finding it again at the end proves that the delete saved even though no
    // workspace matched.
    QFile::remove(pathOf("states.json"));
    const StoreSignals signalCounts(*store);
    store->deleteState(sampleWorkspace("Elsewhere"));
    EXPECT_EQ(store->states(), saved);
    EXPECT_EQ(signalCounts.counts(), Counts{});
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(saved));
}

// Nothing is written beforehand, so save() has to create the folder as well as the file, both with
// owner-only access.
TEST_F(StoreOperationsTest, SaveWritesPrivateFilesInAFreshFolder) {
    const auto store = makeStore();
    store->save();
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates({}));
    // Qt keeps permissions as hex digits for owner, user, group and other; the mask 0x0077 picks
    // out the last two.
    EXPECT_EQ(QFileInfo(pathOf("states.json")).permissions() & 0x0077, 0) << "group or others can access";
    EXPECT_EQ(QFileInfo(folder()).permissions() & 0x0077, 0) << "group or others can access the folder";
    EXPECT_EQ(store->captureError(), std::nullopt);
}

TEST_F(StoreOperationsTest, SaveTightensAnOlderFilesMode) {
    writeStates(workspaces({"A"}));
    // Owner may read and write, group and others may read. Masked with 0x0077 this gives 0x0044,
    // so the check below would fail if the save kept the old mode.
    ASSERT_TRUE(QFile::setPermissions(pathOf("states.json"), QFile::Permissions(0x6644)));
    const auto store = makeStore();
    store->save();
    EXPECT_EQ(QFileInfo(pathOf("states.json")).permissions() & 0x0077, 0);
}

// Root ignores permission bits, so an unwritable folder is a path through a regular file.
TEST_F(StoreOperationsTest, FailedSaveKeepsTheChangeInMemoryAndReports) {
    const auto saved = workspaces({"A", "B"});
    writeStates(saved);
    const auto store = makeStore();
    // The store has already loaded both workspaces, so removing the folder now breaks the save and
    // not the load.
    ASSERT_TRUE(QDir(supportDirectory).removeRecursively());
    QFile blocker(supportDirectory);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a regular file where the folder was
    blocker.close();
    ASSERT_TRUE(QFileInfo(supportDirectory).isFile());

    const StoreSignals signalCounts(*store);
    store->deleteState(saved[0]);
    EXPECT_EQ(store->states(), std::vector<WorkspaceState>{saved[1]});
    EXPECT_EQ(store->captureError(), "Could not save workspace states.");
    // The selection is announced too, because loading had selected the first workspace, the one
    // deleted here.
    EXPECT_EQ(signalCounts.counts(), (Counts{{"states", 1}, {"selectedStateID", 1}, {"captureError", 1}}));

    // A later successful save does not clear the error.
    ASSERT_TRUE(QFile::remove(supportDirectory));
    // With the blocking file gone, save() recreates the folder and writes the one workspace left
    // in memory.
    store->save();
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates({saved[1]}));
    EXPECT_EQ(store->captureError(), "Could not save workspace states.");
}

TEST_F(StoreOperationsTest, SettingsWriteFailureIsSilent) {
    // Must be set before makeStore(). The path runs through "file", which becomes a regular file
    // below, so the settings folder can't be created.
    supportDirectory = root.filePath("file/share");
    QFile file(root.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const auto store = makeStore();
    store->setAutomationEnabled(false);
    EXPECT_FALSE(store->automationEnabled());
    EXPECT_EQ(store->captureError(), std::nullopt);
}

// Without a settings file automation starts out enabled, so setting it to true changes nothing and
// announces nothing, yet settings.json is still written.
TEST_F(StoreOperationsTest, SettingAutomationAlwaysWritesButAnnouncesOnlyChanges) {
    const auto store = makeStore();
    const StoreSignals signalCounts(*store);
    store->setAutomationEnabled(true);
    EXPECT_EQ(readFile("settings.json"), WorkspaceJson::encodeSettings(AppSettings{true}));
    EXPECT_EQ(signalCounts.counts(), Counts{});

    store->setAutomationEnabled(false);
    EXPECT_EQ(readFile("settings.json"), WorkspaceJson::encodeSettings(AppSettings{false}));
    EXPECT_EQ(signalCounts.counts(), (Counts{{"automationEnabled", 1}}));
}

TEST_F(StoreOperationsTest, SettingLaunchAtLoginAlwaysAppliesButAnnouncesOnlyChanges) {
    const auto store = makeStore();
    // Drops whatever building the store recorded, leaving just the calls made by the two setters
    // below.
    loginItem.calls.clear();
    const StoreSignals signalCounts(*store);
    store->setLaunchAtLogin(true);
    store->setLaunchAtLogin(true);
    EXPECT_EQ(loginItem.calls, (std::vector<QString>{"enable", "enable"}));
    EXPECT_TRUE(loginItem.enabled);
    EXPECT_EQ(signalCounts.counts(), (Counts{{"launchAtLogin", 1}}));

    loginItem.failure = "permission denied";
    store->setLaunchAtLogin(false);
    EXPECT_FALSE(store->launchAtLogin()); // keeps the assigned value either way
    EXPECT_EQ(store->captureError(), "Failed to update login item: permission denied");
    // Counts run on from the first half: one launchAtLogin change for enabling, a second for
    // disabling, although the login item refused the latter.
    EXPECT_EQ(signalCounts.counts(), (Counts{{"launchAtLogin", 2}, {"captureError", 1}}));
}

TEST_F(StoreOperationsTest, SelectionAnnouncesOnlyChanges) {
    const auto saved = workspaces({"A", "B"});
    writeStates(saved);
    const auto store = makeStore();
    const StoreSignals signalCounts(*store);
    store->setSelectedStateID(saved[0].id);
    // Loading already selected A, so choosing it again is no change. The two later steps, A to B
    // and B to none, make up the count of 2.
    EXPECT_EQ(signalCounts.counts(), Counts{});
    store->setSelectedStateID(saved[1].id);
    store->setSelectedStateID(std::nullopt);
    EXPECT_EQ(signalCounts.counts(), (Counts{{"selectedStateID", 2}}));
}

TEST_F(StoreOperationsTest, ReplaceStateAnnouncesOnlyARealEdit) {
    const auto saved = workspaces({"A", "B"});
    writeStates(saved);
    const auto store = makeStore();
    const StoreSignals signalCounts(*store);

    // An identical state and one with an unknown id are both ignored; the unknown one isn't added
    // to the list.
    store->replaceState(saved[1]);
    store->replaceState(sampleWorkspace("Not in the list"));
    EXPECT_EQ(signalCounts.counts(), Counts{});

    WorkspaceState edited = saved[1];
    // Flipping the flag guarantees a difference whatever the sample's value is, while the
    // unchanged id lets replaceState find the entry.
    edited.automationRules[0].isEnabled = !edited.automationRules[0].isEnabled;
    store->replaceState(edited);
    EXPECT_EQ(store->states(), (std::vector<WorkspaceState>{saved[0], edited}));
    EXPECT_EQ(signalCounts.counts(), (Counts{{"states", 1}}));
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates(saved))
        << "the editor saves, not replaceState";
}

} // namespace
} // namespace pellory::test
