#include "platform/linux/BrowserScriptBridge.h"

#include "platform/linux/BrowserScriptParser.h"
#include "tests/fakes/FakeAppLauncher.h"
#include "tests/fakes/FakeWindowServer.h"
#include "tests/fakes/VirtualTime.h"
#include "tests/unit/browsers/SessionFiles.h"
#include "workspace/BrowserRestoreScript.h"
#include "workspace/BrowserURLReader.h"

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

class BridgeFixture : public testing::Test {
protected:
    BridgeFixture()
        : sessions(home.path(), home.filePath(QStringLiteral(".config"))),
          bridge(launcher, sessions, profile) {}

    void writeFirefoxSession(const QByteArray& json) {
        const QString root = home.filePath(QStringLiteral(".mozilla/firefox"));
        ASSERT_TRUE(writeFile(root + "/profiles.ini", "[Profile0]\nPath=p.default\nDefault=1\n"));
        ASSERT_TRUE(writeFile(root + "/p.default/sessionstore-backups/recovery.jsonlz4", mozLz4(json)));
    }

    QTemporaryDir home;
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

TEST_F(BridgeFixture, RestoreOfAMissingBrowserFails) {
    EXPECT_EQ(bridge.run(BrowserRestoreScript::script(QStringLiteral("firefox"), {"https://a/"})),
              std::nullopt);
}

/** A window server on which the browser's first window shows up at a chosen virtual time. */
class StartingBrowserWindows : public FakeWindowServer {
public:
    explicit StartingBrowserWindows(const VirtualTime& time) : FakeWindowServer(&time), m_time(time) {}
    std::optional<Duration> showsWindowAfter;

    std::vector<RunningApplication> runningApplications() override {
        std::vector<RunningApplication> running = FakeWindowServer::runningApplications();
        if (showsWindowAfter && m_time.elapsed() >= *showsWindowAfter)
            running.push_back({42, QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"), true});
        return running;
    }

private:
    const VirtualTime& m_time;
};

struct StartCase {
    const char* name;
    std::optional<Duration> showsWindowAfter;
    Duration handedOverAt; ///< virtual time at which the URLs go to the launcher
};

class BridgeWaitingForStart : public testing::TestWithParam<StartCase> {
protected:
    BridgeWaitingForStart()
        : sessions(home.path(), home.filePath(QStringLiteral(".config"))),
          bridge(launcher, sessions, profile, windows, time, time) {
        launcher.installed = {QStringLiteral("firefox-esr")};
    }

    QTemporaryDir home;
    VirtualTime time;
    StartingBrowserWindows windows{time};
    FakeAppLauncher launcher;
    PlatformProfile profile = PlatformProfile::linuxDesktop();
    BrowserSessionReader sessions;
    BrowserScriptBridge bridge;
};

TEST_P(BridgeWaitingForStart, HandsTheURLsOverOnceTheBrowserShowsAWindow) {
    windows.showsWindowAfter = GetParam().showsWindowAfter;
    const QString script = BrowserRestoreScript::script(QStringLiteral("firefox-esr"),
                                                        {"https://a.example/", "https://b.example/"});
    EXPECT_EQ(bridge.run(script), QStringLiteral("ok"));
    EXPECT_EQ(launcher.actions(),
              QStringList{QStringLiteral("openEachURL firefox-esr --new-window | https://a.example/ "
                                         "https://b.example/")});
    EXPECT_GE(time.elapsed(), GetParam().handedOverAt);
    EXPECT_LT(time.elapsed(), GetParam().handedOverAt + BrowserScriptBridge::browserStartPollingInterval);
}

using namespace std::chrono_literals;

INSTANTIATE_TEST_SUITE_P(Browsers, BridgeWaitingForStart,
                         testing::Values(StartCase{"alreadyRunning", Duration(0), Duration(0)},
                                         StartCase{"startingSlowly", Duration(7s), Duration(7s)},
                                         StartCase{"neverStarting", std::nullopt,
                                                   BrowserScriptBridge::browserStartTimeout}),
                         CaseName());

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
