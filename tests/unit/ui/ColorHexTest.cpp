/*
 * Checks how colorFromHex() turns loosely written text into an opaque RGB colour. A table pairs
 * each text with the three expected channels, and one parameterised test runs them all, so a new
 * input rule needs only a new row.
 */
#include "app/ui/ColorHex.h"

#include "tests/unit/ui/CaseName.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

struct Case {
    const char* name;
    const char16_t* text;
    int red;
    int green;
    int blue;
};

class ColorHexTest : public ::testing::TestWithParam<Case> {};

TEST_P(ColorHexTest, ReadsLowTwentyFourBits) {
    const Case& c = GetParam();
    const QColor color = colorFromHex(QString::fromUtf16(c.text));
    EXPECT_EQ(color.red(), c.red);
    EXPECT_EQ(color.green(), c.green);
    EXPECT_EQ(color.blue(), c.blue);
    // Holds for eight digits too: the leading byte is dropped, not used as alpha.
    EXPECT_EQ(color.alpha(), 255);
    EXPECT_EQ(color.spec(), QColor::Rgb);
}

// The digits are read as one number whose low 24 bits count. "FFF" is 0x000FFF, so red is 0, green
// 0x0F = 15 and blue 255. "#12G456" stops after 0x12, which leaves blue at 18. Eighteen digits
// overflow 64 bits and saturate to all ones, hence white. In the last row the accented letter ends
// the trimming at the front, so the "#" stays and nothing can be read.
INSTANTIATE_TEST_SUITE_P(Cases, ColorHexTest,
                         ::testing::Values(Case{"HashSixDigits", u"#5B8CFF", 91, 140, 255},
                                           Case{"NoHash", u"5B8CFF", 91, 140, 255},
                                           Case{"LowerCaseWithSpaces", u"  #5b8cff  ", 91, 140, 255},
                                           Case{"ThreeDigitsNotExpanded", u"FFF", 0, 15, 255},
                                           Case{"EightDigitsIgnoreLeadingByte", u"FF5B8CFF", 91, 140, 255},
                                           Case{"NoHexDigits", u"zzz", 0, 0, 0}, Case{"Empty", u"", 0, 0, 0},
                                           Case{"OnlyPunctuation", u"#-- ", 0, 0, 0},
                                           Case{"StopsAtFirstNonHex", u"#12G456", 0, 0, 18},
                                           Case{"InnerPunctuationStays", u"#12-456", 0, 0, 18},
                                           Case{"TrailingPunctuationTrimmed", u"#ABCDEF;)", 0xAB, 0xCD, 0xEF},
                                           Case{"HexPrefixAccepted", u"0x5B8CFF", 91, 140, 255},
                                           Case{"OverflowSaturates", u"123456789ABCDEF012", 255, 255, 255},
                                           Case{"SixteenDigitsFit", u"0000000000ABCDEF", 0xAB, 0xCD, 0xEF},
                                           Case{"UnicodeLettersTrimmedOnlyAtEnds", u"\u00e9#5B8CFF", 0, 0,
                                                0}),
                         CaseName());

} // namespace
} // namespace pellory::test
