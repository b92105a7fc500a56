#include "FirefoxTestProfile.h"
#include "ProcessTree.h"
#include "platform/PlatformProfile.h"
#include "platform/linux/BrowserScriptBridge.h"
#include "platform/linux/BrowserSessionReader.h"
#include "platform/linux/DesktopEntryAppIdentity.h"
#include "platform/linux/GioAppLauncher.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/SystemClock.h"
#include "platform/x11/gui/X11ScreenSource.h"
#include "platform/x11/X11WindowServer.h"
#include "workspace/WorkspaceRestoreService.h"
#include "workspace/WorkspaceSnapshotService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

const QString firefoxID = QStringLiteral("firefox-esr");

// A cold start of Firefox takes seconds on an idle desktop and far longer on a
// loaded two-core builder; these deadlines only bound a failing run.
constexpr std::chrono::milliseconds firefoxStartDeadline = 90s;
constexpr std::chrono::milliseconds sessionWriteDeadline = 60s;
constexpr std::chrono::milliseconds quitDeadline = 60s;
// The restore waits for Firefox's start before it hands over the URLs.
constexpr std::chrono::milliseconds restoreDeadline =
    std::chrono::duration_cast<std::chrono::milliseconds>(BrowserPageOpener::browserStartTimeout) + 90s;

/** Runs Qt's event loop until `condition` holds or `timeout` passed; the condition's last value. */
bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
    return true;
}

// run-on-desktop.sh makes HOME "<TMPDIR>/pellory-desktop.XXXXXX/home"; any other
// home may be a person's, whose Firefox profile this test must never touch.
bool isThrowAwayHome(const QString& home) {
    const QFileInfo info(home);
    return info.fileName() == QLatin1String("home") &&
           info.dir().dirName().startsWith(QLatin1String("pellory-desktop."));
}

/** The folder of the real Firefox program, behind the /usr/bin link. */
QString firefoxDirectory() {
    const QString link = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    return QFileInfo(QFileInfo(link).canonicalFilePath()).path();
}

std::string text(const QStringList& list) {
    return list.isEmpty() ? std::string("(none)") : list.join(QStringLiteral(", ")).toStdString();
}

class FirefoxRestore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(isThrowAwayHome(home))
            << "run through run-on-desktop.sh: this test writes a Firefox profile into $HOME ("
            << home.toStdString() << ")";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("firefox-esr")).isEmpty())
            << "firefox-esr is not installed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(launcher.isInstalled(firefoxID))
            << "GIO finds no firefox-esr.desktop; XDG_DATA_DIRS=" << qgetenv("XDG_DATA_DIRS").toStdString();
        ASSERT_TRUE(windows.isTrusted(false))
            << "no EWMH window manager on " << qgetenv("DISPLAY").toStdString();
        QString error;
        ASSERT_TRUE(profile.write(&error)) << error.toStdString();
        // Firefox keeps a start-up lock in its temporary folder; a private one
        // keeps browsers of tests running side by side from waiting on each other.
        const QString temporary = QDir(home).filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(temporary));
        qputenv("TMPDIR", QFile::encodeName(temporary));
    }

    void TearDown() override {
        // Outside the test desktop, browsers with this HOME are a person's own.
        if (!isThrowAwayHome(home))
            return;
        // Work still waiting for Firefox would launch it after the clean-up below.
        if (restore)
            spinUntil([&] { return restore->pendingDelayedWork() == 0; }, restoreDeadline);
        // Every Firefox process of this home must be below the test, where the clean-up reaches it.
        const std::vector<pid_t> tree = ProcessTree::descendants();
        std::vector<pid_t> escaped;
        for (const pid_t pid : browsersOfThisHome()) {
            if (std::find(tree.begin(), tree.end(), pid) == tree.end())
                escaped.push_back(pid);
        }
        EXPECT_EQ(describe(escaped), "") << "Firefox processes left the test's process tree";
        for (const pid_t pid : escaped)
            ::kill(pid, SIGKILL);
        EXPECT_EQ(describe(ProcessTree::killAll(30s)), "") << "processes survived being killed";
        std::vector<pid_t> left;
        spinUntil(
            [&] {
                left = browsersOfThisHome();
                return left.empty();
            },
            10s);
        EXPECT_EQ(describe(left), "") << "Firefox processes outlived the test";
    }

    std::vector<pid_t> browsersOfThisHome() const {
        return ProcessTree::programsWithEnvironment(firefoxDirectory(), "HOME=" + QFile::encodeName(home));
    }

    static std::string describe(const std::vector<pid_t>& processes) {
        QStringList names;
        for (const pid_t pid : processes)
            names.push_back(QStringLiteral("%1 %2").arg(pid).arg(ProcessTree::commandName(pid)));
        return names.join(QStringLiteral(", ")).toStdString();
    }

    /** Starts Firefox as a person would from a terminal; its messages go to firefox.log in the home. */
    bool startFirefox(const QStringList& arguments) const {
        QProcess process;
        process.setProgram(QStringLiteral("firefox-esr"));
        process.setArguments(arguments);
        process.setStandardOutputFile(logPath(), QIODevice::Append);
        process.setStandardErrorFile(logPath(), QIODevice::Append);
        return process.startDetached();
    }

    /** How many windows Firefox manages, minimised ones included. */
    std::size_t firefoxWindowCount() {
        const std::optional<ProcessId> pid = firefoxPid();
        if (!pid)
            return 0;
        return windows.applicationWindows(*pid).value_or(std::vector<WindowId>()).size();
    }

    /** Waits until Firefox's session file lists exactly `pages`, in any order. */
    bool sessionShows(const QStringList& pages) {
        std::optional<QStringList> listed;
        const bool shown = spinUntil(
            [&] {
                listed = sessions.currentURLs(firefoxID);
                if (!listed || listed->size() != pages.size())
                    return false;
                return std::all_of(pages.begin(), pages.end(), [&](const QString& page) {
                    return listed->count(page) == pages.count(page);
                });
            },
            sessionWriteDeadline);
        if (!shown)
            ADD_FAILURE() << "the session file lists " << text(listed.value_or(QStringList()));
        return shown;
    }

    void restoreAndFinish(const WorkspaceState& state, RestoreBehavior behavior) {
        if (!restore)
            restore.emplace(windows, launcher, bridge, scheduler, clock, screens, platform);
        restore->restore(state, behavior);
        EXPECT_TRUE(spinUntil([&] { return restore->pendingDelayedWork() == 0; }, restoreDeadline))
            << "the restore's delayed work never finished";
    }

    QString logPath() const { return QDir(home).filePath(QStringLiteral("firefox.log")); }

    std::optional<ProcessId> firefoxPid() {
        for (const RunningApplication& app : windows.runningApplications()) {
            if (app.bundleIdentifier == firefoxID)
                return app.pid;
        }
        return std::nullopt;
    }

    /** Titles of Firefox's on-screen windows, front to back. */
    QStringList firefoxTitles() {
        const std::optional<ProcessId> pid = firefoxPid();
        QStringList titles;
        if (!pid)
            return titles;
        for (const WindowListEntry& entry : windows.onScreenWindows()) {
            if (entry.ownerPid == pid)
                titles.push_back(entry.name.value_or(QString()));
        }
        return titles;
    }

    /** Whether every page's title is shown by a Firefox window, each by another window. */
    bool showsPages(const QList<int>& pages) {
        QStringList titles = firefoxTitles();
        for (const int page : pages) {
            const auto found = std::find_if(titles.begin(), titles.end(), [&](const QString& title) {
                return title.contains(FirefoxTestProfile::pageTitle(page));
            });
            if (found == titles.end())
                return false;
            titles.erase(found);
        }
        return true;
    }

    /** What is on screen and what Firefox said, for failure messages. */
    std::string describe() {
        QStringList lines;
        for (const WindowListEntry& entry : windows.onScreenWindows())
            lines.push_back(QStringLiteral("window %1 of %2: %3")
                                .arg(entry.id)
                                .arg(entry.ownerPid.value_or(0))
                                .arg(entry.name.value_or(QString())));
        QFile log(logPath());
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray contents = log.readAll();
            lines.push_back(QStringLiteral("firefox.log ends: ") + QString::fromUtf8(contents.right(1500)));
        }
        return "\n" + lines.join(QLatin1Char('\n')).toStdString();
    }

    const QString home = QDir::homePath();
    FirefoxTestProfile profile{home};
    SystemClock clock;
    DesktopEntryAppIdentity identities;
    X11WindowServer windows{identities};
    X11ScreenSource screens;
    GioAppLauncher launcher{windows};
    BrowserSessionReader sessions = BrowserSessionReader::forCurrentUser();
    PlatformProfile platform = PlatformProfile::linuxDesktop();
    QtScheduler scheduler;
    BrowserScriptBridge bridge{launcher, sessions, platform, windows, scheduler, clock};
    std::optional<WorkspaceRestoreService> restore;
};

TEST_F(FirefoxRestore, CapturedWindowsReopenAfterFirefoxQuit) {
    const QStringList pages = {profile.pageURL(0), profile.pageURL(1)};

    // Two windows, one page each. The second start waits for the first window,
    // so that it reaches the running Firefox instead of racing its start-up.
    ASSERT_TRUE(startFirefox({pages[0]}));
    ASSERT_TRUE(spinUntil([&] { return showsPages({0}); }, firefoxStartDeadline))
        << "Firefox did not show the first page" << describe();
    ASSERT_TRUE(startFirefox({QStringLiteral("--new-window"), pages[1]}));
    ASSERT_TRUE(spinUntil(
        [&] {
            return showsPages({0, 1});
        },
        firefoxStartDeadline))
        << "Firefox did not open the second window" << describe();
    std::optional<QStringList> sessionURLs;
    ASSERT_TRUE(spinUntil(
        [&] {
            sessionURLs = sessions.currentURLs(firefoxID);
            return sessionURLs == pages;
        },
        sessionWriteDeadline))
        << "the session file lists " << text(sessionURLs.value_or(QStringList()));

    const WorkspaceSnapshotService snapshots(windows, screens, bridge, clock, platform);
    const WorkspaceState state = snapshots.captureWorkspace(QStringLiteral("Reading"), QStringLiteral("book"),
                                                            QStringLiteral("#3366CC"), QString());
    const auto target = std::find_if(state.launches.begin(), state.launches.end(),
                                     [](const LaunchTarget& t) { return t.bundleIdentifier == firefoxID; });
    ASSERT_NE(target, state.launches.end()) << "no Firefox launch target" << describe();
    EXPECT_EQ(target->urls, pages) << "captured " << text(target->urls);
    EXPECT_EQ(std::count_if(state.windows.begin(), state.windows.end(),
                            [](const WindowSnapshot& w) { return w.bundleIdentifier == firefoxID; }),
              2)
        << describe();

    // A polite quit, as when the user closes the browser; then nothing of it may be left.
    const std::optional<ProcessId> pid = firefoxPid();
    ASSERT_TRUE(pid.has_value());
    windows.terminateApplication(*pid);
    EXPECT_TRUE(spinUntil([&] { return !ProcessTree::isAlive(pid_t(*pid)); }, quitDeadline))
        << "Firefox ignored the close requests; it is killed instead" << describe();
    ASSERT_TRUE(ProcessTree::killAll(30s).empty());
    ASSERT_TRUE(spinUntil([&] { return !firefoxPid(); }, 10s)) << describe();

    restore.emplace(windows, launcher, bridge, scheduler, clock, screens, platform);
    restore->restore(state, RestoreBehavior::full);
    EXPECT_TRUE(spinUntil(
        [&] {
            return showsPages({0, 1});
        },
        restoreDeadline))
        << "the restore did not bring both pages back, each in a window" << describe();
    EXPECT_TRUE(spinUntil([&] { return restore->pendingDelayedWork() == 0; }, restoreDeadline))
        << "the restore's delayed work never finished";
    EXPECT_FALSE(browsersOfThisHome().empty()) << "the restored Firefox is not found by its home";
    // Started with the first page, Firefox shows no blank or home window besides the saved ones.
    spinUntil([] { return false; }, 2s);
    EXPECT_EQ(firefoxWindowCount(), 2u) << describe();
    // Firefox's own record agrees: both pages, in windows of their own.
    EXPECT_TRUE(spinUntil(
        [&] {
            sessionURLs = sessions.currentURLs(firefoxID);
            return sessionURLs && sessionURLs->contains(pages[0]) && sessionURLs->contains(pages[1]);
        },
        sessionWriteDeadline))
        << "the session file lists " << text(sessionURLs.value_or(QStringList()));
}

TEST_F(FirefoxRestore, RestoringOntoARunningFirefoxOpensOnlyWhatNoWindowShows) {
    const QStringList pages = {profile.pageURL(0), profile.pageURL(1)};
    ASSERT_TRUE(startFirefox({pages[0]}));
    ASSERT_TRUE(spinUntil([&] { return showsPages({0}); }, firefoxStartDeadline))
        << "Firefox did not show the first page" << describe();
    ASSERT_TRUE(sessionShows({pages[0]}));

    WorkspaceState state;
    state.name = QStringLiteral("Reading");
    state.launches = {
        LaunchTarget{QUuid::createUuid(), firefoxID, QStringLiteral("Firefox"), pages, std::nullopt}};
    restoreAndFinish(state, RestoreBehavior::launchOnly);
    EXPECT_TRUE(sessionShows(pages)) << describe();
    EXPECT_EQ(firefoxWindowCount(), 2u) << "the page already shown was opened again" << describe();

    // The desktop shows the workspace already: a second restore opens nothing.
    restoreAndFinish(state, RestoreBehavior::launchOnly);
    spinUntil([] { return false; }, 2s);
    EXPECT_EQ(firefoxWindowCount(), 2u) << describe();
    EXPECT_TRUE(sessionShows(pages)) << describe();
}

} // namespace
} // namespace pellory::test
