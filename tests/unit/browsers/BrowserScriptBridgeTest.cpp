#include "platform/linux/BrowserScriptBridge.h"

#include "platform/linux/BrowserScriptParser.h"
#include "tests/fakes/FakeAppLauncher.h"
#include "tests/fakes/FakeWindowServer.h"
#include "tests/fakes/VirtualTime.h"
#include "tests/unit/browsers/SessionFiles.h"
#include "workspace/BrowserRestoreScript.h"
#include "workspace/BrowserURLReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

struct CaseName {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

TEST(BrowserScriptParserTest, RecognisesTheReadingScriptOfEverySupportedBrowser) {
    for (const PlatformProfile& profile : {PlatformProfile::original(), PlatformProfile::linuxDesktop()}) {
        for (const SupportedBrowser& browser : profile.supportedBrowsers) {
            const auto script = BrowserURLReader::readingScript(profile, browser.bundleIdentifier);
            ASSERT_TRUE(script);
            EXPECT_EQ(parseBrowserScript(*script),
                      (BrowserScript{BrowserScript::Kind::readTabs, browser.bundleIdentifier, {}}))
                << browser.bundleIdentifier.toStdString();
        }
    }
}

struct RoundTripCase {
    const char* name;
    QStringList urls;
};

class RestoreRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RestoreRoundTripTest, UndoesTheQuoting) {
    const QString script = BrowserRestoreScript::script(QStringLiteral("firefox-esr"), GetParam().urls);
    EXPECT_EQ(parseBrowserScript(script), (BrowserScript{BrowserScript::Kind::restoreURLs,
                                                         QStringLiteral("firefox-esr"), GetParam().urls}));
}

INSTANTIATE_TEST_SUITE_P(
    URLs, RestoreRoundTripTest,
    testing::Values(RoundTripCase{"none", {}}, RoundTripCase{"one", {"https://a.example/"}},
                    RoundTripCase{"several",
                                  {"https://a.example/", "https://b.example/?q=1&r=2", "about:blank"}},
                    RoundTripCase{"quotesAndBackslashes", {"a\"b", "c\\d", "\\\"", "\", \"", "}"}},
                    RoundTripCase{"empty", {""}}),
    CaseName());

struct RejectCase {
    const char* name;
    QString script;
};

class RejectTest : public testing::TestWithParam<RejectCase> {};

TEST_P(RejectTest, AnythingElseIsNotRecognised) {
    EXPECT_EQ(parseBrowserScript(GetParam().script), std::nullopt);
}

QString reading() {
    return *BrowserURLReader::readingScript(PlatformProfile::linuxDesktop(), QStringLiteral("firefox"));
}
QString restore() {
    return BrowserRestoreScript::script(QStringLiteral("firefox"), {QStringLiteral("https://a.example/")});
}
QString replaced(QString text, const QString& from, const QString& to) {
    return text.replace(from, to);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RejectTest,
    testing::Values(
        RejectCase{"empty", ""}, RejectCase{"trailingNewline", reading() + "\n"},
        RejectCase{"extraLine", restore() + "\ndo shell script \"rm -rf ~\""},
        RejectCase{"shellInsteadOfOpen", replaced(restore(), "open location (targetURL as text)",
                                                  "do shell script (targetURL as text)")},
        RejectCase{"otherIndentation", replaced(reading(), "    set output", "   set output")},
        RejectCase{"otherTabPhrase", replaced(reading(), "current tab", "every tab")},
        RejectCase{"crlf", replaced(reading(), "\n", "\r\n")},
        RejectCase{"quoteInReadingTarget", replaced(reading(), "id \"firefox\"", "id \"fire\"fox\"")},
        RejectCase{"unknownEscape", replaced(restore(), "\"https://a.example/\"", "\"a\\nb\"")},
        RejectCase{"danglingBackslash", replaced(restore(), "{\"https://a.example/\"}", "{\"a\\\"}")},
        RejectCase{"unterminatedURL", replaced(restore(), "{\"https://a.example/\"}", "{\"a}")},
        RejectCase{"missingSeparator", replaced(restore(), "{\"https://a.example/\"}", "{\"a\"\"b\"}")},
        RejectCase{"textAfterTarget", replaced(restore(), "id \"firefox\"", "id \"firefox\" & x")},
        RejectCase{"promptWithMore", "tell application id \"firefox\" to get name & quit"},
        RejectCase{"promptWithQuote", "tell application \"Fire\"fox\" to get name"},
        RejectCase{"promptWithoutTarget", "tell application id \"\" to get name"}),
    CaseName());

TEST(BrowserScriptParserTest, RecognisesBothPromptScripts) {
    EXPECT_EQ(parseBrowserScript(QStringLiteral("tell application id \"com.apple.Safari\" to get name")),
              (BrowserScript{BrowserScript::Kind::nameByID, QStringLiteral("com.apple.Safari"), {}}));
    EXPECT_EQ(parseBrowserScript(QStringLiteral("tell application \"Google Chrome\" to get name")),
              (BrowserScript{BrowserScript::Kind::nameByAppName, QStringLiteral("Google Chrome"), {}}));
}

using namespace std::chrono_literals;

/** A window server on which the browser's first window shows up at a chosen virtual time. */
class StartingBrowserWindows : public FakeWindowServer {
public:
    explicit StartingBrowserWindows(const VirtualTime& time) : FakeWindowServer(&time), m_time(time) {}
    QString browser = QStringLiteral("firefox-esr");
    std::optional<Duration> showsWindowAfter;

    std::vector<RunningApplication> runningApplications() override {
        std::vector<RunningApplication> running = FakeWindowServer::runningApplications();
        if (showsWindowAfter && m_time.elapsed() >= *showsWindowAfter)
            running.push_back({42, browser, browser, true});
        return running;
    }

private:
    const VirtualTime& m_time;
};

class BridgeFixture : public testing::Test {
protected:
    BridgeFixture()
        : sessions(home.path(), home.filePath(QStringLiteral(".config"))),
          bridge(launcher, sessions, profile, windows, time, time) {}

    void writeFirefoxSession(const QByteArray& json) {
        const QString root = home.filePath(QStringLiteral(".mozilla/firefox"));
        ASSERT_TRUE(writeFile(root + "/profiles.ini", "[Profile0]\nPath=p.default\nDefault=1\n"));
        ASSERT_TRUE(writeFile(root + "/p.default/sessionstore-backups/recovery.jsonlz4", mozLz4(json)));
    }
    std::optional<QString> restoreFirefox(const QStringList& urls) {
        return bridge.run(BrowserRestoreScript::script(QStringLiteral("firefox-esr"), urls));
    }

    QTemporaryDir home;
    VirtualTime time;
    StartingBrowserWindows windows{time};
    FakeAppLauncher launcher;
    PlatformProfile profile = PlatformProfile::linuxDesktop();
    BrowserSessionReader sessions;
    BrowserScriptBridge bridge;
};

TEST_F(BridgeFixture, ReadingAnswersOneURLPerWindow) {
    writeFirefoxSession(firefoxSession({"https://a.example/", "https://b.example/"}));
    EXPECT_EQ(bridge.run(reading()), QStringLiteral("https://a.example/\nhttps://b.example/"));
    BrowserURLReader reader(bridge, profile);
    EXPECT_EQ(reader.bestEffortURLs(QStringLiteral("firefox-esr")),
              (QStringList{"https://a.example/", "https://b.example/"}));
    EXPECT_TRUE(launcher.calls.isEmpty());
}

TEST_F(BridgeFixture, ReadingWithoutSessionOrWindowsAnswersNothing) {
    EXPECT_EQ(bridge.run(reading()), std::nullopt);
    writeFirefoxSession(R"({"windows":[]})");
    EXPECT_EQ(bridge.run(reading()), std::nullopt);
    // A browser outside the profile is not read even when its shape is right.
    EXPECT_EQ(bridge.run(replaced(reading(), "\"firefox\"", "\"evil\"")), std::nullopt);
}

TEST_F(BridgeFixture, RestoreOpensEveryURLInAWindowOfItsOwn) {
    launcher.installed = {QStringLiteral("google-chrome")};
    windows.browser = QStringLiteral("google-chrome");
    windows.showsWindowAfter = Duration(0);
    const QStringList urls = {"https://a.example/", "https://b.example/x?y=1&z=%22"};
    EXPECT_EQ(bridge.run(BrowserRestoreScript::script(QStringLiteral("google-chrome"), urls)),
              QStringLiteral("ok"));
    EXPECT_EQ(
        launcher.actions(),
        QStringList{QStringLiteral(
            "openEachURL google-chrome --new-window | https://a.example/ https://b.example/x?y=1&z=%22")});
}

TEST_F(BridgeFixture, RestoreWithoutURLsOpensTheBrowser) {
    launcher.installed = {QStringLiteral("firefox")};
    EXPECT_EQ(bridge.run(BrowserRestoreScript::script(QStringLiteral("firefox"), {})), QStringLiteral("ok"));
    EXPECT_EQ(launcher.actions(), QStringList{QStringLiteral("openApplication firefox activate")});
}

TEST_F(BridgeFixture, RestoreRefusesOptionLikeURLsAndUnknownBrowsers) {
    launcher.installed = {QStringLiteral("google-chrome"), QStringLiteral("xterm")};
    EXPECT_EQ(bridge.run(BrowserRestoreScript::script(QStringLiteral("google-chrome"),
                                                      {"--new-window", "https://a/"})),
              std::nullopt);
    EXPECT_EQ(bridge.run(BrowserRestoreScript::script(QStringLiteral("xterm"), {"https://a/"})),
              std::nullopt);
    EXPECT_TRUE(launcher.actions().isEmpty());
}

TEST_F(BridgeFixture, RestoreFailsWhenAnyURLCouldNotBeHandedOver) {
    launcher.installed = {QStringLiteral("firefox-esr")};
    launcher.refusingURLs = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = Duration(0);
    EXPECT_EQ(restoreFirefox({"https://a.example/"}), std::nullopt);
    windows.showsWindowAfter.reset();
    EXPECT_EQ(restoreFirefox({"https://a.example/"}), std::nullopt);
}

struct OpenPagesCase {
    const char* name;
    QStringList saved;
    std::optional<QStringList> open; ///< the running browser's session; nullopt: no session file
    QStringList opened;              ///< handed to the browser, in order
};

void PrintTo(const OpenPagesCase& c, std::ostream* os) {
    *os << c.name;
}

/** A Firefox session with one window per page, each showing that page. */
QByteArray sessionShowing(const QStringList& pages) {
    QJsonArray windowList;
    for (const QString& page : pages) {
        const QJsonObject entry{{"url", page}};
        const QJsonObject tab{{"entries", QJsonArray{entry}}, {"index", 1}};
        windowList.append(QJsonObject{{"selected", 1}, {"tabs", QJsonArray{tab}}});
    }
    return QJsonDocument(QJsonObject{{"windows", windowList}}).toJson(QJsonDocument::Compact);
}

class BridgeReopening : public BridgeFixture, public testing::WithParamInterface<OpenPagesCase> {};

TEST_P(BridgeReopening, OpensOnlyThePagesNoWindowShows) {
    launcher.installed = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = Duration(0);
    if (GetParam().open)
        writeFirefoxSession(sessionShowing(*GetParam().open));
    EXPECT_EQ(restoreFirefox(GetParam().saved), QStringLiteral("ok"));
    const QStringList expected = GetParam().opened.isEmpty()
                                     ? QStringList()
                                     : QStringList{QStringLiteral("openEachURL firefox-esr --new-window | ") +
                                                   GetParam().opened.join(QLatin1Char(' '))};
    EXPECT_EQ(launcher.actions(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, BridgeReopening,
    testing::Values(
        OpenPagesCase{
            "nothingOpen", {"https://a/", "https://b/"}, QStringList{}, {"https://a/", "https://b/"}},
        OpenPagesCase{
            "noSessionFile", {"https://a/", "https://b/"}, std::nullopt, {"https://a/", "https://b/"}},
        OpenPagesCase{
            "allShownAlready", {"https://a/", "https://b/"}, QStringList{"https://b/", "https://a/"}, {}},
        OpenPagesCase{"someShown",
                      {"https://a/", "https://b/", "https://c/"},
                      QStringList{"https://b/", "https://x/"},
                      {"https://a/", "https://c/"}},
        OpenPagesCase{"eachOpenPageCountsOnce",
                      {"https://a/", "https://a/", "https://b/"},
                      QStringList{"https://a/"},
                      {"https://a/", "https://b/"}},
        OpenPagesCase{"spellingOfTheSameURL",
                      {"https://a.example/x y?q=it's"},
                      QStringList{"https://a.example/x%20y?q=it's"},
                      {}}),
    CaseName());

TEST_F(BridgeFixture, ABrowserThatIsNotRunningIgnoresItsLastSession) {
    launcher.installed = {QStringLiteral("firefox-esr")};
    writeFirefoxSession(firefoxSession({"https://a/", "https://b/"}));
    windows.showsWindowAfter = 2s;
    EXPECT_EQ(restoreFirefox({"https://a/", "https://b/"}), QStringLiteral("ok"));
    EXPECT_EQ(launcher.actions(), (QStringList{"startWithURL firefox-esr --new-window | https://a/",
                                               "openEachURL firefox-esr --new-window | https://b/"}));
}

struct StartCase {
    const char* name;
    bool installed;
    std::optional<Duration> showsWindowAfter;
    std::optional<Duration> exitsAfter; ///< when the started program ends
    bool exitsCleanly;
    Duration answeredAt; ///< virtual time at which the bridge answers
    bool succeeds;
    QStringList actions;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class BridgeStartingBrowser : public BridgeFixture, public testing::WithParamInterface<StartCase> {};

TEST_P(BridgeStartingBrowser, StartsWithTheFirstPageAndAnswersSoon) {
    const StartCase& c = GetParam();
    if (c.installed)
        launcher.installed = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = c.showsWindowAfter;
    launcher.startedProgramState = [&] {
        if (!c.exitsAfter || time.elapsed() < *c.exitsAfter)
            return LaunchedProgram::State::running;
        return c.exitsCleanly ? LaunchedProgram::State::exitedCleanly : LaunchedProgram::State::failed;
    };
    const std::optional<QString> answer = restoreFirefox({"https://a.example/", "https://b.example/"});
    EXPECT_EQ(answer.has_value(), c.succeeds);
    EXPECT_EQ(launcher.actions(), c.actions);
    EXPECT_GE(time.elapsed(), c.answeredAt);
    EXPECT_LT(time.elapsed(), c.answeredAt + BrowserScriptBridge::browserStartPollingInterval);
}

const QString startA = QStringLiteral("startWithURL firefox-esr --new-window | https://a.example/");
const QString openB = QStringLiteral("openEachURL firefox-esr --new-window | https://b.example/");

INSTANTIATE_TEST_SUITE_P(
    Browsers, BridgeStartingBrowser,
    testing::Values(
        StartCase{"alreadyRunning",
                  true,
                  Duration(0),
                  std::nullopt,
                  false,
                  Duration(0),
                  true,
                  {"openEachURL firefox-esr --new-window | https://a.example/ https://b.example/"}},
        StartCase{
            "startingSlowly", true, Duration(7s), std::nullopt, false, Duration(7s), true, {startA, openB}},
        StartCase{"notInstalled", false, std::nullopt, std::nullopt, false, Duration(0), false, {}},
        StartCase{
            "exitsWithoutAWindow", true, std::nullopt, Duration(2s), false, Duration(2s), false, {startA}},
        StartCase{"launcherScriptExitsAtOnce",
                  true,
                  std::nullopt,
                  Duration(1s),
                  true,
                  Duration(1s),
                  true,
                  {startA, openB}},
        StartCase{"neverShowsAWindow",
                  true,
                  std::nullopt,
                  std::nullopt,
                  false,
                  BrowserScriptBridge::browserStartTimeout,
                  true,
                  {startA, openB}}),
    CaseName());

TEST_F(BridgeFixture, OnePageStartsTheBrowserWithoutWaiting) {
    launcher.installed = {QStringLiteral("firefox-esr")};
    EXPECT_EQ(restoreFirefox({"https://a.example/"}), QStringLiteral("ok"));
    EXPECT_EQ(launcher.actions(), QStringList{startA});
    EXPECT_EQ(time.elapsed(), Duration(0));
}

TEST_F(BridgeFixture, PromptScriptsAnswerTheNameOfInstalledBrowsers) {
    const QString byID = QStringLiteral("tell application id \"firefox-esr\" to get name");
    const QString byName = QStringLiteral("tell application \"Firefox\" to get name");
    EXPECT_EQ(bridge.run(byID), std::nullopt);
    EXPECT_EQ(bridge.run(byName), std::nullopt);
    launcher.installed = {QStringLiteral("firefox-esr")};
    EXPECT_EQ(bridge.run(byID), QStringLiteral("Firefox"));
    EXPECT_EQ(bridge.run(byName), QStringLiteral("Firefox"));
    EXPECT_EQ(bridge.run(QStringLiteral("tell application \"Terminal\" to get name")), std::nullopt);
}

} // namespace
} // namespace pellory::test
