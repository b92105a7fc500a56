/*
 * Tests how workspace and settings JSON is read, including what is tolerated and what is refused.
 * The workspace cases start from one complete document, apply path-based edits to it and decode
 * the result; a case states whether the document must still be readable and may inspect the
 * decoded workspace. Plain tests add faults of the document as a whole and the wording of error
 * paths. The settings reader has its own smaller table, in which an empty expectation stands for
 * refusal.
 */
#include "model/WorkspaceJson.h"
#include "tests/unit/model/JsonEdit.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// One workspace with every key present, as an older or newer writer might produce it.
const char* const baseDocument = R"([{
  "accentHex": "#5B8CFF",
  "automationRules": [
    {"behavior": "Layout Only", "id": "6BA7B810-9DAD-11D1-80B4-00C04FD430C1", "isEnabled": true, "kind": "displayConnected"}
  ],
  "closedBundleIdentifiers": ["org.gnome.Nautilus"],
  "createdAt": "2024-05-01T09:30:00Z",
  "displaySignature": {
    "displays": [
      {"height": 1080, "id": 1001, "isPrimary": true, "name": "DP-1", "originX": 0, "originY": 0,
       "scaleFactor": 2, "width": 1920}
    ],
    "summary": "DP-1 1920×1080"
  },
  "icon": "rectangle.3.group",
  "id": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8",
  "launches": [
    {"appName": "Firefox", "bundleIdentifier": "firefox-esr", "id": "6BA7B810-9DAD-11D1-80B4-00C04FD430C2",
     "preferredDisplayID": 1001, "urls": ["https://example.org/"]}
  ],
  "name": "Desk",
  "notes": "n",
  "shortcutNumber": 2,
  "updatedAt": "2024-05-02T10:00:00Z",
  "windows": [
    {"appName": "Firefox", "bundleIdentifier": "firefox-esr", "displayID": 1001,
     "frame": {"height": 600, "width": 800, "x": 10.5, "y": -20}, "id": "6BA7B810-9DAD-11D1-80B4-00C04FD430C3",
     "order": 0, "title": "Example"}
  ]
}])";

using Edit = std::pair<QString, std::optional<QJsonValue>>;
// Gives the removal of a key a readable name in the tables below. It is defined ahead of `cases`
// because that table copies it during initialization, which runs in order of definition within a
// file.
const std::optional<QJsonValue> removed = std::nullopt;

// `check` runs only when the document is readable. Left null, it means that being accepted is the
// whole expectation.
struct Case {
    const char* name;
    std::vector<Edit> edits;
    bool readable;
    std::function<void(const WorkspaceState&)> check = nullptr;
};

// Makes GoogleTest print the case's name. The struct holds functions and JSON values, which would
// otherwise show up as a byte dump.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Parses the base text afresh on each call, so edits of one case cannot leak into another. They
// run in order, and a path starts with the index of the workspace: "0/windows/0/order" is the
// order of the first window of the only workspace.
QByteArray edited(const std::vector<Edit>& edits) {
    QJsonValue root = QJsonDocument::fromJson(baseDocument).array();
    for (const auto& [path, value] : edits)
        root = editJson(root, path, value);
    return QJsonDocument(root.toArray()).toJson();
}

// Expected times are given in UTC. Equality goes by instant, so 11:30 at +02:00 matches utc(2024,
// 5, 1, 9, 30, 0).
QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// The unedited document comes first: if it fails, failures further down say little. Range cases
// sit right at the limits: 2147483648 is one more than the largest int, 4294967296 one more than
// the largest 32-bit id, and 4294967295 must still be accepted. A whole number written as a
// double, such as 3.0, passes for an integer, while 1.5 does not.
const Case cases[] = {
    {"BaseDocument",
     {},
     true,
     [](const WorkspaceState& s) {
         EXPECT_EQ(s.name, "Desk");
         EXPECT_EQ(s.createdAt, utc(2024, 5, 1, 9, 30, 0));
         EXPECT_EQ(s.launches.at(0).urls, QStringList{"https://example.org/"});
         EXPECT_EQ(s.launches.at(0).preferredDisplayID, 1001u);
         // The initializer runs x, y, width, height, whereas the JSON object lists its keys
         // alphabetically. Four different numbers make a mix-up visible.
         EXPECT_EQ(s.windows.at(0).frame, (RectCodable{10.5, -20, 800, 600}));
         // The file holds the integer 2, so this also shows that a whole number is accepted for a
         // floating-point field.
         EXPECT_EQ(s.displaySignature.displays.at(0).scaleFactor, 2.0);
         EXPECT_EQ(s.shortcutNumber, 2);
         // The file stores the raw value "Layout Only", not the enumerator's name; a later case
         // checks that "layoutOnly" is refused.
         EXPECT_EQ(s.automationRules.at(0).behavior, RestoreBehavior::layoutOnly);
     }},
    // The launch target's URL list and its legacy single "url".
    {"LegacyUrlWithoutUrls",
     {{"0/launches/0/urls", removed}, {"0/launches/0/url", "https://old.example/"}},
     true,
     [](const WorkspaceState& s) { EXPECT_EQ(s.launches.at(0).urls, QStringList{"https://old.example/"}); }},
    {"EmptyUrlsWinOverLegacyUrl",
     {{"0/launches/0/urls", QJsonArray()}, {"0/launches/0/url", "https://old/"}},
     true,
     [](const WorkspaceState& s) { EXPECT_TRUE(s.launches.at(0).urls.isEmpty()); }},
    {"EmptyLegacyUrl",
     {{"0/launches/0/urls", removed}, {"0/launches/0/url", ""}},
     true,
     [](const WorkspaceState& s) { EXPECT_TRUE(s.launches.at(0).urls.isEmpty()); }},
    {"NullUrlsFallBackToLegacyUrl",
     {{"0/launches/0/urls", QJsonValue::Null}, {"0/launches/0/url", "https://o/"}},
     true,
     [](const WorkspaceState& s) { EXPECT_EQ(s.launches.at(0).urls, QStringList{"https://o/"}); }},
    {"LegacyUrlNotConsultedWhenUrlsPresent", {{"0/launches/0/url", 42}}, true, nullptr},
    {"LegacyUrlOfWrongType", {{"0/launches/0/urls", removed}, {"0/launches/0/url", 42}}, false},
    {"NoUrlsAtAll",
     {{"0/launches/0/urls", removed}},
     true,
     [](const WorkspaceState& s) { EXPECT_TRUE(s.launches.at(0).urls.isEmpty()); }},
    // Optional keys, absent or null.
    {"OptionalWorkspaceKeysMissing",
     {{"0/notes", removed},
      {"0/closedBundleIdentifiers", removed},
      {"0/shortcutNumber", removed},
      {"0/automationRules", removed}},
     true,
     [](const WorkspaceState& s) {
         // A null and an empty QString compare equal, so this accepts either one for missing
         // notes.
         EXPECT_EQ(s.notes, QString());
         EXPECT_TRUE(s.closedBundleIdentifiers.isEmpty());
         EXPECT_EQ(s.shortcutNumber, std::nullopt);
         EXPECT_TRUE(s.automationRules.empty());
     }},
    {"OptionalWorkspaceKeysNull",
     {{"0/notes", QJsonValue::Null},
      {"0/closedBundleIdentifiers", QJsonValue::Null},
      {"0/shortcutNumber", QJsonValue::Null},
      {"0/automationRules", QJsonValue::Null}},
     true,
     [](const WorkspaceState& s) {
         // A null value has to give the same results as a missing key, so these expectations
         // mirror those of the case before.
         EXPECT_EQ(s.notes, QString());
         EXPECT_EQ(s.shortcutNumber, std::nullopt);
         EXPECT_TRUE(s.automationRules.empty());
     }},
    {"ScaleFactorMissingMeansOne",
     {{"0/displaySignature/displays/0/scaleFactor", removed}},
     true,
     [](const WorkspaceState& s) { EXPECT_EQ(s.displaySignature.displays.at(0).scaleFactor, 1.0); }},
    {"DisplayIdsMissing",
     {{"0/windows/0/displayID", removed}, {"0/launches/0/preferredDisplayID", removed}},
     true,
     [](const WorkspaceState& s) {
         // A missing display id stays absent. It must not become 0, which would be a value of its
         // own.
         EXPECT_EQ(s.windows.at(0).displayID, std::nullopt);
         EXPECT_EQ(s.launches.at(0).preferredDisplayID, std::nullopt);
     }},
    {"LaunchTargetWithoutIdGetsOne",
     {{"0/launches/0/id", removed}},
     true,
     [](const WorkspaceState& s) { EXPECT_FALSE(s.launches.at(0).id.isNull()); }},
    {"UnknownKeysIgnored", {{"0/colour", "red"}, {"0/windows/0/frame/depth", QJsonArray{1}}}, true, nullptr},
    // Timestamps.
    {"TimestampWithFraction", {{"0/createdAt", "2024-05-01T09:30:00.250Z"}}, false},
    {"TimestampWithOffset",
     {{"0/updatedAt", "2024-05-01T11:30:00+02:00"}},
     true,
     [](const WorkspaceState& s) { EXPECT_EQ(s.updatedAt, utc(2024, 5, 1, 9, 30, 0)); }},
    {"TimestampWithoutZone", {{"0/createdAt", "2024-05-01T09:30:00"}}, false},
    {"TimestampAsNumber", {{"0/createdAt", 1714555800}}, false},
    {"ImpossibleDate", {{"0/createdAt", "2024-02-30T09:30:00Z"}}, false},
    // Enumerations: raw values only.
    {"BehaviorCaseNameInsteadOfRawValue", {{"0/automationRules/0/behavior", "layoutOnly"}}, false},
    {"UnknownTriggerKind", {{"0/automationRules/0/kind", "DisplayConnected"}}, false},
    // UUIDs.
    {"LowerCaseUuid",
     {{"0/id", "6ba7b810-9dad-11d1-80b4-00c04fd430c8"}},
     true,
     [](const WorkspaceState& s) { EXPECT_EQ(s.id, QUuid("6ba7b810-9dad-11d1-80b4-00c04fd430c8")); }},
    {"UuidInBraces", {{"0/id", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}"}}, false},
    {"UuidNotHex", {{"0/windows/0/id", "6BA7B810-9DAD-11D1-80B4-00C04FD430CG"}}, false},
    // Missing required keys, one per record.
    {"MissingWorkspaceName", {{"0/name", removed}}, false},
    {"NullWorkspaceName", {{"0/name", QJsonValue::Null}}, false},
    {"MissingWorkspaceWindows", {{"0/windows", removed}}, false},
    {"MissingLaunchAppName", {{"0/launches/0/appName", removed}}, false},
    {"MissingWindowOrder", {{"0/windows/0/order", removed}}, false},
    {"MissingFrameHeight", {{"0/windows/0/frame/height", removed}}, false},
    {"MissingSignatureSummary", {{"0/displaySignature/summary", removed}}, false},
    {"MissingDisplayIsPrimary", {{"0/displaySignature/displays/0/isPrimary", removed}}, false},
    {"MissingRuleIsEnabled", {{"0/automationRules/0/isEnabled", removed}}, false},
    // Wrong types and ranges.
    {"NameAsNumber", {{"0/name", 7}}, false},
    {"IsPrimaryAsText", {{"0/displaySignature/displays/0/isPrimary", "true"}}, false},
    {"FrameAsArray", {{"0/windows/0/frame", QJsonArray{1, 2, 3, 4}}}, false},
    {"UrlOfWrongType", {{"0/launches/0/urls/0", 5}}, false},
    {"ClosedIdentifierOfWrongType", {{"0/closedBundleIdentifiers/0", false}}, false},
    {"WidthAsText", {{"0/windows/0/frame/width", "800"}}, false},
    {"OrderWithFraction", {{"0/windows/0/order", 1.5}}, false},
    {"OrderWrittenAsWholeDouble",
     {{"0/windows/0/order", 3.0}},
     true,
     [](const WorkspaceState& s) { EXPECT_EQ(s.windows.at(0).order, 3); }},
    {"ShortcutNumberBeyondInt", {{"0/shortcutNumber", 2147483648.0}}, false},
    {"DisplayIdNegative", {{"0/windows/0/displayID", -1}}, false},
    {"DisplayIdBeyond32Bits", {{"0/displaySignature/displays/0/id", 4294967296.0}}, false},
    {"DisplayIdLargest32Bit",
     {{"0/launches/0/preferredDisplayID", 4294967295.0}},
     true,
     [](const WorkspaceState& s) { EXPECT_EQ(s.launches.at(0).preferredDisplayID, 4294967295u); }},
    {"WorkspaceNotAnObject", {{"0", "Desk"}}, false},
};

// Carries no state; it exists to bind this parameter type to the test below.
class WorkspaceJsonReadTest : public ::testing::TestWithParam<Case> {};

// Decoding is all or nothing: one fault anywhere leaves no workspaces, and the caller learns the
// reason from `error`.
TEST_P(WorkspaceJsonReadTest, ReadsOrRejectsTheWholeFile) {
    const Case& c = GetParam();
    QString error;
    const auto states = WorkspaceJson::decodeStates(edited(c.edits), &error);
    // Prints the reader's message, which explains the failure when a document that should be
    // readable was refused.
    ASSERT_EQ(states.has_value(), c.readable) << error.toStdString();
    // A refusal must come with a message. The return keeps the lines below from dereferencing an
    // empty result.
    if (!states) {
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    ASSERT_EQ(states->size(), 1u);
    // Calling an empty std::function throws, so cases without a check have to be skipped here.
    if (c.check)
        c.check(states->front());
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkspaceJsonReadTest, ::testing::ValuesIn(cases),
                         [](const auto& row) { return std::string(row.param.name); });

// The list holds the good workspace followed by a damaged copy, so a reader that kept what it had
// read so far would wrongly succeed.
TEST(WorkspaceJsonDocumentTest, OneBadWorkspaceFailsTheWholeFile) {
    QJsonArray array = QJsonDocument::fromJson(baseDocument).array();
    // toObject() returns a separate value, so the change below does not touch the workspace
    // already in the array.
    QJsonObject bad = array.at(0).toObject();
    // insert() replaces the value of an existing key, so the copy still has its full set of keys
    // and only the date is at fault.
    bad.insert("createdAt", "yesterday");
    array.append(bad);
    EXPECT_FALSE(WorkspaceJson::decodeStates(QJsonDocument(array).toJson()));
}

TEST(WorkspaceJsonDocumentTest, RejectsWhatIsNotAnArrayOfWorkspaces) {
    for (const char* text : {"garbage", "", "{}", "null", "[1]", "[{}]"})
        EXPECT_FALSE(WorkspaceJson::decodeStates(text)) << text;
    // An empty array is a valid file without workspaces. It gives an empty list, which callers can
    // tell apart from the empty optional of a failed read.
    EXPECT_EQ(WorkspaceJson::decodeStates("[]"), std::vector<WorkspaceState>{});
}

TEST(WorkspaceJsonDocumentTest, ErrorNamesTheOffendingValue) {
    // The message must spell out the full path with indexes, in dotted form and starting at
    // "states", unlike the slash-separated path used for the edit. The rest of the wording is left
    // open.
    QString error;
    EXPECT_FALSE(WorkspaceJson::decodeStates(edited({{"0/windows/0/frame/x", "left"}}), &error));
    EXPECT_TRUE(error.contains("states[0].windows[0].frame.x")) << error.toStdString();
}

// The optional has three outcomes: true or false for settings that must be read with that value,
// and empty for text that must be refused.
struct SettingsCase {
    const char* name;
    const char* text;
    std::optional<bool> automationEnabled;
};

class SettingsReadTest : public ::testing::TestWithParam<SettingsCase> {};

// Presence is compared first and with an assertion, so once `settings` holds a value the
// expectation does too and can be dereferenced.
TEST_P(SettingsReadTest, Reads) {
    const std::optional<AppSettings> settings = WorkspaceJson::decodeSettings(GetParam().text);
    ASSERT_EQ(settings.has_value(), GetParam().automationEnabled.has_value());
    if (settings) {
        EXPECT_EQ(settings->automationEnabled, *GetParam().automationEnabled);
    }
}

// A missing or null key is refused, with no fallback to a default, and there is no conversion:
// neither the text "false" nor the number 0 counts as a boolean. Unknown keys are ignored, as in
// workspaces.
const SettingsCase settingsCases[] = {
    {"Off", R"({"automationEnabled": false})", false},
    {"OnWithUnknownKey", R"({"automationEnabled": true, "theme": "dark"})", true},
    {"Missing", R"({})", std::nullopt},
    {"Null", R"({"automationEnabled": null})", std::nullopt},
    {"NotBoolean", R"({"automationEnabled": "false"})", std::nullopt},
    {"NumberInsteadOfBoolean", R"({"automationEnabled": 0})", std::nullopt},
    {"Array", R"([{"automationEnabled": true}])", std::nullopt},
    {"Garbage", "garbage", std::nullopt},
};

// The prefix "Cases" can be used again because the full test name also includes the fixture's
// name.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsReadTest, ::testing::ValuesIn(settingsCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
