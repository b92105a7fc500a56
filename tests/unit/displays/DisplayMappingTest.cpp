/*
 * Checks how saved displays are paired with the ones now connected when ids, names, sizes or
 * positions have changed. The mapping is built in passes that go from the surest sign to the
 * weakest: same id, same name and size, same size, primary to primary, and last the order of
 * positions. A display paired in one pass is out of reach for the later ones, so each case is set
 * up to leave its pair to a particular pass.
 */
#include "displays/DisplayRemapper.h"
#include "tests/unit/displays/DisplayTestData.h"

#include <gtest/gtest.h>
#include <map>

namespace pellory::test {
namespace {

using test::PrintTo;

using Pairs = std::map<quint32, quint32>;

// Copies the mapping into a std::map, so that comparison and failure output do not depend on the
// container's own order.
Pairs pairsOf(const DisplayRemapper::DisplayMapping& mapping) {
    Pairs pairs;
    for (auto it = mapping.begin(); it != mapping.end(); ++it)
        pairs[it.key()] = it.value();
    return pairs;
}

// The expected pairs run from saved id to current id; a display without a partner is simply
// absent.
struct MappingCase {
    const char* name;
    std::vector<DisplayDescriptor> saved;
    std::vector<DisplayDescriptor> current;
    Pairs expected;
};

class BuildDisplayMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(BuildDisplayMapping, PairsInFivePasses) {
    const MappingCase& c = GetParam();
    EXPECT_EQ(pairsOf(DisplayRemapper::buildDisplayMapping(c.saved, c.current)), c.expected);
}

// The laptop sits at the origin and the studio display starts at its right edge, x 1512.
const DisplayDescriptor laptop = makeDisplay(1, "Built-in Display", 1512, 982);
const DisplayDescriptor studio = makeDisplay(2, "Studio", 2560, 1440, 1512, 0);

// In CurrentPrimaryAlreadyTaken, saved 2 takes current 9 by size, so when saved 1 looks for the
// current primary it is gone, and 1 gets 8 by position. The position cases use sizes that differ
// on both sides and put no display at the origin, which leaves the earlier passes nothing to pair.
// PositionSortsByX orders the saved ones 10, 11 and the current ones 21, 20, giving 10 to 21 and
// 11 to 20. Equal x falls back to y, and full ties keep the list order, so the sort must be
// stable.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildDisplayMapping,
    ::testing::Values(
        MappingCase{"Identity", {laptop, studio}, {laptop, studio}, {{1, 1}, {2, 2}}},
        MappingCase{"IdentityWhateverTheOrder", {laptop, studio}, {studio, laptop}, {{1, 1}, {2, 2}}},
        // Pass 2 prefers the renamed monitor over an earlier one of the same size.
        MappingCase{"NewIdentifierSameNameAnyCase",
                    {laptop, studio},
                    {laptop, makeDisplay(6, "Other", 2560, 1440, -2560, 0),
                     makeDisplay(5, "STUDIO", 2561, 1439, 1512, 0)},
                    {{1, 1}, {2, 5}}},
        MappingCase{"SameNameButSizeOffFallsToPosition",
                    {laptop, studio},
                    {laptop, makeDisplay(5, "Studio", 2563, 1440, 1512, 0)},
                    {{1, 1}, {2, 5}}},
        MappingCase{"OtherMonitorOfSameSize",
                    {laptop, studio},
                    {laptop, makeDisplay(6, "Other", 2562, 1442, 1512, 0)},
                    {{1, 1}, {2, 6}}},
        MappingCase{"OtherMonitorByPosition",
                    {laptop, studio},
                    {laptop, makeDisplay(3, "Projector", 1280, 800, 1512, 0)},
                    {{1, 1}, {2, 3}}},
        // Without pass 4 the position pass would pair 1 -> 8 and 2 -> 9.
        MappingCase{"PrimaryToPrimary",
                    {makeDisplay(1, "A", 1920, 1080), makeDisplay(2, "B", 1920, 1080, 1920, 0)},
                    {makeDisplay(9, "C", 2560, 1440), makeDisplay(8, "D", 1000, 800, -1000, 0)},
                    {{1, 9}, {2, 8}}},
        MappingCase{"CurrentPrimaryAlreadyTaken",
                    {makeDisplay(1, "A", 1920, 1080), makeDisplay(2, "B", 2560, 1440, 1920, 0)},
                    {makeDisplay(9, "C", 2560, 1440), makeDisplay(8, "D", 1280, 1024, 2560, 0)},
                    {{2, 9}, {1, 8}}},
        MappingCase{"PositionSortsByX",
                    {makeDisplay(10, "X", 1920, 1080, -1920, 0), makeDisplay(11, "Y", 2560, 1440, 1512, 0)},
                    {makeDisplay(20, "P", 3000, 2000, 1512, 0), makeDisplay(21, "Q", 1440, 900, -1440, 200)},
                    {{10, 21}, {11, 20}}},
        MappingCase{"PositionSortsByYForEqualX",
                    {makeDisplay(10, "X", 1000, 1000, 100, 0), makeDisplay(11, "Y", 1100, 1100, 100, -500)},
                    {makeDisplay(20, "P", 1200, 1200, 200, 0), makeDisplay(21, "Q", 1300, 1300, 200, -800)},
                    {{11, 21}, {10, 20}}},
        MappingCase{"PositionTiesKeepListOrder",
                    {makeDisplay(10, "X", 1000, 1000, 5, 5), makeDisplay(11, "Y", 1100, 1100, 5, 5)},
                    {makeDisplay(20, "P", 1200, 1200, 5, 5), makeDisplay(21, "Q", 1300, 1300, 5, 5)},
                    {{10, 20}, {11, 21}}},
        MappingCase{"MoreSavedThanCurrent",
                    {laptop, studio, makeDisplay(3, "Side", 1080, 1920, -1080, 0)},
                    {laptop},
                    {{1, 1}}},
        MappingCase{"MoreCurrentThanSaved", {laptop}, {makeDisplay(4, "X", 10, 10, 5, 5), laptop}, {{1, 1}}},
        MappingCase{"NoSaved", {}, {laptop}, {}}, MappingCase{"NoCurrent", {laptop, studio}, {}, {}}),
    CaseName());

// Saved 1 takes current 7, and saved 2 must then stay unpaired although a second entry with id 7
// remains in the list. What counts as taken is therefore the id and not the place in the list;
// tracking places would add the pair 2 to 7.
TEST(BuildDisplayMapping, EveryCurrentDisplayPairedAtMostOnce) {
    // Repeated ids on either side (a damaged file) must not pair a current display twice.
    const std::vector<DisplayDescriptor> saved = {makeDisplay(1, "A", 100, 100, 0, 0),
                                                  makeDisplay(1, "A", 100, 100, 5, 0),
                                                  makeDisplay(2, "B", 300, 300, 9, 0)};
    const std::vector<DisplayDescriptor> current = {makeDisplay(7, "C", 500, 500, 0, 0),
                                                    makeDisplay(7, "C", 500, 500, 1, 0)};
    const Pairs pairs = pairsOf(DisplayRemapper::buildDisplayMapping(saved, current));
    EXPECT_EQ(pairs, (Pairs{{1, 7}}));
}

} // namespace
} // namespace pellory::test
