/*
 * Checks what the window server reports about real client windows: order, titles, owners, frames,
 * layers and the identity of running applications. Tests start their clients through the fixture,
 * which returns once the windows are managed, then ask the server and cut its listing down to
 * their own ids with the helper filters. The expected values come from the arguments given to the
 * client or from the probe's reading of the stacking and frame extents. The visibility and
 * identity rules are tables, one row to a test, and the identity test also prepares files on disk
 * before its client starts.
 */
#include "DesktopFixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace pellory::test {

namespace {

// The result keeps the order of the listing, not that of `ids`, so it can be compared as a
// stacking order: a listing of 5, 9, 7 with the ids {7, 5} gives 5, 7. Windows of other programs
// drop out, and an id that is not listed is simply absent, which callers notice by the size.
std::vector<WindowListEntry> only(const std::vector<WindowListEntry>& entries,
                                  const std::vector<unsigned>& ids) {
    std::vector<WindowListEntry> kept;
    for (const auto& e : entries) {
        if (std::find(ids.begin(), ids.end(), unsigned(e.id)) != ids.end())
            kept.push_back(e);
    }
    return kept;
}

// The same filter for bare ids, the form in which the probe gives the stacking.
std::vector<unsigned> only(const std::vector<unsigned>& order, const std::vector<unsigned>& ids) {
    std::vector<unsigned> kept;
    for (unsigned w : order) {
        if (std::find(ids.begin(), ids.end(), w) != ids.end())
            kept.push_back(w);
    }
    return kept;
}

// Takes the first application with this pid; an empty result means that the server does not count
// the process as running.
std::optional<RunningApplication> appOf(X11WindowServer& server, pid_t pid) {
    for (const auto& app : server.runningApplications()) {
        if (app.pid == pid)
            return app;
    }
    return std::nullopt;
}

} // namespace

using WindowList = DesktopFixture;

// Two processes with three windows cover the order, the per-window titles ("Alpha %n" becomes
// "Alpha 1" and "Alpha 2"), a title outside Latin-1, and the grouping of windows by process.
TEST_F(WindowList, ListsOpenedWindowsFrontToBackWithFramesTitlesAndOwners) {
    auto& alpha = start({"--class", "a,PelloryAlpha", "--title", "Alpha %n", "--windows", "2", "--geometry",
                         "300x200+100+120", "--geometry", "320x220+500+140"});
    auto& beta = start({"--class", "b,PelloryBeta", "--title", "Bêta ✓", "--geometry", "280x180+900+160"});
    const std::vector<unsigned> ours{alpha.windows()[0], alpha.windows()[1], beta.windows()[0]};

    // Whether a new window lands on top depends on openbox's focus-stealing
    // rules, so the probe's reading of the stacking is the reference. openbox
    // may still be raising the newest window: the reference is a stacking that
    // the probe reads alike before and after the server's listing.
    std::vector<unsigned> expectedOrder;
    std::vector<WindowListEntry> entries;
    // The result of the wait is not asserted: if the order never settles, the last pair of
    // readings is compared below and the position checks tell the story.
    waitUntil([&] {
        expectedOrder = only(probe.stackingFrontFirst(), ours);
        entries = only(server.onScreenWindows(), ours);
        return only(probe.stackingFrontFirst(), ours) == expectedOrder;
    });
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].id, expectedOrder[i]) << "position " << i;

    struct Expected {
        unsigned window;
        QString name;
        pid_t pid;
        QRect frame;
    };
    // The position in --geometry is that of the frame's corner, while the size is that of the
    // client area, so frameOf grows only the size. With extents of 1 left, 1 right, 20 top and 5
    // bottom, 300x200+100+120 would give a frame of 302x225 at 100,120.
    const std::vector<Expected> expected{
        {alpha.windows()[0], "Alpha 1", alpha.pid(), frameOf(alpha.windows()[0], {100, 120}, {300, 200})},
        {alpha.windows()[1], "Alpha 2", alpha.pid(), frameOf(alpha.windows()[1], {500, 140}, {320, 220})},
        {beta.windows()[0], QString::fromUtf8("Bêta ✓"), beta.pid(),
         frameOf(beta.windows()[0], {900, 160}, {280, 180})},
    };
    for (const Expected& e : expected) {
        // The entries stand in stacking order, which varies from run to run, so each window is
        // looked up by its id.
        const auto entry =
            std::find_if(entries.begin(), entries.end(), [&](auto& x) { return x.id == e.window; });
        ASSERT_NE(entry, entries.end());
        EXPECT_EQ(entry->name, e.name);
        EXPECT_EQ(entry->ownerPid, e.pid);
        EXPECT_EQ(entry->layer, 0);
        EXPECT_EQ(entry->bounds, QRectF(e.frame)) << e.name.toStdString();
        // The query for a single window must agree with the bounds in the listing.
        EXPECT_EQ(server.windowFrame(e.window), QRectF(e.frame));
    }

    const auto apps = server.runningApplications();
    std::vector<ProcessId> pids;
    for (const auto& app : apps)
        pids.push_back(app.pid);
    // This list is compared unfiltered, so no other application may be running on the desktop. The
    // two windows of alpha must yield a single entry.
    EXPECT_EQ(pids, (std::vector<ProcessId>{alpha.pid(), beta.pid()}))
        << "one entry per process, oldest first";
}

// The bytes c3 a9 would be a single é in UTF-8. Read as Latin-1 they are two characters, so the
// expected title is five characters long, not four. With no pid property on the window, the owner
// has to come from another source.
TEST_F(WindowList, ReadsLegacyTitlesAndOwnersWithoutNetWmPid) {
    auto& client = start({"--legacy-title", "--title", "Caf\xc3\xa9", "--no-pid"});
    const auto entries = only(server.onScreenWindows(), client.windows());
    ASSERT_EQ(entries.size(), 1u);
    // WM_NAME is Latin-1 by definition; the client wrote these bytes verbatim.
    EXPECT_EQ(entries[0].name, QString::fromLatin1("Caf\xc3\xa9"));
    EXPECT_EQ(entries[0].ownerPid, client.pid()) << "from the X-Resource extension";
    EXPECT_TRUE(appOf(server, client.pid()).has_value());
}

// If the claim were taken at its word, the first window would belong to pid 1 instead of the
// process started here. The second client makes no such claim and shows that ordinary windows
// still get their owner.
TEST_F(WindowList, TrustsNetWmPidOnlyFromThisMachine) {
    // A client of another machine names a pid of that machine: the server's
    // record of its local clients decides instead (here: the real owner).
    auto& remote = start({"--client-machine", "elsewhere.example", "--claim-pid", "1"});
    auto& local = start({"--geometry", "300x200+600+100"});
    // A window missing from the listing leaves its optional empty, and the comparison below then
    // fails as it would for a wrong pid.
    std::optional<ProcessId> remoteOwner, localOwner;
    for (const auto& e : server.onScreenWindows()) {
        if (e.id == remote.windows()[0])
            remoteOwner = e.ownerPid;
        if (e.id == local.windows()[0])
            localOwner = e.ownerPid;
    }
    EXPECT_EQ(remoteOwner, remote.pid());
    EXPECT_EQ(localOwner, local.pid());
}

struct VisibilityCase {
    const char* name;
    std::vector<std::string> args;
    // When false, the window must be absent from the listing and ordinaryLayer is not looked at.
    bool listed;
    // Whether the entry must have layer 0, the layer of normal windows and dialogs.
    bool ordinaryLayer;
};

class WindowVisibility : public DesktopFixture, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(WindowVisibility, ListsOnlyVisibleWindowsAndMarksOrdinaryOnes) {
    auto args = GetParam().args;
    args.insert(args.end(), {"--geometry", "300x200+200+200"});
    auto& client = start(args);
    const auto entries = only(server.onScreenWindows(), client.windows());
    // This must stop the test on a mismatch, because entries[0] is read next.
    ASSERT_EQ(entries.size(), GetParam().listed ? 1u : 0u);
    if (GetParam().listed) {
        // An entry without a layer compares unequal to 0 and so counts as not ordinary; the
        // message then prints -99.
        EXPECT_EQ(entries[0].layer == 0, GetParam().ordinaryLayer)
            << "layer " << entries[0].layer.value_or(-99);
    }
}

// Being listed and being ordinary are separate questions: a dock is listed but not on layer 0,
// while a minimised window is not listed at all. The row's name becomes the end of the test's
// name, so it must be unique in the table and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, WindowVisibility,
    ::testing::Values(VisibilityCase{"Normal", {}, true, true},
                      VisibilityCase{"ExplicitNormal", {"--type", "normal"}, true, true},
                      VisibilityCase{"Dialog", {"--type", "dialog"}, true, true},
                      VisibilityCase{"AllDesktops", {"--desktop", "all"}, true, true},
                      VisibilityCase{"OtherDesktop", {"--desktop", "2"}, false, false},
                      VisibilityCase{"Utility", {"--type", "utility"}, true, false},
                      // Types are listed by preference; one this backend does not know is passed over.
                      VisibilityCase{"UnknownTypeFirst", {"--type", "_PELLORY_TEST_TYPE,normal"}, true, true},
                      VisibilityCase{
                          "UnknownTypeThenDock", {"--type", "_PELLORY_TEST_TYPE,dock"}, true, false},
                      VisibilityCase{"Dock", {"--type", "dock"}, true, false},
                      VisibilityCase{"Toolbar", {"--type", "toolbar"}, true, false},
                      VisibilityCase{"Above", {"--state", "above"}, true, false},
                      VisibilityCase{"Below", {"--state", "below"}, true, false},
                      VisibilityCase{"Minimised", {"--iconic"}, false, false},
                      VisibilityCase{"Desktop", {"--type", "desktop"}, false, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Both windows are required to be listed first; otherwise a single remaining entry after the
// switch would prove nothing.
TEST_F(WindowList, ShowsOnlyTheCurrentDesktopAndStickyWindows) {
    auto& plain = start({"--geometry", "300x200+100+100"});
    auto& sticky = start({"--desktop", "all", "--geometry", "300x200+500+100"});
    const std::vector<unsigned> ours{plain.windows()[0], sticky.windows()[0]};
    ASSERT_EQ(only(server.onScreenWindows(), ours).size(), 2u);

    // wmctrl counts desktops from 0, so this goes to the second one. It only asks the window
    // manager to switch, which is why the listing is polled afterwards.
    ASSERT_TRUE(run("wmctrl -s 1"));
    ASSERT_TRUE(waitUntil([&] { return only(server.onScreenWindows(), ours).size() == 1; }));
    // The wait was satisfied by either window being left; the id shows that it is the sticky one.
    EXPECT_EQ(only(server.onScreenWindows(), ours)[0].id, sticky.windows()[0]);
}

struct IdentityCase {
    const char* name;
    std::vector<std::string> args;
    // The id of the matching desktop entry, without ".desktop". Where no entry matches, it is the
    // id the window declares, or else its class, as in "Unlisted".
    const char* bundleIdentifier;
    const char* localizedName;
    // False in the rows for docks, splash screens and windows that skip the taskbar; dialogs and
    // minimised windows remain regular.
    bool regular;
    /** Which program shows the window: the test client, which all three entries run, or a copy of it. */
    enum class Program { shared, unlistedCopy, listedCopy } program = Program::shared;
};

class AppIdentity : public DesktopFixture, public ::testing::WithParamInterface<IdentityCase> {};

// Puts the program and its desktop entry in place first, then starts the client and compares the
// application found under its pid. The copy gives the process an executable path that the three
// installed entries do not name, so the test alone decides whether an entry matches it.
TEST_P(AppIdentity, NamesTheApplicationByItsDesktopEntry) {
    using Program = IdentityCase::Program;
    // Left empty, it makes TestClient fall back to testClientPath().
    std::string program;
    if (GetParam().program != Program::shared) {
        const QString copy =
            QDir(qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath())).filePath(QStringLiteral("copied-client"));
        // QFile::copy refuses to overwrite, so a copy left by an earlier case has to go first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(testClientPath()), copy));
        // The owner needs the execute permission, or the client could not be spawned.
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        program = copy.toStdString();
    }
    const QString entry =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/pellory-test-copy.desktop");
    // Done for every case, not just for those that write the entry: one left over from a
    // listedCopy case names the same path and would give the unlistedCopy case an identity.
    QFile::remove(entry);
    if (GetParam().program == Program::listedCopy) {
        // The file is closed at the end of this block, so the entry is completely written before
        // the client starts.
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Pellory Test Copy\nExec=" + QByteArray(program.c_str()) +
                   "\n");
    }
    auto& client = start(GetParam().args, program);
    const auto app = appOf(server, client.pid());
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->bundleIdentifier, QString::fromUtf8(GetParam().bundleIdentifier));
    EXPECT_EQ(app->localizedName, QString::fromUtf8(GetParam().localizedName));
    EXPECT_EQ(app->isRegular, GetParam().regular);
    // A failed ASSERT above returns before this point; the removal ahead of the start covers that
    // case for the next test.
    QFile::remove(entry);
}

// The desktop entries are written by run-on-desktop.sh: pellory-test-alpha
// (StartupWMClass PelloryAlpha), pellory-test-beta (PelloryBeta) and
// pellorygamma (no StartupWMClass), all three running the test client; the
// test writes pellory-test-copy, which runs a copy, when the case needs it.
INSTANTIATE_TEST_SUITE_P(
    Rules, AppIdentity,
    ::testing::Values(
        IdentityCase{"StartupWMClassOfClass",
                     {"--class", "x,PelloryAlpha"},
                     "pellory-test-alpha",
                     "Pellory Test Alpha",
                     true},
        IdentityCase{"StartupWMClassOfInstance",
                     {"--class", "PelloryBeta,Other"},
                     "pellory-test-beta",
                     "Pellory Test Beta",
                     true},
        IdentityCase{
            "IdOfLowerCasedClass", {"--class", "x,PelloryGamma"}, "pellorygamma", "Pellory Test Gamma", true},
        IdentityCase{"GtkApplicationId",
                     {"--class", "x,PelloryAlpha", "--gtk-application-id", "pellory-test-beta"},
                     "pellory-test-beta",
                     "Pellory Test Beta",
                     true},
        IdentityCase{"KdeDesktopFile",
                     {"--class", "x,Unlisted", "--kde-desktop-file", "pellorygamma.desktop"},
                     "pellorygamma",
                     "Pellory Test Gamma",
                     true},
        IdentityCase{"DeclaredButNotInstalled",
                     {"--class", "x,Unlisted", "--gtk-application-id", "org.example.Absent"},
                     "org.example.Absent",
                     "Unlisted",
                     true},
        IdentityCase{"ExecutableOfProcess",
                     {"--class", "x,Unlisted"},
                     "pellory-test-copy",
                     "Pellory Test Copy",
                     true,
                     IdentityCase::Program::listedCopy},
        // Three entries run the test client: its program tells none of them apart.
        IdentityCase{"ExecutableOfSeveralEntries", {"--class", "x,Unlisted"}, "Unlisted", "Unlisted", true},
        IdentityCase{"NotInstalledUsesClass",
                     {"--class", "x,Unlisted"},
                     "Unlisted",
                     "Unlisted",
                     true,
                     IdentityCase::Program::unlistedCopy},
        IdentityCase{"DialogIsRegular",
                     {"--class", "x,PelloryAlpha", "--type", "dialog"},
                     "pellory-test-alpha",
                     "Pellory Test Alpha",
                     true},
        IdentityCase{"DockIsNotRegular",
                     {"--class", "x,PelloryAlpha", "--type", "dock"},
                     "pellory-test-alpha",
                     "Pellory Test Alpha",
                     false},
        IdentityCase{"SplashIsNotRegular",
                     {"--class", "x,PelloryAlpha", "--type", "splash"},
                     "pellory-test-alpha",
                     "Pellory Test Alpha",
                     false},
        IdentityCase{"SkipTaskbarIsNotRegular",
                     {"--class", "x,PelloryAlpha", "--state", "skip-taskbar"},
                     "pellory-test-alpha",
                     "Pellory Test Alpha",
                     false},
        IdentityCase{"MinimisedStillRegular",
                     {"--class", "x,PelloryAlpha", "--iconic"},
                     "pellory-test-alpha",
                     "Pellory Test Alpha",
                     true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace pellory::test
