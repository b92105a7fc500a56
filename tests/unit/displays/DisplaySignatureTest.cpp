/*
 * Checks the two ways a saved display signature is compared with the current one. The layout match
 * is a yes or no answer based on sizes within a tolerance, and the similarity score is a number
 * built from the display counts and from how well each saved display is found again. Both are
 * driven by tables whose signatures come from the shared helpers. NaN sizes appear in both, since
 * they must not count as equal to anything.
 */
#include "model/DisplaySignature.h"

#include "tests/unit/displays/DisplayTestData.h"

#include <gtest/gtest.h>
#include <limits>

namespace pellory::test {
namespace {

using test::PrintTo;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Size {
    double width;
    double height;
};

// Moving x by 100 keeps every display but the first away from (0, 0), so makeDisplay marks just
// one as primary. The displays may overlap, which has no effect on a comparison of sizes.
DisplaySignature sized(std::vector<Size> sizes) {
    std::vector<DisplayDescriptor> displays;
    quint32 id = 1;
    double x = 0;
    for (const Size& size : sizes) {
        displays.push_back(makeDisplay(id++, "Display", size.width, size.height, x, 0));
        x += 100;
    }
    return makeSignature(displays);
}

struct LayoutCase {
    const char* name;
    std::vector<Size> saved;
    std::vector<Size> current;
    double tolerance;
    bool matches;
};

class MatchesLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MatchesLayout, ComparesSortedSizes) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(sized(c.saved).matchesLayout(sized(c.current), c.tolerance), c.matches);
}

// Both sides are sorted by width and then compared pair by pair, with a difference equal to the
// tolerance still accepted. The sort is stable and ignores height: two displays 1920 wide stay in
// listed order, so 1080 then 1200 does not match 1200 then 1080. In HeightIsNoSortKey the width
// 1921 sorts after 1920, which pairs height 1200 with 1080 and fails although each display has a
// close partner.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchesLayout,
    ::testing::Values(
        LayoutCase{"EmptySavedNeverMatches", {}, {}, 2, false},
        LayoutCase{"EmptySavedAgainstDisplays", {}, {{1920, 1080}}, 2, false},
        LayoutCase{"CountsDiffer", {{1920, 1080}}, {{1920, 1080}, {1920, 1080}}, 2, false},
        LayoutCase{"SameSizes", {{1920, 1080}, {2560, 1440}}, {{1920, 1080}, {2560, 1440}}, 2, true},
        LayoutCase{"PairedByWidthWhateverTheOrder",
                   {{1920, 1080}, {2560, 1440}},
                   {{2560, 1440}, {1921, 1079}},
                   2,
                   true},
        LayoutCase{"EqualWidthsKeepDisplayOrder",
                   {{1920, 1080}, {1920, 1200}},
                   {{1920, 1200}, {1920, 1080}},
                   2,
                   false},
        LayoutCase{"HeightIsNoSortKey", {{1920, 1200}, {1920, 1080}}, {{1921, 1200}, {1920, 1080}}, 2, false},
        LayoutCase{"StableAmongThree",
                   {{1920, 1200}, {1280, 800}, {1920, 1080}},
                   {{1280, 800}, {1920, 1200}, {1920, 1080}},
                   2,
                   true},
        LayoutCase{"WidthExactlyAtTolerance", {{1920, 1080}}, {{1922, 1080}}, 2, true},
        LayoutCase{"WidthJustBeyondTolerance", {{1920, 1080}}, {{1922.0001, 1080}}, 2, false},
        LayoutCase{"HeightExactlyAtTolerance", {{1920, 1080}}, {{1920, 1078}}, 2, true},
        LayoutCase{"HeightJustBeyondTolerance", {{1920, 1080}}, {{1920, 1077.9999}}, 2, false},
        LayoutCase{"ZeroToleranceNeedsEqualSizes", {{1920, 1080}}, {{1920, 1080}}, 0, true},
        LayoutCase{"NaNWidthFails", {{1920, 1080}}, {{nan, 1080}}, 2, false},
        LayoutCase{"NaNHeightFails", {{1920, 1080}}, {{1920, nan}}, 2, false},
        LayoutCase{"NaNInSavedFails", {{nan, nan}}, {{1920, 1080}}, 2, false}),
    CaseName());

// Id, name, origin, primary flag and scale all differ here, so using any of them in the match
// would fail this test.
TEST(MatchesLayout, IgnoresEverythingButSizes) {
    const DisplaySignature saved = makeSignature({makeDisplay(1, "Laptop", 1512, 982, 0, 0, 2.0)});
    const DisplaySignature current = makeSignature({makeDisplay(77, "Other", 1512, 982, -300, 40, 1.0)});
    EXPECT_TRUE(saved.matchesLayout(current, 2.0));
}

struct ScoreCase {
    const char* name;
    std::vector<DisplayDescriptor> saved;
    std::vector<DisplayDescriptor> current;
    double score;
};

class SimilarityScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(SimilarityScore, AddsCountAndMatchPoints) {
    const ScoreCase& c = GetParam();
    EXPECT_EQ(makeSignature(c.saved).similarityScore(makeSignature(c.current)), c.score);
}

// Namespace-scope objects in an unnamed namespace, so a display of the same name but another size
// in another test source does not clash with this one.
const DisplayDescriptor laptop = makeDisplay(1, "Built-in Display", 1512, 982);
const DisplayDescriptor studio = makeDisplay(2, "Studio", 2560, 1440, 1512, 0);

// Equal counts give 40 points, a difference of one gives 10 and a difference of two gives 0. Each
// saved display then adds 20 if its id is found, or if name (ignoring case) and size both agree,
// and 10 for size alone. A name alone adds nothing. Two identical displays against two give 40 +
// 20 + 20 = 80. Size allows a difference of 2, so 1514x984 still matches 1512x982. A current
// display may be counted for several saved ones, and an empty side scores 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimilarityScore,
    ::testing::Values(
        ScoreCase{"SameIdentifier", {laptop}, {makeDisplay(1, "Renamed", 800, 600)}, 60},
        ScoreCase{
            "NewIdentifierSameNameOtherCase", {laptop}, {makeDisplay(9, "BUILT-IN display", 1513, 981)}, 60},
        ScoreCase{"NonAsciiNameOtherCase",
                  {makeDisplay(1, "Écran", 1920, 1080)},
                  {makeDisplay(9, "éCRAN", 1920, 1080)},
                  60},
        ScoreCase{"SizeOnly", {laptop}, {makeDisplay(9, "Projector", 1514, 984)}, 50},
        ScoreCase{"SameNameSizeOff", {laptop}, {makeDisplay(9, "Built-in Display", 1514.5, 982)}, 40},
        ScoreCase{"NothingAlike", {laptop}, {makeDisplay(9, "Projector", 800, 600)}, 40},
        ScoreCase{"OneMoreCurrent", {laptop}, {laptop, studio}, 30},
        ScoreCase{"OneFewerCurrent", {laptop, studio}, {laptop}, 10 + 20 + 0},
        ScoreCase{"TwoSavedFourCurrent",
                  {laptop, studio},
                  {laptop, studio, makeDisplay(3, "A", 10, 10, 9, 9), makeDisplay(4, "B", 10, 10, 9, 9)},
                  0 + 20 + 20},
        ScoreCase{"CurrentDisplayServesSeveral",
                  {makeDisplay(1, "A", 1920, 1080), makeDisplay(2, "B", 1920, 1080, 1920, 0)},
                  {makeDisplay(9, "C", 1920, 1080)},
                  10 + 10 + 10},
        ScoreCase{
            "IdentifierWinsOverNaNSize", {makeDisplay(1, "A", nan, nan)}, {makeDisplay(1, "A", 10, 10)}, 60},
        ScoreCase{"NaNSizeNeverMatchesBySize",
                  {makeDisplay(1, "A", nan, 1080)},
                  {makeDisplay(2, "A", nan, 1080)},
                  40},
        ScoreCase{"EmptySaved", {}, {laptop, studio}, 0}, ScoreCase{"EmptyCurrent", {laptop, studio}, {}, 0},
        ScoreCase{"Highest", {laptop, studio}, {laptop, studio}, 80}),
    CaseName());

} // namespace
} // namespace pellory::test
