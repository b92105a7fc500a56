/*
 * Checks the three-way merge of workspace lists, where base is the last common list, theirs the
 * one changed elsewhere and mine the one held here. Each case writes its lists as short labels,
 * which are turned into workspaces, merged, and turned back into labels through the notes field.
 * The comparison covers order as well as content.
 */
#include "store/StatesMerge.h"

#include "tests/fakes/SampleWorkspaces.h"

#include <gtest/gtest.h>
#include <map>

namespace pellory::test {
namespace {

/** Workspaces by letter; a trailing ' marks a changed version of the same workspace. */
WorkspaceState ws(const QString& label) {
    // Static, so that the same letter gets the same id in all three lists; the merge could not
    // match the versions otherwise.
    static std::map<QString, QUuid> ids;
    // "A", "A'" and "A''" all give "A" and so share one id.
    const QString letter = label.left(1);
    if (!ids.count(letter))
        ids[letter] = QUuid::createUuid();
    WorkspaceState state = sampleWorkspace(letter);
    state.id = ids[letter];
    state.notes = label; // "A" and "A'" differ only here
    return state;
}

std::vector<WorkspaceState> list(const QStringList& labels) {
    std::vector<WorkspaceState> states;
    for (const QString& label : labels)
        states.push_back(ws(label));
    return states;
}

struct MergeCase {
    const char* name;
    QStringList base, theirs, mine, merged;
};

std::ostream& operator<<(std::ostream& os, const MergeCase& c) {
    return os << c.name;
}

class StatesMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(StatesMergeTest, Merged) {
    const MergeCase& c = GetParam();
    const std::vector<WorkspaceState> merged = mergeStates(list(c.base), list(c.theirs), list(c.mine));
    QStringList labels;
    for (const WorkspaceState& state : merged)
        labels << state.notes;
    EXPECT_EQ(labels, c.merged);
}

// In the last case Y and X are new elsewhere and lead; A was deleted here but edited there, so A'
// survives; D is new here; B was deleted there and unchanged here, so it goes; C was edited only
// here, so C' stays.
const MergeCase mergeCases[] = {
    {"NothingChangedElsewhere", {"A", "B"}, {"A", "B"}, {"C", "A'"}, {"C", "A'"}},
    {"TheirNewWorkspaceIsKeptInFront", {"A"}, {"X", "A"}, {"C", "A"}, {"X", "C", "A"}},
    {"TheirEditWinsOverNoChangeHere", {"A", "B"}, {"A'", "B"}, {"A", "B"}, {"A'", "B"}},
    {"OurEditWinsOverTheirs", {"A", "B"}, {"A'", "B"}, {"A''", "B"}, {"A''", "B"}},
    {"TheirDeleteOfAnUnchangedOne", {"A", "B"}, {"B"}, {"A", "B'"}, {"B'"}},
    {"OurEditSurvivesTheirDelete", {"A", "B"}, {"B"}, {"A'", "B"}, {"A'", "B"}},
    {"OurDeleteStaysDeleted", {"A", "B"}, {"A", "B", "X"}, {"B"}, {"X", "B"}},
    {"TheirEditSurvivesOurDelete", {"A", "B"}, {"A'", "B"}, {"B"}, {"A'", "B"}},
    {"EverythingAtOnce",
     {"A", "B", "C"},
     {"Y", "X", "A'", "C"},
     {"D", "B", "C'"},
     {"Y", "X", "A'", "D", "C'"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StatesMergeTest, ::testing::ValuesIn(mergeCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
