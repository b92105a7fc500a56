/*
 * Checks that the hash of a workspace record follows its equality. A table of named mutations
 * drives one parameterized test: a row changes a copy of the sample workspace, and both the value
 * and its hash must then differ from the original. A second test goes the other way, with values
 * that are stored differently yet compare equal and so must hash alike. The last two tests pin the
 * distinct-app count and the contents of the default automation rules.
 */
#include "model/RecordHash.h"

#include "tests/fakes/SampleWorkspaces.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// One row of the table: `name` becomes the test's suffix and `change` edits the workspace it is
// given in place. The unnamed namespace keeps this type apart from the `Case` types of other test
// files.
struct Case {
    const char* name;
    std::function<void(WorkspaceState&)> change;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of `Case`. Without it a failure would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Every stored field, nested ones included, takes part in the hash (as in equality).
const Case changes[] = {
    {"Id", [](WorkspaceState& s) { s.id = QUuid::createUuid(); }},
    {"Name", [](WorkspaceState& s) { s.name += "x"; }},
    {"Icon", [](WorkspaceState& s) { s.icon = "bolt.fill"; }},
    {"AccentHex", [](WorkspaceState& s) { s.accentHex = "#000000"; }},
    {"CreatedAt", [](WorkspaceState& s) { s.createdAt = s.createdAt.addSecs(1); }},
    {"UpdatedAt", [](WorkspaceState& s) { s.updatedAt = s.updatedAt.addSecs(1); }},
    {"LaunchId", [](WorkspaceState& s) { s.launches[0].id = QUuid::createUuid(); }},
    {"LaunchBundleIdentifier", [](WorkspaceState& s) { s.launches[0].bundleIdentifier = "chromium"; }},
    {"LaunchAppName", [](WorkspaceState& s) { s.launches[0].appName = "Chromium"; }},
    {"LaunchUrls", [](WorkspaceState& s) { s.launches[0].urls.removeLast(); }},
    {"LaunchPreferredDisplayAbsent", [](WorkspaceState& s) { s.launches[0].preferredDisplayID.reset(); }},
    {"LaunchPreferredDisplayZero", [](WorkspaceState& s) { s.launches[1].preferredDisplayID = 0; }},
    {"LaunchOrder", [](WorkspaceState& s) { std::swap(s.launches[0], s.launches[1]); }},
    {"ClosedBundleIdentifiers", [](WorkspaceState& s) { s.closedBundleIdentifiers.clear(); }},
    {"WindowId", [](WorkspaceState& s) { s.windows[0].id = QUuid::createUuid(); }},
    {"WindowBundleIdentifier", [](WorkspaceState& s) { s.windows[0].bundleIdentifier = "x"; }},
    {"WindowAppName", [](WorkspaceState& s) { s.windows[0].appName = "x"; }},
    {"WindowTitle", [](WorkspaceState& s) { s.windows[0].title = "x"; }},
    {"WindowFrameX", [](WorkspaceState& s) { s.windows[0].frame.x += 1; }},
    {"WindowFrameY", [](WorkspaceState& s) { s.windows[0].frame.y += 1; }},
    {"WindowFrameWidth", [](WorkspaceState& s) { s.windows[0].frame.width += 1; }},
    {"WindowFrameHeight", [](WorkspaceState& s) { s.windows[0].frame.height += 1; }},
    {"WindowDisplayId", [](WorkspaceState& s) { s.windows[0].displayID.reset(); }},
    {"WindowOrder", [](WorkspaceState& s) { s.windows[0].order = 9; }},
    {"WindowSequence", [](WorkspaceState& s) { std::swap(s.windows[0], s.windows[1]); }},
    {"SignatureSummary", [](WorkspaceState& s) { s.displaySignature.summary = "No displays"; }},
    {"DisplayId", [](WorkspaceState& s) { s.displaySignature.displays[0].id = 5; }},
    {"DisplayName", [](WorkspaceState& s) { s.displaySignature.displays[0].name = "x"; }},
    {"DisplayWidth", [](WorkspaceState& s) { s.displaySignature.displays[0].width = 1; }},
    {"DisplayHeight", [](WorkspaceState& s) { s.displaySignature.displays[0].height = 1; }},
    {"DisplayOriginX", [](WorkspaceState& s) { s.displaySignature.displays[0].originX = 1; }},
    {"DisplayOriginY", [](WorkspaceState& s) { s.displaySignature.displays[0].originY = 1; }},
    {"DisplayIsPrimary", [](WorkspaceState& s) { s.displaySignature.displays[0].isPrimary = false; }},
    {"DisplayScaleFactor", [](WorkspaceState& s) { s.displaySignature.displays[0].scaleFactor = 1.5; }},
    {"Notes", [](WorkspaceState& s) { s.notes.clear(); }},
    {"ShortcutNumber", [](WorkspaceState& s) { s.shortcutNumber = 4; }},
    {"ShortcutNumberAbsent", [](WorkspaceState& s) { s.shortcutNumber.reset(); }},
    {"RuleId", [](WorkspaceState& s) { s.automationRules[0].id = QUuid::createUuid(); }},
    {"RuleKind", [](WorkspaceState& s) { s.automationRules[0].kind = AutomationTriggerKind::wakeFromSleep; }},
    {"RuleIsEnabled", [](WorkspaceState& s) { s.automationRules[0].isEnabled = true; }},
    {"RuleBehavior", [](WorkspaceState& s) { s.automationRules[0].behavior = RestoreBehavior::launchOnly; }},
    {"RuleOrder", [](WorkspaceState& s) { std::swap(s.automationRules[0], s.automationRules[1]); }},
};

class RecordHashTest : public ::testing::TestWithParam<Case> {};

// Both hashes use the same seed, so a difference can come only from the value. Rows that call
// createUuid() produce another id on each run, hence another hash.
TEST_P(RecordHashTest, ChangingTheFieldChangesTheValueAndItsHash) {
    // The rows index straight into this sample, so it needs at least two launches, two windows,
    // two automation rules and one display. Its values must also differ from those the rows
    // assign, for example a shortcut number that is set and is not 4.
    const WorkspaceState original = sampleWorkspace("Desk", 3);
    WorkspaceState changed = original;
    GetParam().change(changed);
    // Proves that the row really altered something. A row that assigned the value already present
    // would otherwise be blamed on the hash.
    ASSERT_NE(changed, original);
    EXPECT_NE(qHash(changed, 17), qHash(original, 17));
}

// GoogleTest requires these names to be unique within the suite and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Fields, RecordHashTest, ::testing::ValuesIn(changes),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RecordHashEqualityTest, EqualValuesHashEqually) {
    const WorkspaceState original = sampleWorkspace("Desk", 3);
    WorkspaceState same = original;
    // Equal by value although stored differently: the same instant in another zone, zero of either sign.
    same.createdAt = original.createdAt.toOffsetFromUtc(3600);
    // Negative zero compares equal to positive zero but has another bit pattern, so a hash over
    // the raw bytes would tell them apart.
    same.windows[0].frame.x = -0.0;
    // A second copy of the original, not of `same`, so the pair differs in the zone of createdAt
    // as well as in the sign of the zero.
    WorkspaceState zero = original;
    zero.windows[0].frame.x = 0.0;
    ASSERT_EQ(same, zero);
    EXPECT_EQ(qHash(same, 3), qHash(zero, 3));

    // The two originals collapse into one entry and `same` adds the second. That needs a sample
    // whose first window has a nonzero x, or `same` would equal the original.
    QSet<WorkspaceState> set{original, original, same};
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(qHash(AppSettings{true}), qHash(AppSettings{true}));
    EXPECT_NE(qHash(AppSettings{true}), qHash(AppSettings{false}));
}

// Three launches with two distinct identifiers count as 2. The identifier and the app name are the
// same text in each launch, so the test does not tell which of them is counted.
TEST(RecordTest, AppCountCountsDistinctApps) {
    WorkspaceState state;
    for (const char* app : {"com.apple.Safari", "com.apple.Safari", "com.apple.mail"})
        state.launches.push_back({QUuid::createUuid(), app, app, {}, std::nullopt});
    EXPECT_EQ(state.appCount(), 2);
}

TEST(RecordTest, DefaultRulesAreFreshAndOnlyWakeRestoresFully) {
    const auto first = AutomationRule::defaults();
    const auto second = AutomationRule::defaults();
    // Stops the test before the loop indexes into a list of another length.
    ASSERT_EQ(first.size(), 4u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Pins the order too: the rule at position i must have the trigger kind at position i of
        // the list of kinds.
        EXPECT_EQ(first[i].kind, allAutomationTriggerKinds[i]);
        EXPECT_FALSE(first[i].isEnabled);
        // Ids are made per call, so two sets of defaults never share one at the same position.
        EXPECT_NE(first[i].id, second[i].id);
        // Comparing two booleans checks both directions: the wake rule restores fully, and a rule
        // of another kind must not.
        EXPECT_EQ(first[i].behavior == RestoreBehavior::full,
                  first[i].kind == AutomationTriggerKind::wakeFromSleep);
    }
}

} // namespace
} // namespace pellory::test
