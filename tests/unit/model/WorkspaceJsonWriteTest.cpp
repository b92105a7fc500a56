/*
 * Pins the JSON text that WorkspaceJson writes for workspaces and settings, and checks that its
 * own decoder reads that text back. One small workspace is compared with a literal in full. The
 * other workspace tests encode, in places edit the parsed object to imitate an older or incomplete
 * file, decode, and inspect the result. Throughout, an absent optional leaves no key, while an
 * empty list or string is still written.
 */
#include "model/WorkspaceJson.h"
#include "tests/fakes/SampleWorkspaces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace pellory::test {
namespace {

// Holds the values spelled out in smallWorkspaceText, so a change here needs the same change
// there. Later tests also use it as a valid starting point and rely on shortcutNumber being unset.
WorkspaceState smallWorkspace() {
    WorkspaceState state;
    state.id = QUuid("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");
    state.name = "Desk";
    state.icon = "rectangle.3.group";
    state.accentHex = "#5B8CFF";
    // 11:30:00.999 at two hours east of UTC must come out as 09:30:00Z: the offset is subtracted
    // and the fraction cut off. Rounding would give 09:30:01Z.
    state.createdAt = QDateTime(QDate(2024, 5, 1), QTime(11, 30, 0, 999), QTimeZone(2 * 3600));
    state.updatedAt = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 5, 250), QTimeZone::utc());
    // Only the first launch has a display number, so preferredDisplayID appears once in the text.
    // The second has no URLs either, yet its urls key is written as an empty array.
    state.launches = {{QUuid("{0f0e0d0c-0b0a-0908-0706-050403020100}"),
                       "firefox-esr",
                       "Firefox",
                       {"https://example.org/a/b"},
                       7u},
                      {QUuid("{00000000-0000-0000-0000-00000000abcd}"), "xterm", "XTerm", {}, std::nullopt}};
    // The fraction in 800.5 is kept, while whole doubles such as 600 are written without a decimal
    // point. The empty optional before the order number leaves no key.
    state.windows = {{QUuid("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"),
                      "xterm",
                      "XTerm",
                      "~",
                      {0, 28, 800.5, 600},
                      std::nullopt,
                      0}};
    // The multiplication sign is outside ASCII and is expected as plain UTF-8, not as an escape
    // sequence.
    state.displaySignature = {"DP-1 1920×1080", {{7u, "DP-1", 1920, 1080, 0, 0, true, 1.0}}};
    state.automationRules = {{QUuid("{11111111-2222-3333-4444-555555555555}"),
                              AutomationTriggerKind::wakeFromSleep, true, RestoreBehavior::full}};
    return state;
}

// Keys sorted at every level, upper-case UUIDs, whole UTC seconds, absent optionals left out.
const char* const smallWorkspaceText = R"([
    {
        "accentHex": "#5B8CFF",
        "automationRules": [
            {
                "behavior": "Full Restore",
                "id": "11111111-2222-3333-4444-555555555555",
                "isEnabled": true,
                "kind": "wakeFromSleep"
            }
        ],
        "closedBundleIdentifiers": [
        ],
        "createdAt": "2024-05-01T09:30:00Z",
        "displaySignature": {
            "displays": [
                {
                    "height": 1080,
                    "id": 7,
                    "isPrimary": true,
                    "name": "DP-1",
                    "originX": 0,
                    "originY": 0,
                    "scaleFactor": 1,
                    "width": 1920
                }
            ],
            "summary": "DP-1 1920×1080"
        },
        "icon": "rectangle.3.group",
        "id": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8",
        "launches": [
            {
                "appName": "Firefox",
                "bundleIdentifier": "firefox-esr",
                "id": "0F0E0D0C-0B0A-0908-0706-050403020100",
                "preferredDisplayID": 7,
                "urls": [
                    "https://example.org/a/b"
                ]
            },
            {
                "appName": "XTerm",
                "bundleIdentifier": "xterm",
                "id": "00000000-0000-0000-0000-00000000ABCD",
                "urls": [
                ]
            }
        ],
        "name": "Desk",
        "notes": "",
        "updatedAt": "2024-05-01T09:30:05Z",
        "windows": [
            {
                "appName": "XTerm",
                "bundleIdentifier": "xterm",
                "frame": {
                    "height": 600,
                    "width": 800.5,
                    "x": 0,
                    "y": 28
                },
                "id": "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE",
                "order": 0,
                "title": "~"
            }
        ]
    }
]
)";

// Indentation, key order, the two-line form of empty arrays and the final line feed all count
// here. A failure means the file form changed, even if the decoder still accepts it.
TEST(WorkspaceJsonWriteTest, WritesTheExactFileForm) {
    EXPECT_EQ(QString::fromUtf8(WorkspaceJson::encodeStates({smallWorkspace()})).toStdString(),
              smallWorkspaceText);
}

TEST(WorkspaceJsonWriteTest, WritesTheShortcutNumberWhenPresent) {
    WorkspaceState state = smallWorkspace();
    state.shortcutNumber = 4;
    const QJsonObject object =
        QJsonDocument::fromJson(WorkspaceJson::encodeStates({state})).array().at(0).toObject();
    EXPECT_EQ(object.value("shortcutNumber"), QJsonValue(4));
}

TEST(WorkspaceJsonWriteTest, RoundTripKeepsEverythingButFractionsOfASecond) {
    std::vector<WorkspaceState> states = {sampleWorkspace("Desk", 5), sampleWorkspace("Couch", 0)};
    states[1].shortcutNumber.reset();
    states[1].notes.clear();
    // Encoding drops these 750 ms, so the expected value is moved back by the same amount after
    // decoding. The two numbers must stay equal.
    states[0].createdAt = states[0].createdAt.addMSecs(750);
    // 1/3 has no finite decimal form and -1e-9 is tiny, so these numbers reveal digits lost in the
    // text.
    states[0].windows[1].frame = {0.1, -1e-9, 1.0 / 3.0, 123456789.125};

    const auto decoded = WorkspaceJson::decodeStates(WorkspaceJson::encodeStates(states));
    ASSERT_TRUE(decoded);
    states[0].createdAt = states[0].createdAt.addMSecs(-750);
    EXPECT_EQ(*decoded, states);
}

TEST(WorkspaceJsonWriteTest, LegacyUrlIsWrittenBackAsUrls) {
    // Imitates an older launch: a single url string in place of the urls list, and no id.
    QJsonObject launch{
        {"appName", "Firefox"}, {"bundleIdentifier", "firefox"}, {"url", "https://old.example/"}};
    QJsonObject workspace =
        QJsonDocument::fromJson(WorkspaceJson::encodeStates({smallWorkspace()})).array().at(0).toObject();
    workspace.insert("launches", QJsonArray{launch});
    const auto decoded = WorkspaceJson::decodeStates(QJsonDocument(QJsonArray{workspace}).toJson());
    ASSERT_TRUE(decoded);

    const QJsonObject written = QJsonDocument::fromJson(WorkspaceJson::encodeStates(*decoded))
                                    .array()
                                    .at(0)["launches"][0]
                                    .toObject();
    EXPECT_EQ(written.value("urls"), QJsonArray{"https://old.example/"});
    EXPECT_FALSE(written.contains("url"));
    // A launch read without an id is given a non-null one.
    EXPECT_FALSE(decoded->front().launches.front().id.isNull());
}

TEST(WorkspaceJsonWriteTest, MissingOptionalsAreWrittenBackAsEmptyButShortcutStaysAbsent) {
    QJsonObject workspace =
        QJsonDocument::fromJson(WorkspaceJson::encodeStates({smallWorkspace()})).array().at(0).toObject();
    for (const char* key : {"notes", "closedBundleIdentifiers", "automationRules"})
        workspace.remove(key);
    const auto decoded = WorkspaceJson::decodeStates(QJsonDocument(QJsonArray{workspace}).toJson());
    ASSERT_TRUE(decoded);

    const QJsonObject written =
        QJsonDocument::fromJson(WorkspaceJson::encodeStates(*decoded)).array().at(0).toObject();
    // A missing key reads as undefined, which equals neither an empty string nor an empty array,
    // so these checks prove that the keys are written.
    EXPECT_EQ(written.value("notes"), QJsonValue(""));
    EXPECT_EQ(written.value("closedBundleIdentifiers"), QJsonArray());
    EXPECT_EQ(written.value("automationRules"), QJsonArray());
    EXPECT_FALSE(written.contains("shortcutNumber"));
}

// A value JSON cannot hold must not make the whole file unreadable on the next start.
TEST(WorkspaceJsonWriteTest, UnwritableValuesStillGiveAReadableFile) {
    WorkspaceState state = smallWorkspace();
    // JSON has no form for NaN or infinity. After the round trip both numbers are 0, and the
    // invalid date set below becomes the epoch.
    state.windows[0].frame.x = std::numeric_limits<double>::quiet_NaN();
    state.windows[0].frame.width = std::numeric_limits<double>::infinity();
    state.updatedAt = QDateTime();
    const auto decoded = WorkspaceJson::decodeStates(WorkspaceJson::encodeStates({state}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->front().windows[0].frame.x, 0.0);
    EXPECT_EQ(decoded->front().windows[0].frame.width, 0.0);
    EXPECT_EQ(decoded->front().updatedAt, QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
}

TEST(WorkspaceJsonWriteTest, EmptyListIsAnEmptyArray) {
    // The decoder's optional is compared with a vector directly, so a failed decode, which holds
    // no value, fails here too.
    EXPECT_EQ(WorkspaceJson::decodeStates(WorkspaceJson::encodeStates({})), std::vector<WorkspaceState>{});
}

// The text is checked with false and the round trip with true, so both values are covered.
TEST(SettingsWriteTest, WritesTheOneKey) {
    EXPECT_EQ(WorkspaceJson::encodeSettings(AppSettings{false}).toStdString(),
              "{\n    \"automationEnabled\": false\n}\n");
    EXPECT_EQ(WorkspaceJson::decodeSettings(WorkspaceJson::encodeSettings(AppSettings{true})),
              AppSettings{true});
}

} // namespace
} // namespace pellory::test
