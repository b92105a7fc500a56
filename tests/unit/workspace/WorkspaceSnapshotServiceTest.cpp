/*
 * Runs workspace captures against fake windows, screens, scripts and time, and checks the
 * WorkspaceState or error that comes out. SnapshotFixture holds those fakes: a test fills them in,
 * a service built for that one capture reads them, and the test then inspects the captured windows
 * and launch targets. Because nothing but the fakes and the profile is kept between captures, a
 * test can change them and capture again. The last tests cover browser windows saved without their
 * page, first through WindowsWithoutPage alone and then through the service's optional output
 * vector.
 */
#include "workspace/WorkspaceSnapshotService.h"

#include "displays/DisplaySignatureReader.h"
#include "tests/fakes/FakeScreenSource.h"
#include "tests/fakes/FakeScriptRunner.h"
#include "tests/fakes/FakeWindowServer.h"
#include "tests/fakes/VirtualTime.h"

#include <gtest/gtest.h>

namespace pellory::test {
namespace {

// Turns a table row into the suffix of its test's name. The call operator is a template, so it
// fits any row type with a `name`. GoogleTest wants these names unique within a suite and free of
// spaces and punctuation, which is why the rows use camel case.
struct CaseName {
    template <typename P> std::string operator()(const testing::TestParamInfo<P>& param) const {
        return param.param.name;
    }
};

RunningApplication app(ProcessId pid, std::optional<QString> id, std::optional<QString> name,
                       bool regular = true) {
    return {pid, std::move(id), std::move(name), regular};
}

// Defaults describe an entry that passes the name and layer checks, so a test spells out just what
// it varies. Leaving out `layer` gives 0, while passing std::nullopt gives an entry with no layer
// at all; the filter table uses both.
WindowListEntry window(WindowId id, std::optional<ProcessId> pid, std::optional<QRectF> bounds,
                       std::optional<QString> name = QStringLiteral("Window"), std::optional<int> layer = 0) {
    return {id, pid, bounds, std::move(name), layer};
}

class SnapshotFixture : public testing::Test {
protected:
    // The displays share the edge x = 1000, so a window's x picks its display: x = 10 falls on 5,
    // x = 1100 on 7, and a window at (5000, 5000) on neither.
    SnapshotFixture() {
        // Display 5 on the left (primary), display 7 to its right.
        screens.screenList = {{5u, QStringLiteral("Left"), QRectF(0, 0, 1000, 1000), 1.0},
                              {7u, QStringLiteral("Right"), QRectF(1000, 0, 1000, 1000), 1.0}};
    }

    // Takes the profile as an argument and builds a new service on each call, so a test that
    // reassigns `profile` midway gets the new one at its next capture.
    WorkspaceSnapshotService service(const PlatformProfile& p) {
        return WorkspaceSnapshotService(windows, screens, scripts, time, p);
    }
    // Leaves out the optional last argument, so tests that want the report on browser windows
    // without a page must call captureWorkspace themselves.
    WorkspaceState capture() {
        return service(profile).captureWorkspace(QStringLiteral("Research"), QStringLiteral("bolt.fill"),
                                                 QStringLiteral("#5B8CFF"), QStringLiteral("notes"));
    }
    // Gives the kind of the error a capture throws. An exception of another type is not caught
    // here and fails the test through GoogleTest.
    WorkspaceSnapshotError::Kind captureError() {
        try {
            capture();
        } catch (const WorkspaceSnapshotError& error) {
            return error.kind();
        }
        // ADD_FAILURE records the failure and carries on, which a function with a return value
        // needs, since FAIL() works only in void functions. The kind returned below is a filler:
        // the test has already failed, even if the caller expected that very kind.
        ADD_FAILURE() << "capture did not fail";
        return WorkspaceSnapshotError::Kind::noLaunchTargets;
    }

    // Must stay above `windows`, which is given its address: members are built in declaration
    // order and destroyed in reverse, so the clock outlives the fake that points to it.
    VirtualTime time;
    FakeWindowServer windows{&time};
    FakeScreenSource screens;
    FakeScriptRunner scripts;
    PlatformProfile profile = PlatformProfile::original();
};

struct FilterCase {
    const char* name;
    // A row that expects capture needs bounds, because the test compares them with the saved
    // frame.
    WindowListEntry entry;
    bool captured;
};

class WindowFilterTest : public SnapshotFixture, public testing::WithParamInterface<FilterCase> {};

TEST_P(WindowFilterTest, KeepsOnlyOrdinaryWindowsOfQualifyingApps) {
    windows.apps = {app(10, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"))};
    // A captured reference window keeps the capture from failing when the case's window is rejected.
    windows.windowList = {GetParam().entry,
                          window(99, 10, QRectF(0, 0, 500, 500), QStringLiteral("Reference"))};
    const WorkspaceState state = capture();
    // Stops the test here on an empty result, since the indexing and back() below need at least
    // one element.
    ASSERT_FALSE(state.windows.empty());
    // Two windows mean the case's window joined the reference window; one means the reference
    // stands alone.
    const bool captured = state.windows.size() == 2;
    EXPECT_EQ(captured, GetParam().captured);
    if (captured) {
        // The case's entry comes first in the window list, so if captured it is at index 0. The
        // frame must equal the bounds as given, negative sizes included.
        EXPECT_EQ(state.windows[0].frame, RectCodable::fromRect(*GetParam().entry.bounds));
    }
    EXPECT_EQ(state.windows.back().title, QStringLiteral("Reference"));
    // A rejected window uses up no order number: the reference gets 1 behind a captured window and
    // 0 otherwise.
    EXPECT_EQ(state.windows.back().order, captured ? 1 : 0);
}

// Width must exceed 80 and height must exceed 60: 80x400 and 400x60 fail, 81x61 passes. Sizes
// count by absolute value, so -300x-200 passes as 300x200, while -80x-200 fails as 80 wide. A
// missing layer is accepted like layer 0, but layer 3 is not. Process 77 is not in the application
// list, so its window is dropped just like one with no owner.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowFilterTest,
    testing::Values(
        FilterCase{"narrow80", window(1, 10, QRectF(0, 0, 80, 400)), false},
        FilterCase{"just81x61", window(1, 10, QRectF(0, 0, 81, 61)), true},
        FilterCase{"low60", window(1, 10, QRectF(0, 0, 400, 60)), false},
        FilterCase{"negativeSizeMeasuredByAbsoluteValue", window(1, 10, QRectF(500, 500, -300, -200)), true},
        FilterCase{"negativeAndSmall", window(1, 10, QRectF(500, 500, -80, -200)), false},
        FilterCase{"floatingLayer3", window(1, 10, QRectF(0, 0, 400, 400), QStringLiteral("W"), 3), false},
        FilterCase{"noLayerEntry", window(1, 10, QRectF(0, 0, 400, 400), QStringLiteral("W"), std::nullopt),
                   true},
        FilterCase{"noBounds", window(1, 10, std::nullopt), false},
        FilterCase{"noOwner", window(1, std::nullopt, QRectF(0, 0, 400, 400)), false},
        FilterCase{"unknownOwner", window(1, 77, QRectF(0, 0, 400, 400)), false}),
    CaseName());

// `windowName` and `localizedName` are the inputs, from the window list and the running
// application; `title` and `appName` are the expected results.
struct TitleCase {
    const char* name;
    std::optional<QString> windowName;
    std::optional<QString> localizedName;
    QString title;
    QString appName;
};

class TitleTest : public SnapshotFixture, public testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, TrimmedNameElseAppName) {
    windows.apps = {app(10, QStringLiteral("org.example.Editor"), GetParam().localizedName)};
    windows.windowList = {window(1, 10, QRectF(0, 0, 400, 400), GetParam().windowName)};
    const WorkspaceState state = capture();
    ASSERT_EQ(state.windows.size(), 1u);
    EXPECT_EQ(state.windows[0].title, GetParam().title);
    EXPECT_EQ(state.windows[0].appName, GetParam().appName);
    // The launch target must carry the same app name as the window, including when that name is
    // itself a fallback.
    ASSERT_EQ(state.launches.size(), 1u);
    EXPECT_EQ(state.launches[0].appName, GetParam().appName);
}

// Fallbacks run in two steps. A name of three spaces trims to nothing, so the title becomes the
// app name "Editor". With no localized name either, the bundle identifier serves as app name and
// therefore also as title.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleTest,
    testing::Values(TitleCase{"trimmed", QStringLiteral(" \n Notes.txt \t\n"), QStringLiteral("Editor"),
                              QStringLiteral("Notes.txt"), QStringLiteral("Editor")},
                    TitleCase{"onlySpaces", QStringLiteral("   "), QStringLiteral("Editor"),
                              QStringLiteral("Editor"), QStringLiteral("Editor")},
                    TitleCase{"noName", std::nullopt, QStringLiteral("Editor"), QStringLiteral("Editor"),
                              QStringLiteral("Editor")},
                    TitleCase{"noLocalizedName", std::nullopt, std::nullopt,
                              QStringLiteral("org.example.Editor"), QStringLiteral("org.example.Editor")}),
    CaseName());

TEST_F(SnapshotFixture, WithoutTrustNothingIsReadAndTheFirstErrorIsThrown) {
    windows.trusted = false;
    EXPECT_EQ(captureError(), WorkspaceSnapshotError::Kind::accessibilityRequired);
    // Compares the complete call log, so the trust check must come first and any further recorded
    // call, such as one listing windows, fails the test.
    EXPECT_EQ(windows.callTexts(), QStringList{QStringLiteral("isTrusted prompt")});
    EXPECT_TRUE(scripts.scripts.isEmpty());
}

TEST_F(SnapshotFixture, NoAcceptedWindowMeansNoLaunchTargets) {
    // A regular app whose windows are all too small, and a window list nobody owns.
    windows.apps = {app(10, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"))};
    // Each window fails for its own reason: the first belongs to the editor but is only 50x50, the
    // second is large enough but its process 11 is not a listed application.
    windows.windowList = {window(1, 10, QRectF(0, 0, 50, 50)), window(2, 11, QRectF(0, 0, 500, 500))};
    EXPECT_EQ(captureError(), WorkspaceSnapshotError::Kind::noLaunchTargets);
    // The editor is still running here, so this also shows that a running app without an accepted
    // window does not become a launch target.
    windows.windowList.clear();
    EXPECT_EQ(captureError(), WorkspaceSnapshotError::Kind::noLaunchTargets);
}

TEST_F(SnapshotFixture, ErrorTextsAreTheUserFacingOnes) {
    EXPECT_EQ(WorkspaceSnapshotError(WorkspaceSnapshotError::Kind::accessibilityRequired).description(),
              QStringLiteral("Pellory needs Accessibility permission to read and restore window positions."));
    EXPECT_EQ(WorkspaceSnapshotError(WorkspaceSnapshotError::Kind::noLaunchTargets).description(),
              QStringLiteral("There were no regular app windows or launchable apps to save."));
}

TEST_F(SnapshotFixture, OwnAppIrregularAppsAndAppsWithoutIdentifierAreLeftOut) {
    windows.apps = {app(1, profile.ownBundleIdentifier, QStringLiteral("Pellory"), true),
                    app(2, QStringLiteral("org.example.Panel"), QStringLiteral("Panel"), false),
                    app(3, std::nullopt, QStringLiteral("Nameless")),
                    app(4, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"))};
    // Every app gets a window of an acceptable size, so only the app's own properties can decide
    // whether it is left out.
    windows.windowList = {window(11, 1, QRectF(0, 0, 400, 400)), window(12, 2, QRectF(0, 0, 400, 400)),
                          window(13, 3, QRectF(0, 0, 400, 400)), window(14, 4, QRectF(0, 0, 400, 400))};
    const WorkspaceState state = capture();
    ASSERT_EQ(state.windows.size(), 1u);
    EXPECT_EQ(state.windows[0].bundleIdentifier, QStringLiteral("org.example.Editor"));
    // The editor's window is fourth in the list, yet numbering starts at 0 because the windows
    // skipped before it do not count.
    EXPECT_EQ(state.windows[0].order, 0);
    ASSERT_EQ(state.launches.size(), 1u);
    EXPECT_EQ(state.launches[0].bundleIdentifier, QStringLiteral("org.example.Editor"));
}

TEST_F(SnapshotFixture, FileManagerWindowsCountOnlyWhileItIsFrontmost) {
    const RunningApplication finder = app(2, QStringLiteral("com.apple.finder"), QStringLiteral("Finder"));
    const RunningApplication editor = app(3, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"));
    windows.apps = {finder, editor};
    windows.windowList = {window(11, 2, QRectF(0, 0, 400, 400)), window(12, 3, QRectF(0, 0, 400, 400))};

    windows.frontmost = finder;
    WorkspaceState state = capture();
    ASSERT_EQ(state.windows.size(), 2u);
    EXPECT_EQ(state.launches.size(), 2u);

    // With another app in front, the file manager loses both its window and its launch target,
    // although its window entry has not changed.
    windows.frontmost = editor;
    state = capture();
    ASSERT_EQ(state.windows.size(), 1u);
    EXPECT_EQ(state.windows[0].bundleIdentifier, QStringLiteral("org.example.Editor"));
    ASSERT_EQ(state.launches.size(), 1u);
    EXPECT_EQ(state.launches[0].bundleIdentifier, QStringLiteral("org.example.Editor"));

    // Without a file manager in the profile no app is singled out.
    profile = PlatformProfile::linuxDesktop();
    // The editor is still frontmost, so the second window can only come from the profile change.
    state = capture();
    EXPECT_EQ(state.windows.size(), 2u);
}

TEST_F(SnapshotFixture, OrdersFollowTheZOrderAcrossApps) {
    windows.apps = {app(1, QStringLiteral("a.A"), QStringLiteral("A")),
                    app(2, QStringLiteral("b.B"), QStringLiteral("B"))};
    // The apps' windows are interleaved on purpose: grouping by app would give a1, a2, b1 instead
    // of a1, b1, a2. The 40x40 window sits between accepted ones to show that dropping it leaves
    // no gap, so the orders are 0, 1, 2.
    windows.windowList = {window(11, 1, QRectF(0, 0, 400, 400), QStringLiteral("a1")),
                          window(12, 2, QRectF(0, 0, 400, 400), QStringLiteral("b1")),
                          window(13, 1, QRectF(0, 0, 40, 40), QStringLiteral("tiny")),
                          window(14, 1, QRectF(0, 0, 400, 400), QStringLiteral("a2"))};
    const WorkspaceState state = capture();
    ASSERT_EQ(state.windows.size(), 3u);
    EXPECT_EQ(state.windows[0].title, QStringLiteral("a1"));
    EXPECT_EQ(state.windows[1].title, QStringLiteral("b1"));
    EXPECT_EQ(state.windows[2].title, QStringLiteral("a2"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(state.windows[static_cast<std::size_t>(i)].order, i);
}

TEST_F(SnapshotFixture, PreferredDisplayIsTheMostCommonOneOrNone) {
    windows.apps = {app(1, QStringLiteral("a.A"), QStringLiteral("A")),
                    app(2, QStringLiteral("b.B"), QStringLiteral("B"))};
    // App A has windows on displays 5, 7 and 5, so 5 wins by two to one. App B's only window lies
    // outside both displays, which leaves both the window and its launch target without one.
    windows.windowList = {window(11, 1, QRectF(10, 10, 300, 300)), window(12, 1, QRectF(1100, 10, 300, 300)),
                          window(13, 1, QRectF(20, 20, 300, 300)),
                          window(14, 2, QRectF(5000, 5000, 300, 300))};
    const WorkspaceState state = capture();
    ASSERT_EQ(state.windows.size(), 4u);
    EXPECT_EQ(state.windows[0].displayID, 5u);
    EXPECT_EQ(state.windows[1].displayID, 7u);
    EXPECT_EQ(state.windows[3].displayID, std::nullopt);
    ASSERT_EQ(state.launches.size(), 2u);
    EXPECT_EQ(state.launches[0].preferredDisplayID, 5u);
    EXPECT_EQ(state.launches[1].preferredDisplayID, std::nullopt);
}

TEST_F(SnapshotFixture, LaunchTargetsSortByNameCaseInsensitivelyAndStably) {
    windows.apps = {app(1, QStringLiteral("x.gamma"), QStringLiteral("gamma")),
                    app(2, QStringLiteral("x.Alpha"), QStringLiteral("Alpha")),
                    app(3, QStringLiteral("x.beta"), QStringLiteral("beta")),
                    app(4, QStringLiteral("x.alpha"), QStringLiteral("alpha"))};
    // Each app gets one window, because an app with no accepted window would not appear among the
    // launch targets.
    for (ProcessId pid = 1; pid <= 4; ++pid)
        windows.windowList.push_back(window(static_cast<WindowId>(pid), pid, QRectF(0, 0, 400, 400)));
    const WorkspaceState state = capture();
    QStringList names;
    for (const LaunchTarget& target : state.launches)
        names.push_back(target.appName);
    // "Alpha" and "alpha" compare equal without regard to case, so they must keep their input
    // order, process 2 before process 4. An unstable sort could swap them.
    EXPECT_EQ(names, (QStringList{"Alpha", "alpha", "beta", "gamma"}));
}

TEST_F(SnapshotFixture, BuildsTheWholeRecord) {
    windows.apps = {app(1, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome")),
                    app(2, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome")),
                    app(3, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"))};
    // Process 2 owns no window, but shares its bundle identifier with process 1, which does; that
    // is enough for it to get a launch target of its own.
    windows.windowList = {window(11, 1, QRectF(0, 0, 400, 400)), window(13, 3, QRectF(0, 0, 400, 400))};
    // Every script gets the same two-line answer, which the capture must split at the line break
    // into two URLs.
    scripts.answer = [](const QString&) { return QStringLiteral("https://a.example/\nhttps://b.example/"); };
    // Moves the clock off its starting value, so a timestamp taken from the start rather than at
    // capture would not match.
    time.advance(std::chrono::seconds(5));

    const WorkspaceState state = capture();
    EXPECT_FALSE(state.id.isNull());
    EXPECT_EQ(state.name, QStringLiteral("Research"));
    EXPECT_EQ(state.icon, QStringLiteral("bolt.fill"));
    EXPECT_EQ(state.accentHex, QStringLiteral("#5B8CFF"));
    EXPECT_EQ(state.notes, QStringLiteral("notes"));
    EXPECT_EQ(state.createdAt, time.now());
    EXPECT_EQ(state.updatedAt, time.now());
    EXPECT_TRUE(state.closedBundleIdentifiers.isEmpty());
    EXPECT_EQ(state.shortcutNumber, std::nullopt);
    EXPECT_TRUE(state.automationRules.empty());
    EXPECT_EQ(state.displaySignature, DisplaySignatureReader::current(screens));

    // Both running Chrome instances yield a target; only browsers run a script.
    ASSERT_EQ(state.launches.size(), 3u);
    // Targets are sorted by app name, so "Editor" comes before both "Google Chrome" entries,
    // although it is last in the application list.
    EXPECT_EQ(state.launches[0].bundleIdentifier, QStringLiteral("org.example.Editor"));
    EXPECT_TRUE(state.launches[0].urls.isEmpty());
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(state.launches[i].bundleIdentifier, QStringLiteral("com.google.Chrome"));
        EXPECT_EQ(state.launches[i].urls, (QStringList{"https://a.example/", "https://b.example/"}));
    }
    // The two targets agree in bundle identifier and URLs, so the id is what tells them apart.
    EXPECT_NE(state.launches[1].id, state.launches[2].id);
    EXPECT_EQ(scripts.scripts.size(), 2);
    EXPECT_NE(state.windows[0].id, state.windows[1].id);
}

struct WithoutPageCase {
    const char* name;
    QStringList windowTitles; ///< the browser's captured windows, front to back
    // Kept apart from `pageTitles` because pages can be counted even when their titles are
    // unknown, as in the last row of the table.
    int pageCount;
    QStringList pageTitles;
    // std::nullopt means there is nothing to report. Otherwise the fields are, in order, the
    // browser's name, its number of windows, the number lacking a page, and the titles of those
    // windows if they can be told.
    std::optional<WindowsWithoutPage> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type. Without it, a failing row would be printed as raw bytes.
void PrintTo(const WithoutPageCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowsWithoutPageTest : public testing::TestWithParam<WithoutPageCase> {};

TEST_P(WindowsWithoutPageTest, NamesTheWindowsWhosePageWasNotTold) {
    const WithoutPageCase& c = GetParam();
    EXPECT_EQ(WindowsWithoutPage::find(QStringLiteral("Firefox"), c.windowTitles, c.pageCount, c.pageTitles),
              c.expected);
}

// The missing count is windows minus pages, with nothing reported at zero or below. Each page
// title claims one window whose title begins with it: in "repeatedTitles" the two "A" pages claim
// both "A" windows, and 3 - 2 = 1 leaves "C". Titles are listed only where the unclaimed windows
// match the missing count. "Inbox" claims neither window, so two stay unclaimed for one missing
// page and the list is empty.
INSTANTIATE_TEST_SUITE_P(
    Browsers, WindowsWithoutPageTest,
    testing::Values(
        WithoutPageCase{"everyWindowHasItsPage", {"A — Firefox", "B — Firefox"}, 2, {"A", "B"}, std::nullopt},
        WithoutPageCase{"moreURLsThanWindows", {"A — Firefox"}, 2, {"A", "B"}, std::nullopt},
        WithoutPageCase{"newestWindowUnknown",
                        {"B — Firefox", "A — Firefox"},
                        1,
                        {"A"},
                        WindowsWithoutPage{"Firefox", 2, 1, {"B — Firefox"}}},
        // KWin numbers windows whose titles repeat; a title begins with its page's.
        WithoutPageCase{"repeatedTitles",
                        {"A — Firefox <2>", "A — Firefox", "C — Firefox"},
                        2,
                        {"A", "A"},
                        WindowsWithoutPage{"Firefox", 3, 1, {"C — Firefox"}}},
        WithoutPageCase{"noPageAtAll",
                        {"A — Firefox", "B — Firefox"},
                        0,
                        {},
                        WindowsWithoutPage{"Firefox", 2, 2, {"A — Firefox", "B — Firefox"}}},
        // A page whose title changed since: which window lacks its page cannot be told.
        WithoutPageCase{"titlesDoNotTell",
                        {"(3) Inbox — Firefox", "B — Firefox"},
                        1,
                        {"Inbox"},
                        WindowsWithoutPage{"Firefox", 2, 1, {}}},
        WithoutPageCase{"titlesUnknown", {"A", "B", "C"}, 1, {}, WindowsWithoutPage{"Firefox", 3, 2, {}}}),
    CaseName());

TEST(WindowsWithoutPageText, SaysWhichWindowsOrHowMany) {
    // Known titles are quoted in the text, and without them the counts are given, in singular or
    // plural. The extra parentheses are needed because the preprocessor would split the macro's
    // arguments at commas inside braces.
    EXPECT_EQ((WindowsWithoutPage{"Firefox ESR", 2, 1, {"PageBeta — Mozilla Firefox"}}.describe()),
              QStringList{
                  "Firefox ESR window \u201CPageBeta — Mozilla Firefox\u201D was saved without its page: the "
                  "browser had not recorded it yet."});
    EXPECT_EQ((WindowsWithoutPage{"Firefox", 3, 1, {}}.describe()),
              QStringList{
                  "1 of 3 Firefox windows was saved without its page: the browser had not recorded it yet."});
    EXPECT_EQ(
        (WindowsWithoutPage{"Firefox", 3, 2, {}}.describe()),
        QStringList{"2 of 3 Firefox windows were saved without their pages: the browser had not recorded "
                    "them yet."});
}

TEST_F(SnapshotFixture, ABrowserWithMoreWindowsThanPagesIsReported) {
    profile = PlatformProfile::linuxDesktop();
    windows.apps = {app(10, QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR")),
                    app(11, QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR")),
                    app(20, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"))};
    windows.windowList = {window(1, 10, QRectF(0, 0, 500, 500), QStringLiteral("PageB — Mozilla Firefox")),
                          window(2, 20, QRectF(0, 0, 500, 500), QStringLiteral("notes.txt")),
                          window(3, 11, QRectF(0, 0, 500, 500), QStringLiteral("PageA — Mozilla Firefox"))};
    // Answers only scripts that contain the quoted browser name; others get an empty outcome. Both
    // browser processes therefore receive the same single page, "PageA".
    scripts.outcome = [](const QString& script) {
        if (!script.contains(QLatin1String("\"firefox-esr\"")))
            return ScriptOutcome{};
        return ScriptOutcome{QStringLiteral("https://a/"), {}, {QStringLiteral("PageA")}, true};
    };
    std::vector<WindowsWithoutPage> withoutPage;
    // Windows must be pooled across the two processes: 2 windows minus 1 page leaves "PageB".
    // Taken one by one, each process would have one window and one page, and nothing would be
    // reported. The editor's window does not count.
    const WorkspaceState state = service(profile).captureWorkspace(QStringLiteral("Fox"), QString(),
                                                                   QString(), QString(), &withoutPage);
    // Two processes of one browser are one browser: told once, for all its windows.
    EXPECT_EQ(withoutPage,
              (std::vector<WindowsWithoutPage>{{"Firefox ESR", 2, 1, {"PageB — Mozilla Firefox"}}}));
    // Pooling applies to the report only; each of the two browser processes still has its own
    // launch target beside the editor's.
    EXPECT_EQ(state.launches.size(), 3u);

    // A browser that recorded every window it shows is not reported, whatever it answered.
    scripts.outcome = [](const QString&) {
        // There is still one URL for two windows, so the counts alone would call for a report; the
        // outcome's last field, now false, goes with there being none.
        return ScriptOutcome{QStringLiteral("https://a/"), {}, {}, false};
    };
    // Drops the first capture's report, so the check below sees only what the second one adds.
    withoutPage.clear();
    service(profile).captureWorkspace(QStringLiteral("Fox"), QString(), QString(), QString(), &withoutPage);
    EXPECT_TRUE(withoutPage.empty());
}

} // namespace
} // namespace pellory::test
