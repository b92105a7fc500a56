/*
 * Checks how raw screens become a display signature: a screen with an identifier turns into a
 * descriptor, the descriptors keep the order of the source, and a text summary is built from their
 * names and sizes. The tests go from the single steps (descriptor, number format, summary) to the
 * whole path through a fake screen source. The number format matters to the summary because sizes
 * appear there as text.
 */
#include "displays/DisplaySignatureReader.h"

#include "tests/fakes/FakeScreenSource.h"
#include "tests/unit/displays/DisplayTestData.h"

#include <gtest/gtest.h>
#include <limits>

namespace pellory::test {
namespace {

using test::PrintTo;

ScreenInfo screen(std::optional<quint32> id, const char* name, QRectF frame, double scale = 1.0) {
    return ScreenInfo{id, QString::fromUtf8(name), frame, scale};
}

TEST(DisplaySignatureReader, DescriptorCopiesTheScreen) {
    // The rectangle is given as x, y, width, height, while the descriptor lists size before
    // origin. Four different values and a negative y reveal any mix-up between them.
    const auto display =
        DisplaySignatureReader::descriptor(screen(7, "Studio", QRectF(1512, -200, 2560, 1440), 2.0));
    ASSERT_TRUE(display);
    EXPECT_EQ(*display, (DisplayDescriptor{7, QStringLiteral("Studio"), 2560, 1440, 1512, -200, false, 2.0}));
}

// The id is what later tells displays apart, so a screen without one gives an empty result rather
// than a descriptor with a made-up id.
TEST(DisplaySignatureReader, ScreenWithoutIdentifierYieldsNoDescriptor) {
    EXPECT_FALSE(DisplaySignatureReader::descriptor(screen(std::nullopt, "Ghost", QRectF(0, 0, 800, 600))));
}

struct PrimaryCase {
    const char* name;
    double x;
    double y;
    bool primary;
};

class PrimaryRule : public ::testing::TestWithParam<PrimaryCase> {};

TEST_P(PrimaryRule, PrimaryExactlyAtOrigin) {
    const PrimaryCase& c = GetParam();
    const auto display = DisplaySignatureReader::descriptor(screen(1, "A", QRectF(c.x, c.y, 1920, 1080)));
    ASSERT_TRUE(display);
    EXPECT_EQ(display->isPrimary, c.primary);
}

// The comparison with zero is exact. Negative zero equals zero and still counts as the origin, but
// 1e-300 does not, so a tolerance in the rule would break the last case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrimaryRule,
    ::testing::Values(PrimaryCase{"Origin", 0, 0, true}, PrimaryCase{"NegativeZeroX", -0.0, 0, true},
                      PrimaryCase{"NegativeZeroY", 0, -0.0, true}, PrimaryCase{"OnePointUp", 0, 1, false},
                      PrimaryCase{"OnePointRight", 1, 0, false}, PrimaryCase{"AlmostZero", 1e-300, 0, false}),
    CaseName());

struct NumberCase {
    const char* name;
    double value;
    const char* text;
};

class FormatNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumber, ShortestRoundTripWithFraction) {
    const NumberCase& c = GetParam();
    const QString text = DisplaySignatureReader::formatNumber(c.value);
    EXPECT_EQ(text, QString::fromLatin1(c.text));
    // Parsing the text back must give the identical double, which rules out rounding to a fixed
    // number of digits.
    EXPECT_EQ(text.toDouble(), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatNumber,
                         ::testing::Values(NumberCase{"Integral", 1920, "1920.0"},
                                           NumberCase{"Half", 982.5, "982.5"}, NumberCase{"Zero", 0, "0.0"},
                                           NumberCase{"Negative", -1440, "-1440.0"},
                                           NumberCase{"NoBinaryNoise", 0.1, "0.1"},
                                           NumberCase{"Third", 1.0 / 3.0, "0.3333333333333333"},
                                           NumberCase{"Large", 1e21, "1000000000000000000000.0"},
                                           NumberCase{"Small", 0.000125, "0.000125"}),
                         CaseName());

TEST(DisplaySignatureReader, SummaryJoinsNamesAndSizes) {
    const QString text = DisplaySignatureReader::summary(
        {makeDisplay(1, "Built-in Display", 1512, 982), makeDisplay(2, "Studio", 2560, 1440, 1512, 0)});
    EXPECT_EQ(text, QStringLiteral("Built-in Display 1512.0x982.0 + Studio 2560.0x1440.0"));
    EXPECT_EQ(DisplaySignatureReader::summary({makeDisplay(1, "Odd", 982.5, 1117.25)}),
              QStringLiteral("Odd 982.5x1117.25"));
}

TEST(DisplaySignatureReader, NoDisplaysSummary) {
    EXPECT_EQ(DisplaySignatureReader::summary({}), QStringLiteral("No displays"));
}

// The screen without an identifier sits in the middle, so the test shows that dropping it neither
// ends the loop early nor reorders the rest. The ids 3 and 1 also show that the result is not
// sorted by id.
TEST(DisplaySignatureReader, CurrentSkipsScreensWithoutIdentifierKeepingOrder) {
    FakeScreenSource screens;
    screens.screenList = {screen(3, "Right", QRectF(1920, 0, 1280, 1024)),
                          screen(std::nullopt, "Ghost", QRectF(0, 0, 1920, 1080)),
                          screen(1, "Left", QRectF(-1920, 0, 1920, 1080), 1.5)};
    const DisplaySignature signature = DisplaySignatureReader::current(screens);
    ASSERT_EQ(signature.displays.size(), 2u);
    EXPECT_EQ(signature.displays[0].id, 3u);
    EXPECT_EQ(signature.displays[1].id, 1u);
    EXPECT_EQ(signature.displays[1].scaleFactor, 1.5);
    EXPECT_EQ(signature.summary, QStringLiteral("Right 1280.0x1024.0 + Left 1920.0x1080.0"));
}

// No screens and no identifiable screens must give the same signature: an empty list with the "No
// displays" text.
TEST(DisplaySignatureReader, CurrentWithoutUsableScreens) {
    FakeScreenSource screens;
    EXPECT_EQ(DisplaySignatureReader::current(screens),
              (DisplaySignature{QStringLiteral("No displays"), {}}));
    screens.screenList = {screen(std::nullopt, "Ghost", QRectF(0, 0, 1920, 1080))};
    EXPECT_EQ(DisplaySignatureReader::current(screens),
              (DisplaySignature{QStringLiteral("No displays"), {}}));
}

} // namespace
} // namespace pellory::test
