/*
 * Pins the exact text of the scripts that read a browser's URLs and open saved ones again, and the
 * way a script's answer is cut into lines. FakeScriptRunner supplies the answer through its
 * `answer` callback and records what was run in `scripts`, so a test can tell a failed script from
 * one that was not run. The expected reading scripts are kept whole and compared character by
 * character, so a changed space or line break fails a test.
 */
#include "tests/fakes/FakeScriptRunner.h"
#include "workspace/AppleScriptRunner.h"
#include "workspace/BrowserRestoreScript.h"
#include "workspace/BrowserURLReader.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// Names a parameterised test after its case, so that a failure shows "backslash" rather than an
// index. GoogleTest takes only letters, digits and underscores here, and the names within one
// suite must differ.
struct CaseName {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

// Also the pattern for the other browsers: EveryOriginalBrowserHasItsTabPhrase derives their
// scripts from this text. The `try` stands inside the loop, so a window whose tab cannot be read
// is passed over and the answer may hold fewer URLs than there are windows.
const char* const safariReadingScript = "tell application id \"com.apple.Safari\"\n"
                                        "    if (count of windows) is 0 then return \"\"\n"
                                        "    set output to {}\n"
                                        "    repeat with w in windows\n"
                                        "        try\n"
                                        "            set end of output to (URL of current tab of w)\n"
                                        "        end try\n"
                                        "    end repeat\n"
                                        "    set AppleScript's text item delimiters to linefeed\n"
                                        "    set joinedOutput to output as string\n"
                                        "    set AppleScript's text item delimiters to \"\"\n"
                                        "    return joinedOutput\n"
                                        "end tell";

// Has one line more than the Safari text, the AppleScript comment inside the `try`, which makes 14
// lines instead of 13. Replacing the identifier and the tab phrase would therefore not produce it.
const char* const arcReadingScript = "tell application id \"company.thebrowser.Browser\"\n"
                                     "    if (count of windows) is 0 then return \"\"\n"
                                     "    set output to {}\n"
                                     "    repeat with w in windows\n"
                                     "        try\n"
                                     "            -- Arc windows have tabs that can be active\n"
                                     "            set end of output to (URL of active tab of w)\n"
                                     "        end try\n"
                                     "    end repeat\n"
                                     "    set AppleScript's text item delimiters to linefeed\n"
                                     "    set joinedOutput to output as string\n"
                                     "    set AppleScript's text item delimiters to \"\"\n"
                                     "    return joinedOutput\n"
                                     "end tell";

TEST(BrowserURLReaderTest, SafariGetsTheTemplateWithItsTabPhrase) {
    EXPECT_EQ(
        BrowserURLReader::readingScript(PlatformProfile::original(), QStringLiteral("com.apple.Safari")),
        QString::fromUtf8(safariReadingScript));
}

TEST(BrowserURLReaderTest, ArcGetsItsFixedFourteenLineScript) {
    const auto script = BrowserURLReader::readingScript(PlatformProfile::original(),
                                                        QStringLiteral("company.thebrowser.Browser"));
    // The result is an optional, and the lines below dereference it.
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, QString::fromUtf8(arcReadingScript));
    EXPECT_EQ(script->split(QLatin1Char('\n')).size(), 14);
}

TEST(BrowserURLReaderTest, EveryOriginalBrowserHasItsTabPhrase) {
    const struct {
        const char* id;
        const char* phrase;
    } cases[] = {
        {"com.apple.Safari", "current tab"},     {"com.apple.SafariTechnologyPreview", "current tab"},
        {"com.google.Chrome", "active tab"},     {"com.google.Chrome.canary", "active tab"},
        {"com.microsoft.edgemac", "active tab"}, {"com.brave.Browser", "active tab"},
        {"org.chromium.Chromium", "active tab"}};
    for (const auto& c : cases) {
        const auto script =
            BrowserURLReader::readingScript(PlatformProfile::original(), QString::fromLatin1(c.id));
        ASSERT_TRUE(script) << c.id;
        // Two replacements turn the Safari text into the expected one. For com.google.Chrome the
        // first line names that identifier and "URL of current tab of w" becomes "URL of active
        // tab of w"; the rest must match unchanged. For Safari itself both replacements leave the
        // text as it is.
        QString expected = QString::fromUtf8(safariReadingScript);
        expected.replace(QStringLiteral("com.apple.Safari"), QString::fromLatin1(c.id));
        expected.replace(QStringLiteral("current tab"), QString::fromLatin1(c.phrase));
        EXPECT_EQ(*script, expected) << c.id;
    }
}

TEST(BrowserURLReaderTest, ChromeWithThreeWindowsGivesThreeURLsInOrderWithDuplicates) {
    FakeScriptRunner runner;
    runner.answer = [](const QString&) {
        return QStringLiteral("https://a.example/\nhttps://b.example/\nhttps://a.example/");
    };
    const PlatformProfile profile = PlatformProfile::original();
    BrowserURLReader reader(runner, profile);
    EXPECT_EQ(reader.bestEffortURLs(QStringLiteral("com.google.Chrome")),
              (QStringList{"https://a.example/", "https://b.example/", "https://a.example/"}));
    // One script asks about all windows; the reader must not run one for each.
    ASSERT_EQ(runner.scripts.size(), 1);
    EXPECT_TRUE(runner.scripts[0].contains(QStringLiteral("URL of active tab of w")));
}

TEST(BrowserURLReaderTest, UnsupportedIdentifiersRunNothing) {
    FakeScriptRunner runner;
    runner.answer = [](const QString&) { return QStringLiteral("https://a.example/"); };
    const PlatformProfile profile = PlatformProfile::original();
    BrowserURLReader reader(runner, profile);
    // Differs from the supported identifier only in the case of one letter: identifiers are
    // compared case-sensitively.
    EXPECT_TRUE(reader.bestEffortURLs(QStringLiteral("com.apple.safari")).isEmpty());
    EXPECT_TRUE(reader.bestEffortURLs(QStringLiteral("org.gnome.TextEditor")).isEmpty());
    // Empty lists would also fit a script that ran and failed. The empty record shows that nothing
    // reached the runner, although it had a URL ready.
    EXPECT_TRUE(runner.scripts.isEmpty());
}

TEST(BrowserURLReaderTest, FailedAndEmptyAnswersGiveNoURLs) {
    FakeScriptRunner runner;
    const PlatformProfile profile = PlatformProfile::original();
    BrowserURLReader reader(runner, profile);
    // No `answer` is set yet, which is the failed case; the empty string assigned next is the
    // other one.
    EXPECT_TRUE(reader.bestEffortURLs(QStringLiteral("com.apple.Safari")).isEmpty());
    runner.answer = [](const QString&) { return QString(); };
    EXPECT_TRUE(reader.bestEffortURLs(QStringLiteral("com.apple.Safari")).isEmpty());
}

TEST(AppleScriptRunnerTest, EmptyResultCountsAsFailure) {
    FakeScriptRunner runner;
    runner.answer = [](const QString&) { return QString(); };
    EXPECT_EQ(AppleScriptRunner(runner).run(QStringLiteral("x")), std::nullopt);
    // A single space is not empty, so run() hands it back untouched. Dropping blank text is left
    // to splitLines().
    runner.answer = [](const QString&) { return QStringLiteral(" "); };
    EXPECT_EQ(AppleScriptRunner(runner).run(QStringLiteral("x")), QStringLiteral(" "));
}

struct SplitCase {
    const char* name;
    QString text;
    QStringList lines;
};

class SplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, SplitsTrimsAndDropsEmptyPieces) {
    EXPECT_EQ(AppleScriptRunner::splitLines(GetParam().text), GetParam().lines);
}

// In "carriageReturns" the text a, CR, LF, b, CR, c gives three pieces: whether CR LF counts as
// one break or two, no empty piece may remain between a and b. The Unicode line and paragraph
// separators, next line, form feed and vertical tab end a piece as well. Trimming touches only the
// ends, so "a b" stays whole, and repeated lines are kept because two windows may show the same
// page.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitLinesTest,
    testing::Values(
        SplitCase{"lineOfSpacesBetween", "https://a/\n  \nhttps://b/", {"https://a/", "https://b/"}},
        SplitCase{"carriageReturns", "a\r\nb\rc", {"a", "b", "c"}},
        SplitCase{
            "unicodeSeparators", QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c", {"a", "b", "c"}},
        SplitCase{"nextLineAndFormFeed", QString("a") + QChar(0x85) + "b\fc\vd", {"a", "b", "c", "d"}},
        SplitCase{"trimsEachPiece", "  a \t\n\tb  ", {"a", "b"}},
        SplitCase{"keepsDuplicatesAndNonURLs", "x\nx\nnot a url", {"x", "x", "not a url"}},
        SplitCase{"onlyBlank", " \n\r\n ", {}}, SplitCase{"innerSpacesStay", "a b", {"a b"}}),
    CaseName());

TEST(BrowserRestoreScriptTest, OneURLGivesTheTenLineScript) {
    const QString script = BrowserRestoreScript::script(QStringLiteral("com.google.Chrome"),
                                                        {QStringLiteral("https://example.com/")});
    // In AppleScript the loop variable is a reference into the list, so `as text` makes it the
    // string that `open location` needs. The `try` inside the loop lets the remaining pages open
    // after one fails. The closing `return "ok"` matters because AppleScriptRunner counts an empty
    // result as failure.
    EXPECT_EQ(script, QStringLiteral("set targetURLs to {\"https://example.com/\"}\n"
                                     "tell application id \"com.google.Chrome\"\n"
                                     "    activate\n"
                                     "    repeat with targetURL in targetURLs\n"
                                     "        try\n"
                                     "            open location (targetURL as text)\n"
                                     "        end try\n"
                                     "    end repeat\n"
                                     "end tell\n"
                                     "return \"ok\""));
    EXPECT_EQ(script.split(QLatin1Char('\n')).size(), 10);
    EXPECT_TRUE(script.startsWith(QStringLiteral("set targetURLs to {\"")));
}

TEST(BrowserRestoreScriptTest, URLsAreJoinedByCommaAndSpace) {
    const QString script = BrowserRestoreScript::script(QStringLiteral("B"), {"a", "b", "c"});
    EXPECT_TRUE(script.startsWith(QStringLiteral("set targetURLs to {\"a\", \"b\", \"c\"}\n")));
    // Without URLs the first line is still a valid, empty AppleScript list.
    EXPECT_TRUE(BrowserRestoreScript::script(QStringLiteral("B"), {}).startsWith("set targetURLs to {}\n"));
}

struct QuoteCase {
    const char* name;
    QString text;
    QString quoted;
};

class QuoteTest : public testing::TestWithParam<QuoteCase> {};

// The order matters. If quotes were escaped first, a"b would become a\"b, and doubling the
// backslashes would then give a\\"b, where the quote is no longer escaped and ends the string
// early.
TEST_P(QuoteTest, DoublesBackslashesThenEscapesQuotes) {
    EXPECT_EQ(BrowserRestoreScript::quoted(GetParam().text), GetParam().quoted);
}

// In "backslashBeforeQuote" the text is the four characters a\"b. Doubling the backslash gives
// a\\"b, escaping the quote gives a\\\"b, and the enclosing quotes bring the result to eight
// characters.
INSTANTIATE_TEST_SUITE_P(Texts, QuoteTest,
                         testing::Values(QuoteCase{"plain", "https://a/", "\"https://a/\""},
                                         QuoteCase{"quote", "a\"b", "\"a\\\"b\""},
                                         QuoteCase{"backslash", "a\\b", "\"a\\\\b\""},
                                         QuoteCase{"backslashBeforeQuote", "a\\\"b", "\"a\\\\\\\"b\""},
                                         QuoteCase{"empty", "", "\"\""}),
                         CaseName());

} // namespace
} // namespace pellory::test
