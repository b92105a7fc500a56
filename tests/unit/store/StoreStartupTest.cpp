/*
 * Checks what a workspace store holds, and what lies on disk, right after start-up. Each test
 * first puts the folder or the login item into a given condition and only then calls makeStore(),
 * because loading happens inside that call. It then compares the getters, the load report and the
 * files. Some tests go on to call save() on the same store, to show what becomes of a list that
 * could not be loaded. Settings and login item cases come from tables that drive two parameterised
 * fixtures.
 */
#include "tests/unit/store/StoreFixture.h"

#include <QFileInfo>

namespace pellory::test {
namespace {

using StoreStartupTest = StoreFixture;

TEST_F(StoreStartupTest, FirstStartCreatesNothing) {
    const auto store = makeStore();
    EXPECT_TRUE(store->states().empty());
    EXPECT_EQ(store->selectedStateID(), std::nullopt);
    EXPECT_EQ(store->statusMessage(), "Ready to capture your workspace.");
    EXPECT_EQ(store->captureError(), std::nullopt);
    EXPECT_EQ(store->restoreError(), std::nullopt);
    EXPECT_TRUE(store->automationEnabled());
    EXPECT_FALSE(store->launchAtLogin());
    // Starting with nothing saved must not create the folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_EQ(store->statesLoadReport().outcome, StatesLoadReport::Outcome::missing);
    EXPECT_EQ(store->saveFilePath(), pathOf("states.json"));
    EXPECT_EQ(store->settingsFilePath(), pathOf("settings.json"));
}

TEST_F(StoreStartupTest, LoadsTheListAndSelectsTheFirst) {
    const auto saved = workspaces({"Desk", "Couch", "Train"});
    writeStates(saved);
    const auto store = makeStore();
    EXPECT_EQ(store->states(), saved);
    // No selection is stored in the list file, so the first entry becomes the selected one.
    EXPECT_EQ(store->selectedStateID(), saved.front().id);
    EXPECT_EQ(store->captureError(), std::nullopt);
    EXPECT_EQ(store->statesLoadReport().outcome, StatesLoadReport::Outcome::loaded);
}

TEST_F(StoreStartupTest, UndecodableListIsMovedAsideAndReported) {
    writeFile("states.json", "garbage");
    const auto store = makeStore();
    EXPECT_TRUE(store->states().empty());
    EXPECT_EQ(store->selectedStateID(), std::nullopt);
    EXPECT_EQ(store->captureError(), "Could not read saved states.");

    // The suffix is a UTC time stamp. It can be spelled out here only because the fixture's start
    // time is fixed.
    const QString aside = pathOf("states.json.corrupt-20240501T093000Z");
    EXPECT_EQ(store->statesLoadReport().outcome, StatesLoadReport::Outcome::undecodable);
    EXPECT_EQ(store->statesLoadReport().movedAsidePath, aside);
    // Moved, not copied: the original name is free again and the old bytes live on under the new
    // one.
    EXPECT_FALSE(QFileInfo::exists(pathOf("states.json")));
    EXPECT_EQ(readFile("states.json.corrupt-20240501T093000Z"), "garbage");
}

TEST_F(StoreStartupTest, LaterSaveLeavesTheMovedAsideFileAlone) {
    // This is valid JSON, but its entry holds nothing except a name. It has to be rescued in the
    // same way as plain garbage.
    writeFile("states.json", "[{\"name\": \"from a newer version\"}]");
    writeFile("states.json.corrupt-20240501T093000Z", "an older rescue");
    const auto store = makeStore();
    store->save();
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates({}));
    EXPECT_EQ(readFile("states.json.corrupt-20240501T093000Z"), "an older rescue");
    // The plain rescue name was taken, so the file went to the same name with "-1" added and the
    // older rescue kept its content.
    EXPECT_EQ(readFile("states.json.corrupt-20240501T093000Z-1"), "[{\"name\": \"from a newer version\"}]");
}

// When the undecodable file cannot be set aside, no save may replace it.
TEST_F(StoreStartupTest, UndecodableListThatCannotBeMovedIsNeverOverwritten) {
    writeFile("states.json", "garbage");
    writeFile("states.json.corrupt-20240501T093000Z", "taken");
    // Suffixes -1 to -99 plus the plain name make 100 taken names, after which the store gives up
    // on moving the file.
    for (int i = 1; i < 100; ++i)
        writeFile(QString("states.json.corrupt-20240501T093000Z-%1").arg(i), "taken");
    const auto store = makeStore();
    // An empty path reports that the file is still in its old place.
    EXPECT_EQ(store->statesLoadReport().movedAsidePath, QString());

    store->save();
    EXPECT_EQ(readFile("states.json"), "garbage");
    // The message about the failed save has replaced the one about the failed read.
    EXPECT_EQ(store->captureError(), "Could not save workspace states.");
}

TEST_F(StoreStartupTest, UnreadableListStartsEmptyWithoutMessageAndIsKeptOnSave) {
    ASSERT_TRUE(QDir().mkpath(pathOf("states.json"))); // a folder cannot be read as a file
    const auto store = makeStore();
    EXPECT_TRUE(store->states().empty());
    // Unlike an undecodable list, an unreadable one sets no message; only the load report tells
    // the two apart from a first start.
    EXPECT_EQ(store->captureError(), std::nullopt);
    EXPECT_EQ(store->statesLoadReport().outcome, StatesLoadReport::Outcome::unreadable);

    store->save();
    EXPECT_EQ(store->captureError(), std::nullopt);
    EXPECT_EQ(readFile("states.json"), WorkspaceJson::encodeStates({}));
    // The folder that blocked the name was set aside whole, which let the save write a regular
    // file in its place.
    EXPECT_TRUE(QFileInfo(pathOf("states.json.corrupt-20240501T093000Z")).isDir());
}

// One settings file as found at start-up, with the value and the file expected afterwards.
struct SettingsCase {
    const char* name;
    const char* content; ///< nullptr: no file
    bool automationEnabled;
    const char* contentAfterStart; ///< nullptr: no file
    // True if start-up writes the file anew; only then are its permissions checked.
    bool rewritten;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const SettingsCase& c) {
    return os << c.name;
}

class StoreSettingsStartupTest : public StoreFixture, public ::testing::WithParamInterface<SettingsCase> {};

// A readable settings file is written back through the setter; anything else is left alone.
TEST_P(StoreSettingsStartupTest, LoadsSettings) {
    const SettingsCase& c = GetParam();
    if (c.content)
        writeFile("settings.json", c.content);
    const auto store = makeStore();
    EXPECT_EQ(store->automationEnabled(), c.automationEnabled);
    EXPECT_EQ(QFileInfo::exists(pathOf("settings.json")), c.contentAfterStart != nullptr);
    if (c.contentAfterStart) {
        EXPECT_EQ(readFile("settings.json").toStdString(), c.contentAfterStart);
        if (c.rewritten) {
            // In Qt's permission flags 0x0077 covers read, write and execute for group and others,
            // so a rewritten file must be open to its owner alone.
            EXPECT_EQ(QFileInfo(pathOf("settings.json")).permissions() & 0x0077, 0);
        }
    }
    EXPECT_EQ(store->captureError(), std::nullopt);
}

// "Off" loses its unknown key and "On" gains the indented form, since both are written back.
// "Garbage" and "WrongType" fall back to automation being on and must keep their text byte for
// byte.
const SettingsCase settingsCases[] = {
    {"Missing", nullptr, true, nullptr, false},
    {"Off", R"({"automationEnabled":false,"extra":1})", false, "{\n    \"automationEnabled\": false\n}\n",
     true},
    {"On", R"({"automationEnabled": true})", true, "{\n    \"automationEnabled\": true\n}\n", true},
    {"Garbage", "garbage", true, "garbage", false},
    {"WrongType", R"({"automationEnabled": "no"})", true, R"({"automationEnabled": "no"})", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreSettingsStartupTest, ::testing::ValuesIn(settingsCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A condition of the login item before start-up and what the store makes of it.
struct LoginCase {
    const char* name;
    bool systemEnabled;
    // Error text the login item gives when called; nullopt lets the call succeed.
    std::optional<QString> failure;
    std::vector<QString> calls;
    std::optional<QString> captureError;
};

std::ostream& operator<<(std::ostream& os, const LoginCase& c) {
    return os << c.name;
}

class StoreLoginStartupTest : public StoreFixture, public ::testing::WithParamInterface<LoginCase> {};

// Start-up mirrors the login item through the setter, which applies the value again.
TEST_P(StoreLoginStartupTest, MirrorsTheLoginItem) {
    const LoginCase& c = GetParam();
    // Both values must be set before makeStore(), which already reads the item and calls it.
    loginItem.enabled = c.systemEnabled;
    loginItem.failure = c.failure;
    const auto store = makeStore();
    // The value follows the system even if applying it again fails, as in the
    // "OnButRegisteringFails" case.
    EXPECT_EQ(store->launchAtLogin(), c.systemEnabled);
    EXPECT_EQ(loginItem.calls, c.calls);
    EXPECT_EQ(store->captureError(), c.captureError);
}

// Each start makes exactly one call, even when the item is already in the wanted state. A failure
// text ends up behind the prefix "Failed to update login item: ".
const LoginCase loginCases[] = {
    {"Off", false, std::nullopt, {"disable"}, std::nullopt},
    {"On", true, std::nullopt, {"enable"}, std::nullopt},
    {"OnButRegisteringFails",
     true,
     "no autostart folder",
     {"enable"},
     "Failed to update login item: no autostart folder"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoreLoginStartupTest, ::testing::ValuesIn(loginCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
