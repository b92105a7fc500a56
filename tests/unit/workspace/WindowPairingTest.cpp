#include "workspace/WindowPairing.h"

#include <gtest/gtest.h>

namespace pellory {
namespace {

struct PairingCase {
    const char* name;
    std::vector<QString> saved;               ///< titles, front first
    std::vector<std::optional<QString>> live; ///< titles, front first
    std::vector<std::optional<std::size_t>> pairs;
};

class PairingTest : public testing::TestWithParam<PairingCase> {};

TEST_P(PairingTest, ExactTitleFirstThenPosition) {
    const PairingCase& c = GetParam();
    EXPECT_EQ(pairWindows(c.saved, c.live), c.pairs);
}

const QString A = QStringLiteral("Notes — A");
const QString B = QStringLiteral("Notes — B");
const QString C = QStringLiteral("Notes — C");
constexpr std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Pairs, PairingTest,
    testing::Values(
        // The live order swapped (activating the app raised its back window): titles keep each in place.
        PairingCase{"swappedStackingByTitle", {A, B}, {B, A}, {1, 0}},
        PairingCase{"sameOrder", {A, B}, {A, B}, {0, 1}},
        // Two live windows share the title: it tells nothing, position decides.
        PairingCase{"duplicateLiveTitlesByPosition", {A, B}, {B, B}, {0, 1}},
        PairingCase{"emptyTitlesByPosition", {QString(), QString()}, {QString(), QString()}, {0, 1}},
        // B is known by its title; A and C (title changed since) take the rest in order.
        PairingCase{"titleThenRestInOrder", {A, B, C}, {B, QStringLiteral("other"), QStringLiteral("x")},
                    {1, 0, 2}},
        // Two saved windows with one title, one live window with it: the frontmost saved one takes it.
        PairingCase{"savedTwiceLiveOnce", {A, A}, {B, A}, {1, 0}},
        PairingCase{"moreSavedThanLive", {A, B, C}, {C}, {none, none, 0}},
        PairingCase{"moreSavedThanLiveNoTitles", {A, B, C}, {QStringLiteral("x")}, {0, none, none}},
        PairingCase{"unreadableLiveTitle", {A, B}, {none, A}, {1, 0}},
        PairingCase{"noLiveWindows", {A}, {}, {none}},
        PairingCase{"titleMatchIsExact", {A, B}, {A.toUpper(), QStringLiteral("Notes — B ")}, {0, 1}}),
    [](const testing::TestParamInfo<PairingCase>& c) { return std::string(c.param.name); });

} // namespace
} // namespace pellory
