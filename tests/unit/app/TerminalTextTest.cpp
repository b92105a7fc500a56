/*
 * Checks from a table that terminalSafe replaces control, line-breaking and direction-changing
 * characters with a space and leaves other text as it is.
 */
#include "app/commandline/TerminalText.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// The name becomes part of the test's name, so it must be unique and free of spaces.
struct TextCase {
    const char* name;
    QString text;
    QString printed;
};

std::ostream& operator<<(std::ostream& os, const TextCase& c) {
    return os << c.name;
}

class TerminalTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TerminalTextTest, Replaced) {
    EXPECT_EQ(terminalSafe(GetParam().text), GetParam().printed);
}

const TextCase textCases[] = {
    {"PlainStaysAsItIs", QStringLiteral("Research 2"), QStringLiteral("Research 2")},
    {"EscapeSequence", QStringLiteral("a\x1b[2Jb"), QStringLiteral("a [2Jb")},
    {"C1ControlIntroducer", QStringLiteral("a\u009B2Jb"), QStringLiteral("a 2Jb")},
    {"DeleteAndTab", QStringLiteral("a\u007Fb\tc"), QStringLiteral("a b c")},
    {"LineBreaks", QStringLiteral("a\nb\rc\u2028d\u2029e"), QStringLiteral("a b c d e")},
    {"EmbeddingsAndOverrides", QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee"),
     QStringLiteral(" a b c d e")},
    {"Isolates", QStringLiteral("\u2066a\u2067b\u2068c\u2069"), QStringLiteral(" a b c ")},
    {"Marks", QStringLiteral("a\u200Eb\u200Fc\u061Cd"), QStringLiteral("a b c d")},
    // Right-to-left letters and joined emoji are text, not controls.
    {"RightToLeftLettersStay", QStringLiteral("שלום مرحبا"), QStringLiteral("שלום مرحبا")},
    {"ZeroWidthJoinerStays", QStringLiteral("\U0001F469\u200D\U0001F4BB"),
     QStringLiteral("\U0001F469\u200D\U0001F4BB")},
};

INSTANTIATE_TEST_SUITE_P(Cases, TerminalTextTest, ::testing::ValuesIn(textCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
