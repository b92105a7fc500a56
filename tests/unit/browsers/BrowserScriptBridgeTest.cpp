/*
 * Checks the parser that recognises a fixed set of browser scripts, and the bridge that carries
 * them out by reading session files, looking at windows and starting programs. The parser tests
 * compare text only. The bridge tests share a fixture in which a temporary home holds session
 * files, the virtual clock decides which windows exist, and a fake launcher records what was
 * started. A test arranges these, runs a script and compares the answer, the launcher's actions
 * and often the virtual time spent. Files are dated before or after the browser's start, because
 * the bridge trusts them differently.
 */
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

// Names a parameterised test after the `name` field of its case, whatever the type of the case.
// GoogleTest wants these names unique within a suite and made of letters, digits and underscores,
// so a new case needs a name without spaces or hyphens.
struct CaseName {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

TEST(BrowserScriptParserTest, RecognisesTheReadingScriptOfEverySupportedBrowser) {
    for (const PlatformProfile& profile : {PlatformProfile::original(), PlatformProfile::linuxDesktop()}) {
        for (const SupportedBrowser& browser : profile.supportedBrowsers) {
            // The script comes from the same function the reader uses, so a change of wording
            // there that the parser does not follow fails here.
            const auto script = BrowserURLReader::readingScript(profile, browser.bundleIdentifier);
            // ASSERT and not EXPECT, because the optional is dereferenced on the next line.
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
    // BrowserRestoreScript puts the URLs into quotes and escapes them, and the parser has to give
    // back exactly the list that went in.
    const QString script = BrowserRestoreScript::script(QStringLiteral("firefox-esr"), GetParam().urls);
    EXPECT_EQ(parseBrowserScript(script), (BrowserScript{BrowserScript::Kind::restoreURLs,
                                                         QStringLiteral("firefox-esr"), GetParam().urls}));
}

// "none" is a list without items and "empty" a list of one empty string, and the two must stay
// different. The items of "quotesAndBackslashes" look like the script's own syntax: one reads like
// the separator between two URLs, another is the brace that closes the list. A parser that split
// the text at such marks would return a different number of URLs.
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

// Expects nullopt and not a partly filled result: a script is taken as a whole or not at all.
TEST_P(RejectTest, AnythingElseIsNotRecognised) {
    EXPECT_EQ(parseBrowserScript(GetParam().script), std::nullopt);
}

// A valid reading script for the reject cases to spoil. The optional is dereferenced directly,
// which needs firefox to be among the Linux profile's browsers.
QString reading() {
    return *BrowserURLReader::readingScript(PlatformProfile::linuxDesktop(), QStringLiteral("firefox"));
}
QString restore() {
    return BrowserRestoreScript::script(QStringLiteral("firefox"), {QStringLiteral("https://a.example/")});
}
// Works on its own copy of the text and replaces each occurrence of `from`. If the script's
// wording changes and `from` no longer occurs, the text stays a valid script and its reject case
// fails, so a case cannot quietly stop testing anything.
QString replaced(QString text, const QString& from, const QString& to) {
    return text.replace(from, to);
}

// Most cases spoil one detail of a valid script, down to a single space of indentation or the kind
// of line break. In "danglingBackslash" the list becomes {"a\"}: the backslash takes the closing
// quote with it, so the string does not end. "unknownEscape" has a backslash before the letter n,
// while the quoting needs only an escaped quote and an escaped backslash.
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
    // The word `id` before the quoted text decides between the two kinds. With it the text is an
    // identifier, without it an application name, which may contain a space.
    EXPECT_EQ(parseBrowserScript(QStringLiteral("tell application id \"com.apple.Safari\" to get name")),
              (BrowserScript{BrowserScript::Kind::nameByID, QStringLiteral("com.apple.Safari"), {}}));
    EXPECT_EQ(parseBrowserScript(QStringLiteral("tell application \"Google Chrome\" to get name")),
              (BrowserScript{BrowserScript::Kind::nameByAppName, QStringLiteral("Google Chrome"), {}}));
}

using namespace std::chrono_literals;

/**
 * A browser (process 42) in virtual time: it runs and shows one ordinary
 * window from `showsWindowAfter` on, and `laterWindows` windows in all from
 * `laterWindowsAfter` on.
 */
class BrowserWindows : public FakeWindowServer {
public:
    // The clock is kept by reference and also handed to the base class, so it must outlive this
    // object.
    explicit BrowserWindows(const VirtualTime& time) : FakeWindowServer(&time), m_time(time) {}
    QString browser = QStringLiteral("firefox-esr");
    // While this is unset the browser does not run at all, so it has neither a process nor a
    // window.
    std::optional<Duration> showsWindowAfter;
    int laterWindows = 0;
    std::optional<Duration> laterWindowsAfter;

    // The bound is inclusive, so Duration(0) means running from the very start of the test.
    bool isRunning() const { return showsWindowAfter && m_time.elapsed() >= *showsWindowAfter; }
    int windowCount() const {
        if (!isRunning())
            return 0;
        // The later number replaces the single first window and is not added to it. With a first
        // window at 3 s and laterWindows 2 at 4 s, the count is 0 before 3 s, 1 until 4 s and 2
        // from then on. A later time that lies before the first window has no effect until the
        // browser runs.
        return laterWindowsAfter && m_time.elapsed() >= *laterWindowsAfter ? laterWindows : 1;
    }
    std::vector<RunningApplication> runningApplications() override {
        std::vector<RunningApplication> running = FakeWindowServer::runningApplications();
        // Appended to what the base class reports, so applications a test gives the base class
        // stay in the list. The process id 42 is the one the windows below carry, which ties them
        // to this browser.
        if (isRunning())
            running.push_back({42, browser, browser, true});
        return running;
    }
    std::vector<WindowListEntry> onScreenWindows() override {
        std::vector<WindowListEntry> shown = FakeWindowServer::onScreenWindows();
        // The id follows from the index, so window 0 is 4200 in each call and keeps its identity
        // when further windows join it. The windows are placed 100 apart so that no two share a
        // frame.
        for (int i = 0; i < windowCount(); ++i)
            shown.push_back({WindowId(4200 + i), 42, QRectF(100 * i, 0, 800, 600),
                             QStringLiteral("Window %1").arg(i), 0});
        return shown;
    }

private:
    const VirtualTime& m_time;
};

/** A Firefox session with one window per page, each showing that page titled "Title of <page>". */
QByteArray sessionShowing(const QStringList& pages) {
    QJsonArray windowList;
    for (const QString& page : pages) {
        const QJsonObject entry{{"url", page}, {"title", "Title of " + page}};
        // Firefox counts both `index` and `selected` from 1, so 1 stands for the only entry of the
        // tab and the only tab of the window.
        const QJsonObject tab{{"entries", QJsonArray{entry}}, {"index", 1}};
        windowList.append(QJsonObject{{"selected", 1}, {"tabs", QJsonArray{tab}}});
    }
    return QJsonDocument(QJsonObject{{"windows", windowList}}).toJson(QJsonDocument::Compact);
}

// Times of the files, on the virtual clock's calendar (sleeping does not move them).
const QDateTime earlierRun = VirtualTime::defaultStart().addSecs(-3600);
// The order of these times is what counts. Relative to the clock's start, earlierRun lies 3600 s
// back, the browser's start 3000 s back and duringThisRun 2940 s back. A file dated earlierRun is
// thus older than the browser process, and one dated duringThisRun is newer.
const QDateTime browserStart = earlierRun.addSecs(600);
const QDateTime duringThisRun = browserStart.addSecs(60);

// Common ground of the bridge tests. By default no browser runs, nothing has been put into the
// launcher's `installed` list and the home has no session file, so a test states only what differs
// from that.
class BridgeFixture : public testing::Test {
protected:
    BridgeFixture()
        : sessions(home.path(), home.filePath(QStringLiteral(".config"))),
          bridge(launcher, sessions, profile, windows, time, time, QString(), [](ProcessId pid) {
              // Process 42 is the one BrowserWindows reports. Its start time is what lets the
              // bridge tell a session file of this run from one that an earlier run left behind.
              return pid == 42 ? std::optional<QDateTime>(browserStart) : std::nullopt;
          }) {
        // Programs started while the browser runs are copies that hand their page over and end.
        launcher.programFor = [this](const QString&) -> std::function<LaunchedProgram::State()> {
            // Decided when the launcher asks for the program, not later. The program that brings
            // the browser up is therefore not turned into a copy that ends once its window shows.
            if (windows.isRunning())
                return [] { return LaunchedProgram::State::exitedCleanly; };
            return nullptr;
        };
        time.setSleepsOverlap(true);
    }

    // The last part must match the Path that writeSessionFile puts into profiles.ini, or the
    // reader would look in another folder.
    QString profileFolder() const { return home.filePath(QStringLiteral(".mozilla/firefox/p.default")); }
    /** Writes the session file the running browser keeps, dated `written`. */
    void writeFirefoxSession(const QByteArray& json, const QDateTime& written = duringThisRun) {
        // A backup file of this name is what Firefox keeps up to date while it runs. The default
        // date lies after the browser's start, so the file counts as written by the running
        // browser.
        writeSessionFile(QStringLiteral("sessionstore-backups/recovery.jsonlz4"), json, written);
    }
    /** Writes the session file a browser leaves when it quits. */
    void writeSavedSession(const QByteArray& json) {
        writeSessionFile(QStringLiteral("sessionstore.jsonlz4"), json, earlierRun);
    }
    // Lays down a whole profile: the profiles.ini that leads to the folder, then the session
    // packed as mozLz4. It returns nothing because ASSERT_TRUE can only be used in a function
    // returning void.
    void writeSessionFile(const QString& name, const QByteArray& json, const QDateTime& written) {
        const QString root = home.filePath(QStringLiteral(".mozilla/firefox"));
        ASSERT_TRUE(writeFile(root + "/profiles.ini", "[Profile0]\nPath=p.default\nDefault=1\n"));
        const QString path = profileFolder() + "/" + name;
        ASSERT_TRUE(writeFile(path, mozLz4(json)));
        QFile file(path);
        // The date is set last, since writing the content would set it to the real time again. Qt
        // sets a file time only on an open file, and ReadWrite opens it without cutting the
        // content.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    /** The browser writes its session `after` the start of the test. */
    void writesSessionAfter(Duration after, const QStringList& pages, const QDateTime& written) {
        // The pages and the date are captured by value because the task runs long after this call
        // has returned. It runs only if the bridge is still waiting when virtual time reaches
        // `after`.
        time.runInBackground(after,
                             [this, pages, written] { writeFirefoxSession(sessionShowing(pages), written); });
    }
    // firefox-esr is also the name BrowserWindows reports by default, so the script and the
    // windows speak of the same browser.
    ScriptOutcome restoreFirefox(const QStringList& urls) {
        return bridge.runWithOutcome(BrowserRestoreScript::script(QStringLiteral("firefox-esr"), urls));
    }
    ScriptOutcome readFirefox() {
        return bridge.runWithOutcome(
            *BrowserURLReader::readingScript(profile, QStringLiteral("firefox-esr")));
    }

    // Members are built in this order, and later ones use earlier ones: `windows` needs `time`,
    // `sessions` needs the path of `home`, and `bridge` takes nearly all the rest. Moving one up
    // can hand an object that is not yet built to a constructor.
    QTemporaryDir home;
    VirtualTime time;
    BrowserWindows windows{time};
    FakeAppLauncher launcher;
    PlatformProfile profile = PlatformProfile::linuxDesktop();
    BrowserSessionReader sessions;
    BrowserScriptBridge bridge;
};

TEST_F(BridgeFixture, ReadingAnswersOneURLPerWindow) {
    writeFirefoxSession(firefoxSession({"https://a.example/", "https://b.example/"}));
    EXPECT_EQ(bridge.run(reading()), QStringLiteral("https://a.example/\nhttps://b.example/"));
    // The same reading once more through the class that builds the script itself and splits the
    // answer into a list at the line breaks.
    BrowserURLReader reader(bridge, profile);
    EXPECT_EQ(reader.bestEffortURLs(QStringLiteral("firefox-esr")),
              (QStringList{"https://a.example/", "https://b.example/"}));
    // Reading only looks. It starts no browser, although none is running here.
    EXPECT_TRUE(launcher.calls.isEmpty());
}

TEST_F(BridgeFixture, ReadingWithoutSessionOrWindowsAnswersNothing) {
    EXPECT_EQ(bridge.run(reading()), std::nullopt);
    // A session that can be read but has no windows gives no answer at all, not an empty string.
    writeFirefoxSession(R"({"windows":[]})");
    EXPECT_EQ(bridge.run(reading()), std::nullopt);
    // A browser outside the profile is not read even when its shape is right.
    EXPECT_EQ(bridge.run(replaced(reading(), "\"firefox\"", "\"evil\"")), std::nullopt);
}

TEST_F(BridgeFixture, ReadingTellsThePagesTitles) {
    // Two windows from the start match the two in the file, so the reading has nothing to wait
    // for.
    windows.showsWindowAfter = Duration(0);
    windows.laterWindows = 2;
    windows.laterWindowsAfter = Duration(0);
    writeFirefoxSession(sessionShowing({"https://a/", "https://b/"}));
    const ScriptOutcome outcome = readFirefox();
    EXPECT_EQ(outcome.answer, QStringLiteral("https://a/\nhttps://b/"));
    // The titles stand in the same order as the lines of the answer, so the first title belongs to
    // the first URL.
    EXPECT_EQ(outcome.pageTitles, (QStringList{"Title of https://a/", "Title of https://b/"}));
}

// One reading of a session file that may lag behind the windows on screen. The cases compare
// windowsShown with the windows in the file: fewer in the file than on screen, or a file from
// before the browser's start, makes the bridge wait for a newer one.
struct ReadCase {
    const char* name;
    // 0 stands for a browser that is not running, not for a running one without windows.
    int windowsShown;
    std::optional<QStringList> inFile; ///< nullopt: no session file yet
    bool fileFromEarlierRun;
    std::optional<Duration> writtenAfter; ///< when the browser writes `written`
    QStringList written;
    std::optional<QString> answer;
    // Virtual time at which the answer is due. The test allows less than one polling interval on
    // top of it.
    Duration answeredAt;
};

// GoogleTest finds this function by its name and argument types and prints the case's name in
// messages. Without it the case would be shown as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class BridgeReadingFreshness : public BridgeFixture, public testing::WithParamInterface<ReadCase> {};

TEST_P(BridgeReadingFreshness, WaitsBrieflyForWindowsTheFileDoesNotKnow) {
    const ReadCase& c = GetParam();
    windows.showsWindowAfter = Duration(0);
    windows.laterWindows = c.windowsShown;
    // With both times at zero the number of windows is windowsShown from the first moment, without
    // a phase of one window.
    windows.laterWindowsAfter = Duration(0);
    if (c.windowsShown == 0)
        windows.showsWindowAfter.reset();
    if (c.inFile)
        writeFirefoxSession(sessionShowing(*c.inFile), c.fileFromEarlierRun ? earlierRun : duringThisRun);
    // Dated 30 s after duringThisRun, so the new file is newer than the browser's start and than
    // the file it replaces.
    if (c.writtenAfter)
        writesSessionAfter(*c.writtenAfter, c.written, duringThisRun.addSecs(30));
    EXPECT_EQ(readFirefox().answer, c.answer);
    EXPECT_GE(time.elapsed(), c.answeredAt);
    // The bridge looks at the file in steps, so a file written at 600 ms may be noticed up to one
    // step later. A full step or more would mean that it kept waiting without need.
    EXPECT_LT(time.elapsed(), c.answeredAt + BrowserSessionFreshness::writePollingInterval);
}

// In "newWindowRecordedSoon" two windows face a file with one page; the file written at 600 ms
// lists both and ends the wait. In "recordedTooLate" that write comes at 2500 ms, so writeWait
// must stay below 2500 ms for the case to hold, and the one known page is the answer. A file of an
// earlier run gives no answer while the browser runs, since its windows may show other pages. With
// no browser running such a file is taken at once.
INSTANTIATE_TEST_SUITE_P(Sessions, BridgeReadingFreshness,
                         testing::Values(ReadCase{"fileKnowsEveryWindow",
                                                  2,
                                                  QStringList{"https://a/", "https://b/"},
                                                  false,
                                                  std::nullopt,
                                                  {},
                                                  QStringLiteral("https://a/\nhttps://b/"),
                                                  Duration(0)},
                                         ReadCase{"newWindowRecordedSoon",
                                                  2,
                                                  QStringList{"https://a/"},
                                                  false,
                                                  Duration(600ms),
                                                  {"https://a/", "https://b/"},
                                                  QStringLiteral("https://a/\nhttps://b/"),
                                                  Duration(600ms)},
                                         ReadCase{"newWindowNotRecordedInTime",
                                                  2,
                                                  QStringList{"https://a/"},
                                                  false,
                                                  std::nullopt,
                                                  {},
                                                  QStringLiteral("https://a/"),
                                                  BrowserSessionFreshness::writeWait},
                                         ReadCase{"recordedTooLate",
                                                  2,
                                                  QStringList{"https://a/"},
                                                  false,
                                                  Duration(2500ms),
                                                  {"https://a/", "https://b/"},
                                                  QStringLiteral("https://a/"),
                                                  BrowserSessionFreshness::writeWait},
                                         ReadCase{"fileOfAnEarlierRun",
                                                  2,
                                                  QStringList{"https://old/", "https://older/"},
                                                  true,
                                                  std::nullopt,
                                                  {},
                                                  std::nullopt,
                                                  BrowserSessionFreshness::writeWait},
                                         ReadCase{"earlierRunThenThisOne",
                                                  1,
                                                  QStringList{"https://old/"},
                                                  true,
                                                  Duration(1s),
                                                  {"https://a/"},
                                                  QStringLiteral("https://a/"),
                                                  Duration(1s)},
                                         ReadCase{"noFileYet",
                                                  1,
                                                  std::nullopt,
                                                  false,
                                                  Duration(300ms),
                                                  {"https://a/"},
                                                  QStringLiteral("https://a/"),
                                                  Duration(300ms)},
                                         ReadCase{"browserNotRunning",
                                                  0,
                                                  QStringList{"https://a/"},
                                                  true,
                                                  std::nullopt,
                                                  {},
                                                  QStringLiteral("https://a/"),
                                                  Duration(0)}),
                         CaseName());

TEST_F(BridgeFixture, RestoreOpensEveryURLInAWindowOfItsOwn) {
    launcher.installed = {QStringLiteral("google-chrome")};
    windows.browser = QStringLiteral("google-chrome");
    windows.showsWindowAfter = Duration(0);
    // The second URL has characters that a shell or a URL parser could change. It must arrive at
    // the browser letter for letter.
    const QStringList urls = {"https://a.example/", "https://b.example/x?y=1&z=%22"};
    const ScriptOutcome outcome =
        bridge.runWithOutcome(BrowserRestoreScript::script(QStringLiteral("google-chrome"), urls));
    EXPECT_EQ(outcome.answer, QStringLiteral("ok"));
    EXPECT_TRUE(outcome.unopenedPages.empty());
    // An action lists the browser and its option, then the URL after the bar. Each page has a
    // start of its own with --new-window, which gives it its own window.
    EXPECT_EQ(launcher.actions(),
              (QStringList{"startWithURL google-chrome --new-window | https://a.example/",
                           "startWithURL google-chrome --new-window | https://b.example/x?y=1&z=%22"}));
}

TEST_F(BridgeFixture, RestoreWithoutURLsOpensTheBrowser) {
    launcher.installed = {QStringLiteral("firefox")};
    // An empty list is a valid restore: the browser is opened without a page and the answer is
    // still "ok".
    EXPECT_EQ(bridge.run(BrowserRestoreScript::script(QStringLiteral("firefox"), {})), QStringLiteral("ok"));
    EXPECT_EQ(launcher.actions(), QStringList{QStringLiteral("openApplication firefox activate")});
}

TEST_F(BridgeFixture, RestoreRefusesOptionLikeURLsAndUnknownBrowsers) {
    launcher.installed = {QStringLiteral("google-chrome"), QStringLiteral("xterm")};
    EXPECT_EQ(bridge.run(BrowserRestoreScript::script(QStringLiteral("google-chrome"),
                                                      {"--new-window", "https://a/"})),
              std::nullopt);
    // Being installed is not enough: xterm can be started, but it is refused as a target all the
    // same.
    EXPECT_EQ(bridge.run(BrowserRestoreScript::script(QStringLiteral("xterm"), {"https://a/"})),
              std::nullopt);
    EXPECT_TRUE(launcher.actions().isEmpty());
}

TEST_F(BridgeFixture, PagesTheBrowserDidNotTakeAreToldAndNotHandedOverAgain) {
    // Once a page went out, the browser may show it whatever it said: the
    // answer is "ok", so that no fallback opens it again, and says which did not open.
    launcher.installed = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = Duration(0);
    launcher.programFor = [](const QString& url) -> std::function<LaunchedProgram::State()> {
        // Worked out now and captured by value, because the returned function is called after
        // `url` may be gone.
        const bool taken = url != QLatin1String("https://b/");
        return [taken] {
            return taken ? LaunchedProgram::State::exitedCleanly : LaunchedProgram::State::failed;
        };
    };
    const ScriptOutcome outcome = restoreFirefox({"https://a/", "https://b/"});
    EXPECT_EQ(outcome.answer, QStringLiteral("ok"));
    EXPECT_EQ(outcome.unopenedPages,
              (std::vector<UnopenedPage>{{"https://b/", "the browser did not take it"}}));
    EXPECT_EQ(launcher.actions(), (QStringList{"startWithURL firefox-esr --new-window | https://a/",
                                               "startWithURL firefox-esr --new-window | https://b/"}));

    // A browser whose entry takes no URL gets none, and says so.
    launcher.calls.clear();
    // The launcher now refuses before a program exists, so the page is reported with another
    // reason than above, where the program ran and failed.
    launcher.refusingURLs = {QStringLiteral("firefox-esr")};
    const ScriptOutcome refused = restoreFirefox({"https://c/"});
    EXPECT_EQ(refused.answer, QStringLiteral("ok"));
    EXPECT_EQ(refused.unopenedPages,
              (std::vector<UnopenedPage>{{"https://c/", "the browser could not be started"}}));
}

TEST_F(BridgeFixture, ACopyThatKeepsRunningIsWaitedForOnlySoLong) {
    launcher.installed = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = Duration(0);
    // Lists one page for the one window shown, so the bridge need not wait for a newer file first.
    // The time measured below is then the wait for the copy alone.
    writeFirefoxSession(sessionShowing({"https://x/"}));
    // Takes away the fixture's rule that copies end at once, so the started program goes on
    // running. The page still counts as opened when the wait runs out.
    launcher.programFor = nullptr;
    const ScriptOutcome outcome = restoreFirefox({"https://a/"});
    EXPECT_TRUE(outcome.unopenedPages.empty());
    EXPECT_GE(time.elapsed(), BrowserPageOpener::handOverTimeout);
    EXPECT_LT(time.elapsed(),
              BrowserPageOpener::handOverTimeout + BrowserPageOpener::browserStartPollingInterval);
}

// One restore into a running browser: the pages saved, the pages its session file lists, and the
// pages that must go out in consequence.
struct OpenPagesCase {
    const char* name;
    QStringList saved;
    std::optional<QStringList> open; ///< the running browser's session; nullopt: no session file
    QStringList opened;              ///< handed to the browser, in order
};

void PrintTo(const OpenPagesCase& c, std::ostream* os) {
    *os << c.name;
}

class BridgeReopening : public BridgeFixture, public testing::WithParamInterface<OpenPagesCase> {};

TEST_P(BridgeReopening, OpensOnlyThePagesNoWindowShows) {
    launcher.installed = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = Duration(0);
    // Without a file the bridge cannot know what is open, so the pages go out as if nothing were.
    if (GetParam().open)
        writeFirefoxSession(sessionShowing(*GetParam().open));
    EXPECT_EQ(restoreFirefox(GetParam().saved).answer, QStringLiteral("ok"));
    QStringList expected;
    for (const QString& url : GetParam().opened)
        expected.push_back(QStringLiteral("startWithURL firefox-esr --new-window | ") + url);
    EXPECT_EQ(launcher.actions(), expected);
}

// Open pages are struck off the saved list one for one. In "eachOpenPageCountsOnce" the saved a,
// a, b meet one open a, which removes one of the two, so a and b go out. In "someShown" the open x
// matches nothing saved and is ignored. In "spellingOfTheSameURL" a space and %20 count as the
// same character, so nothing goes out.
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

TEST_F(BridgeFixture, ARunningBrowserIsGivenTimeToRecordPagesItJustOpened) {
    // A restore a few seconds after another: the browser shows both pages, its
    // file lists one, and the next write lists both. Nothing opens twice.
    launcher.installed = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = Duration(0);
    windows.laterWindows = 2;
    windows.laterWindowsAfter = Duration(0);
    writeFirefoxSession(sessionShowing({"https://a/"}));
    // The write at 800 ms has to fall within the bridge's wait. Two windows against one listed
    // page start that wait, and the new file then covers both saved pages, so no program is
    // started.
    writesSessionAfter(800ms, {"https://a/", "https://b/"}, duringThisRun.addSecs(15));
    EXPECT_EQ(restoreFirefox({"https://a/", "https://b/"}).answer, QStringLiteral("ok"));
    EXPECT_TRUE(launcher.actions().isEmpty()) << launcher.actions().join(", ").toStdString();
}

TEST_F(BridgeFixture, ARestoreSoonAfterAnotherOpensNothingTheFirstGaveTheBrowser) {
    // The browser this restore starts records its windows only some 15 s
    // later; a second restore in the meantime must not open them again.
    launcher.installed = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = 3s;
    windows.laterWindows = 2;
    windows.laterWindowsAfter = 4s;
    EXPECT_TRUE(restoreFirefox({"https://a/", "https://b/"}).unopenedPages.empty());
    // No session file exists yet, so both pages went out. From here on the bridge's own note is
    // the only record of them.
    EXPECT_EQ(launcher.actions().size(), 2);
    // The first restore lasts at least until the window at 3 s, so the clock now stands at 5 s or
    // later. The second window, due at 4 s, is then on screen, and two noted pages face two
    // windows.
    time.advance(2s);
    launcher.calls.clear();
    EXPECT_TRUE(restoreFirefox({"https://a/", "https://b/", "https://c/"}).unopenedPages.empty());
    EXPECT_EQ(launcher.actions(), QStringList{"startWithURL firefox-esr --new-window | https://c/"});

    // A file written since that still misses a window proves nothing gone: Firefox
    // has been seen to leave out a window opened while it started, and to write
    // again only once something changes.
    writeFirefoxSession(sessionShowing({"https://a/"}), time.now().addSecs(1));
    launcher.calls.clear();
    EXPECT_TRUE(restoreFirefox({"https://a/", "https://b/"}).unopenedPages.empty());
    EXPECT_TRUE(launcher.actions().isEmpty()) << launcher.actions().join(", ").toStdString();
    // And a capture then saves the noted page for the window the file misses.
    const ScriptOutcome read = readFirefox();
    EXPECT_EQ(read.answer, QStringLiteral("https://a/\nhttps://b/"));
    // The noted page fills the gap, so two windows have two pages and the reading counts as
    // complete.
    EXPECT_FALSE(read.isIncomplete);

    // Once the browser's file lists every window and was written after them, it alone tells what is open.
    writeFirefoxSession(sessionShowing({"https://a/", "https://c/"}), time.now().addSecs(2));
    launcher.calls.clear();
    EXPECT_TRUE(restoreFirefox({"https://a/", "https://b/"}).unopenedPages.empty());
    EXPECT_EQ(launcher.actions(), QStringList{"startWithURL firefox-esr --new-window | https://b/"});
}

TEST_F(BridgeFixture, TheNoteOfHandedOverPagesIsSharedThroughItsFile) {
    // Every pellory process of the user notes in one file: a command that
    // restored and ended tells the next one.
    launcher.installed = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = Duration(0);
    const QString record = home.filePath(QStringLiteral("handed.json"));
    BrowserScriptBridge first(launcher, sessions, profile, windows, time, time, record,
                              [](ProcessId) { return std::optional<QDateTime>(browserStart); });
    first.run(BrowserRestoreScript::script(QStringLiteral("firefox-esr"), {"https://a/"}));
    launcher.calls.clear();
    BrowserScriptBridge second(launcher, sessions, profile, windows, time, time, record,
                               [](ProcessId) { return std::optional<QDateTime>(browserStart); });
    second.run(BrowserRestoreScript::script(QStringLiteral("firefox-esr"), {"https://a/", "https://b/"}));
    EXPECT_EQ(launcher.actions(), QStringList{"startWithURL firefox-esr --new-window | https://b/"});

    // A browser started again is another process: what the earlier one showed is gone.
    launcher.calls.clear();
    // The process id is still 42, but the start time is 5 s later. That difference alone makes it
    // another process, so the noted page no longer counts and goes out again.
    BrowserScriptBridge restarted(launcher, sessions, profile, windows, time, time, record, [](ProcessId) {
        return std::optional<QDateTime>(browserStart.addSecs(5));
    });
    restarted.run(BrowserRestoreScript::script(QStringLiteral("firefox-esr"), {"https://a/"}));
    EXPECT_EQ(launcher.actions(), QStringList{"startWithURL firefox-esr --new-window | https://a/"});
}

// One restore of two pages, mostly into a browser that is not running yet. What varies is whether
// and when a window appears, and whether and how the started program ends.
struct StartCase {
    const char* name;
    bool installed;
    std::optional<Duration> showsWindowAfter;
    // Unset means that the program does not end during the test. Only when it is set does
    // exitsCleanly matter.
    std::optional<Duration> exitsAfter; ///< when the started program ends
    bool exitsCleanly;
    Duration answeredAt; ///< virtual time at which the bridge answers
    std::optional<QString> answer;
    QStringList actions;
    QStringList unopened;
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
    launcher.programFor = [&](const QString& url) -> std::function<LaunchedProgram::State()> {
        // Copies handing a page to the running browser end at once.
        if (url != QLatin1String("https://a.example/") || windows.isRunning())
            return [] { return LaunchedProgram::State::exitedCleanly; };
        // Asked anew at each look, so the answer changes with the clock: running until exitsAfter,
        // then ended cleanly or failed.
        return [&] {
            if (!c.exitsAfter || time.elapsed() < *c.exitsAfter)
                return LaunchedProgram::State::running;
            return c.exitsCleanly ? LaunchedProgram::State::exitedCleanly : LaunchedProgram::State::failed;
        };
    };
    const ScriptOutcome outcome = restoreFirefox({"https://a.example/", "https://b.example/"});
    EXPECT_EQ(outcome.answer, c.answer);
    // Only the URLs are compared here. The reasons that go with them are checked in the test of
    // pages the browser did not take.
    QStringList unopened;
    for (const UnopenedPage& page : outcome.unopenedPages)
        unopened.push_back(page.url);
    EXPECT_EQ(unopened, c.unopened);
    EXPECT_EQ(launcher.actions(), c.actions);
    EXPECT_GE(time.elapsed(), c.answeredAt);
    EXPECT_LT(time.elapsed(), c.answeredAt + BrowserPageOpener::browserStartPollingInterval);
}

const QString startA = QStringLiteral("startWithURL firefox-esr --new-window | https://a.example/");
const QString startB = QStringLiteral("startWithURL firefox-esr --new-window | https://b.example/");

// In "startingSlowly" the second page waits for the window at 7 s. "exitsWithoutAWindow" fails at
// 2 s, so the second page is not tried and both are reported. "launcherScriptExitsAtOnce" also
// ends without a window, but cleanly, which is taken as having passed the page on, so the second
// follows. "neverShowsAWindow" uses up the whole start timeout and then sends the second page too,
// with nothing reported.
INSTANTIATE_TEST_SUITE_P(
    Browsers, BridgeStartingBrowser,
    testing::Values(
        // Running without a session file yet: the reading waits for one first.
        StartCase{"alreadyRunning",
                  true,
                  Duration(0),
                  std::nullopt,
                  false,
                  BrowserSessionFreshness::writeWait,
                  QStringLiteral("ok"),
                  {startA, startB},
                  {}},
        StartCase{"startingSlowly",
                  true,
                  Duration(7s),
                  std::nullopt,
                  false,
                  Duration(7s),
                  QStringLiteral("ok"),
                  {startA, startB},
                  {}},
        StartCase{
            "notInstalled", false, std::nullopt, std::nullopt, false, Duration(0), std::nullopt, {}, {}},
        StartCase{"exitsWithoutAWindow",
                  true,
                  std::nullopt,
                  Duration(2s),
                  false,
                  Duration(2s),
                  QStringLiteral("ok"),
                  {startA},
                  {"https://a.example/", "https://b.example/"}},
        StartCase{"launcherScriptExitsAtOnce",
                  true,
                  std::nullopt,
                  Duration(1s),
                  true,
                  Duration(1s),
                  QStringLiteral("ok"),
                  {startA, startB},
                  {}},
        StartCase{"neverShowsAWindow",
                  true,
                  std::nullopt,
                  std::nullopt,
                  false,
                  BrowserPageOpener::browserStartTimeout,
                  QStringLiteral("ok"),
                  {startA, startB},
                  {}}),
    CaseName());

TEST_F(BridgeFixture, OnePageStartsTheBrowserAndWaitsOnlyToKnowItOpened) {
    launcher.installed = {QStringLiteral("firefox-esr")};
    windows.showsWindowAfter = 3s;
    const ScriptOutcome outcome = restoreFirefox({"https://a.example/"});
    EXPECT_TRUE(outcome.unopenedPages.empty());
    EXPECT_EQ(launcher.actions(), QStringList{startA});
    // The window comes at 3 s, and there is no second page to hand over. The answer must follow
    // within one polling step, without a further wait for windows the browser might bring back.
    EXPECT_LT(time.elapsed(), Duration(3s) + BrowserPageOpener::browserStartPollingInterval);
}

/** How the browser left its last session: nothing, killed while running, or quitting. */
enum class LastSession { none, killed, quit, quitSetToReopen };

// One restore into a browser that may bring back windows of its last session by itself. The pages
// it brings back must not be opened a second time.
struct OwnRestoreCase {
    const char* name;
    LastSession left;
    QStringList lastSession; ///< the pages of its windows then
    // When set, this is the number of windows in all from 3.5 s on, the first window included.
    int windowsItBringsBack; ///< 0: it starts with the page it was given alone
    QStringList saved;
    QStringList actions; ///< what the launcher was asked, in order
    Duration answeredAt;
};

QString started(const char* url) {
    return QStringLiteral("startWithURL firefox-esr --new-window | ") + QLatin1String(url);
}
// A start without a page, expected where the settings say that the browser restores its session. A
// page given along with it could appear twice.
const QString startedBare = QStringLiteral("startApplication firefox-esr");

void PrintTo(const OwnRestoreCase& c, std::ostream* os) {
    *os << c.name;
}

class BridgeBrowserRestoringItself : public BridgeFixture,
                                     public testing::WithParamInterface<OwnRestoreCase> {};

TEST_P(BridgeBrowserRestoringItself, OpensNoPageItBringsBackByItself) {
    // A browser started 3 s before a window shows; one that restores its last
    // session shows that session's windows half a second after its first.
    const OwnRestoreCase& c = GetParam();
    launcher.installed = {QStringLiteral("firefox-esr")};
    switch (c.left) {
    case LastSession::none:
        break;
    case LastSession::killed:
        // A killed browser leaves behind the file it kept while running. The old date makes it a
        // file of the run before.
        writeFirefoxSession(sessionShowing(c.lastSession), earlierRun);
        break;
    case LastSession::quit:
        writeSavedSession(sessionShowing(c.lastSession));
        break;
    case LastSession::quitSetToReopen:
        writeSavedSession(sessionShowing(c.lastSession));
        // In Firefox the value 3 of this setting means reopening the previous windows and tabs.
        // The saved session is the same as in the plain quit, so this line is the only difference.
        ASSERT_TRUE(writeFile(profileFolder() + "/prefs.js", "user_pref(\"browser.startup.page\", 3);\n"));
        break;
    }
    windows.showsWindowAfter = 3s;
    // With 0 the later time stays unset, and the browser keeps the single window it shows at 3 s.
    if (c.windowsItBringsBack > 0) {
        windows.laterWindows = c.windowsItBringsBack;
        windows.laterWindowsAfter = 3500ms;
    }
    // Traced for "killedBringsSomeBack": the last session had x and a, and a and b are saved. The
    // browser starts without a page, shows one window at 3 s and two at 3.5 s. The bridge then
    // takes a as brought back and hands over only b, so the answer is due at 3500 ms.
    const ScriptOutcome outcome = restoreFirefox(c.saved);
    EXPECT_EQ(outcome.answer, QStringLiteral("ok"));
    EXPECT_TRUE(outcome.unopenedPages.empty());
    EXPECT_EQ(launcher.actions(), c.actions);
    EXPECT_GE(time.elapsed(), c.answeredAt);
    EXPECT_LT(time.elapsed(), c.answeredAt + BrowserPageOpener::browserStartPollingInterval);
}

const QStringList ab = {"https://a/", "https://b/"};

// Firefox's settings tell whether it restores: after it was killed by default,
// after it quit only when set to. Then it is started without a page.
INSTANTIATE_TEST_SUITE_P(
    Sessions, BridgeBrowserRestoringItself,
    testing::Values(
        OwnRestoreCase{"noLastSession",
                       LastSession::none,
                       {},
                       0,
                       ab,
                       {started("https://a/"), started("https://b/")},
                       3s},
        OwnRestoreCase{
            "killedBringsTheSavedPagesBack", LastSession::killed, ab, 2, ab, {startedBare}, 3500ms},
        OwnRestoreCase{"killedBringsSomeBack",
                       LastSession::killed,
                       {"https://x/", "https://a/"},
                       2,
                       ab,
                       {startedBare, started("https://b/")},
                       3500ms},
        // Started with the page of the first window it would bring back.
        OwnRestoreCase{"quitAndStartsPlain",
                       LastSession::quit,
                       {"https://b/", "https://a/"},
                       0,
                       ab,
                       {started("https://b/"), started("https://a/")},
                       3s},
        OwnRestoreCase{"quitSetToReopen", LastSession::quitSetToReopen, ab, 2, ab, {startedBare}, 3500ms},
        // Its settings said it would, and it did not (Firefox asks first after
        // repeated crashes): every page goes out once the longer watch is over.
        OwnRestoreCase{"killedButStartsPlain",
                       LastSession::killed,
                       ab,
                       0,
                       ab,
                       {startedBare, started("https://a/"), started("https://b/")},
                       Duration(3s) + BrowserPageOpener::announcedRestoreWait},
        OwnRestoreCase{"lastSessionSharesNoSavedPage",
                       LastSession::killed,
                       {"https://x/", "https://y/"},
                       2,
                       ab,
                       {startedBare, started("https://a/"), started("https://b/")},
                       3500ms},
        // One window brought back cannot be told from another: its settings are taken at their word.
        OwnRestoreCase{"lastSessionOfOneWindow",
                       LastSession::killed,
                       {"https://b/"},
                       0,
                       ab,
                       {startedBare, started("https://a/")},
                       3s}),
    CaseName());

TEST_F(BridgeFixture, ABrowserWhoseSettingsDoNotTellIsWatchedBriefly) {
    // Chromium's settings are not read: its last session's windows are waited
    // for a short while before the rest goes out.
    launcher.installed = {QStringLiteral("chromium")};
    // Without this the windows would belong to firefox-esr, and the started chromium would seem to
    // show none.
    windows.browser = QStringLiteral("chromium");
    // The last session had two windows, but only one window ever appears below. The bridge
    // therefore waits in vain for the rest and then sends the second page.
    ASSERT_TRUE(writeFile(
        home.filePath(QStringLiteral(".config/chromium/Default/Sessions/Session_1")),
        SnssWriter().simpleWindow(1, 1, "https://a/").simpleWindow(2, 2, "https://b/").marker().data()));
    windows.showsWindowAfter = 3s;
    EXPECT_TRUE(bridge.runWithOutcome(BrowserRestoreScript::script(QStringLiteral("chromium"), ab))
                    .unopenedPages.empty());
    // The first start already carries a page, unlike the start without one that is used when the
    // settings announce a restore.
    EXPECT_EQ(launcher.actions(), (QStringList{"startWithURL chromium --new-window | https://a/",
                                               "startWithURL chromium --new-window | https://b/"}));
    // The short watch begins only once the first window is there, hence 3 s plus ownRestoreWait.
    EXPECT_GE(time.elapsed(), Duration(3s) + BrowserPageOpener::ownRestoreWait);
}

TEST_F(BridgeFixture, PromptScriptsAnswerTheNameOfInstalledBrowsers) {
    const QString byID = QStringLiteral("tell application id \"firefox-esr\" to get name");
    const QString byName = QStringLiteral("tell application \"Firefox\" to get name");
    // Both forms of the question stay unanswered while the browser is not installed, even though
    // its name is known.
    EXPECT_EQ(bridge.run(byID), std::nullopt);
    EXPECT_EQ(bridge.run(byName), std::nullopt);
    launcher.installed = {QStringLiteral("firefox-esr")};
    // The answer is the name shown to people, not the identifier asked for, and it is the same for
    // both forms.
    EXPECT_EQ(bridge.run(byID), QStringLiteral("Firefox"));
    EXPECT_EQ(bridge.run(byName), QStringLiteral("Firefox"));
    EXPECT_EQ(bridge.run(QStringLiteral("tell application \"Terminal\" to get name")), std::nullopt);
}

} // namespace
} // namespace pellory::test
