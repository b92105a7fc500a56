/*
 * Tests launching through desktop entries against real processes on an X desktop. The fixture
 * installs an entry whose program shows its URL as window title, so what reached the program can
 * be read back from the window server. Launches finish asynchronously, so the tests spin until the
 * expected window or state appears, and wait a fixed second where they must show that nothing
 * happened.
 */
#include "DesktopSupport.h"
#include "platform/linux/DesktopEntryAppIdentity.h"
#include "platform/linux/GioAppLauncher.h"
#include "platform/x11/X11WindowServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

/**
 * The desktop provides entries for the test client; this fixture adds one that
 * takes a URL (shown as the window title) and is the default for the
 * "pellorytest" scheme. Written before GIO first looks at the folders.
 */
class AppLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        ASSERT_FALSE(data.isEmpty() || config.isEmpty()) << "run through run-on-desktop.sh";
        // Only %1 is filled in here, with the client's path. %u stays in the file for the launcher
        // to replace with one URL, which then becomes the value of --title.
        writeFile(data + QStringLiteral("/applications/pellory-test-urls.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Pellory Test URLs\n"
                                 "Exec=%1 --class pellory-test-urls,PelloryUrls --title %u\n"
                                 "MimeType=x-scheme-handler/pellorytest;\nTerminal=false\n")
                      .arg(testClientPath()));
        writeFile(config + QStringLiteral("/mimeapps.list"),
                  QStringLiteral(
                      "[Default Applications]\nx-scheme-handler/pellorytest=pellory-test-urls.desktop\n"));
    }

    static void writeFile(const QString& path, const QString& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failure here returns from this helper only, so SetUp goes on; GoogleTest then skips
        // the test body because a fatal failure was recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(text.toUtf8());
    }

    /** The one running instance of the app, once the window server sees it. */
    std::optional<RunningApplication> runningInstance(const QString& identifier) {
        // Stays empty if no such application appears before spinUntil gives up, so callers must
        // check it before use. Should several match, the last one listed is returned.
        std::optional<RunningApplication> found;
        spinUntil([&] {
            for (const RunningApplication& app : windows.runningApplications()) {
                if (app.bundleIdentifier == identifier)
                    found = app;
            }
            return found.has_value();
        });
        return found;
    }

    /** Waits until exactly one window of the class shows the title; the window's id. */
    QString windowTitled(const QString& wmClass, const QString& title) {
        QString window;
        // A matching title is not enough while a second window of the class exists: a URL split
        // over two launches would not pass. An empty string means the wait ran out.
        spinUntil([&] {
            const QStringList found = windowsOfClass(wmClass);
            if (found.size() == 1 && windowTitle(found.front()) == title)
                window = found.front();
            return !window.isEmpty();
        });
        return window;
    }

    // Declaration order matters: the window server is built from the identities and the launcher
    // from the window server, and they are destroyed in reverse.
    DesktopEntryAppIdentity identities;
    X11WindowServer windows{identities};
    GioAppLauncher launcher{windows};
};

struct InstalledCase {
    const char* name;
    const char* identifier;
    bool installed;
};

// GoogleTest finds this by argument lookup and prints the case name in its messages; without it
// the struct would be shown as raw bytes.
void PrintTo(const InstalledCase& c, std::ostream* os) {
    *os << c.name;
}

class AppLauncherInstalled : public AppLauncher, public ::testing::WithParamInterface<InstalledCase> {};

TEST_P(AppLauncherInstalled, FindsDesktopEntriesById) {
    EXPECT_EQ(launcher.isInstalled(QString::fromUtf8(GetParam().identifier)), GetParam().installed);
}

// An identifier is the entry's file name without ".desktop". The last cases pin down that the
// match is exact: "pellory-test-alpha" is found, while the same name with the suffix, an empty
// string or a relative path leading to the same entry is not.
INSTANTIATE_TEST_SUITE_P(Identifiers, AppLauncherInstalled,
                         ::testing::Values(InstalledCase{"WithStartupWMClass", "pellory-test-alpha", true},
                                           InstalledCase{"WithoutStartupWMClass", "pellorygamma", true},
                                           InstalledCase{"Missing", "pellory-test-missing", false},
                                           InstalledCase{"WithSuffix", "pellory-test-alpha.desktop", false},
                                           InstalledCase{"Empty", "", false},
                                           InstalledCase{"PathLike", "../applications/pellory-test-alpha",
                                                         false}),
                         [](const auto& param) { return std::string(param.param.name); });

// Opening an application twice must start it once. The first call launches alpha, beta then takes
// the front, and the second call has to restore alpha's existing window instead of starting
// another process.
TEST_F(AppLauncher, LaunchesOnceThenActivatesTheRunningInstance) {
    ASSERT_TRUE(launcher.openApplication(QStringLiteral("pellory-test-alpha"), false));
    const std::optional<RunningApplication> alpha = runningInstance(QStringLiteral("pellory-test-alpha"));
    ASSERT_TRUE(alpha.has_value()) << "the launched app never showed a window";
    const QStringList alphaWindows = windowsOfClass(QStringLiteral("PelloryAlpha"));
    ASSERT_EQ(alphaWindows.size(), 1);
    const QString alphaWindow = alphaWindows.front();

    // The launched program writes to /dev/null, not into our output.
    for (const int fd : {1, 2}) {
        // The links under /proc/<pid>/fd show where descriptors 1 and 2 (standard output and
        // error) of the launched process point.
        const QString target =
            QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(alpha->pid).arg(fd)).symLinkTarget();
        EXPECT_EQ(target.toStdString(), "/dev/null") << "descriptor " << fd;
    }

    // Another app comes to the front and alpha is minimised.
    ASSERT_TRUE(launcher.openApplication(QStringLiteral("pellory-test-beta"), false));
    ASSERT_TRUE(runningInstance(QStringLiteral("pellory-test-beta")).has_value());
    ASSERT_EQ(runCommand(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), alphaWindow}).exitCode,
              0);
    // Minimising is asynchronous; without this wait the later check for a restored window could
    // pass before the window was ever minimised.
    ASSERT_TRUE(spinUntil([&] { return isMinimised(alphaWindow); }));

    ASSERT_TRUE(launcher.openApplication(QStringLiteral("pellory-test-alpha"), false));
    // Both conditions must hold in the same look: a window that is restored but left behind beta
    // does not count as brought back.
    EXPECT_TRUE(spinUntil([&] { return !isMinimised(alphaWindow) && activeWindow() == alphaWindow; }))
        << "the running instance was not brought back";
    // A second copy would need time to show its window, so the count is taken only after a second.
    spinFor(1000ms);
    EXPECT_EQ(windowsOfClass(QStringLiteral("PelloryAlpha")).join(u' ').toStdString(),
              alphaWindow.toStdString())
        << "a second copy started";
}

TEST_F(AppLauncher, UnknownApplicationIsNotLaunched) {
    EXPECT_FALSE(launcher.openApplication(QStringLiteral("pellory-test-missing"), true));
    EXPECT_FALSE(
        launcher.openURLs({QStringLiteral("https://example.org/")}, QStringLiteral("pellory-test-missing")));
}

TEST_F(AppLauncher, OpensTheUrlWithTheAppAsOneArgument) {
    // Holds a space, quotes, an ampersand, a variable, a semicolon and backquotes. A shell would
    // split or expand these, so the title equals the URL only if it was passed on untouched as a
    // single argument.
    const QString url = QStringLiteral("https://example.org/a b?q=\"x\"&y=$HOME;`id`");
    ASSERT_TRUE(launcher.openURLs({url}, QStringLiteral("pellory-test-urls")));
    EXPECT_FALSE(windowTitled(QStringLiteral("PelloryUrls"), url).isEmpty());
}

TEST_F(AppLauncher, StringsThatAreNotUrlsNeverReachTheApp) {
    // Neither string has a scheme. "--geometry" is also an option the test client understands, so
    // passing it on would change how the program runs instead of opening a page.
    EXPECT_FALSE(launcher.openURLs({QStringLiteral("--geometry"), QStringLiteral("/etc/passwd")},
                                   QStringLiteral("pellory-test-urls")));
    EXPECT_FALSE(launcher.openURL(QStringLiteral("-x")));
    spinFor(1000ms);
    EXPECT_TRUE(windowsOfClass(QStringLiteral("PelloryUrls")).isEmpty());
}

TEST_F(AppLauncher, OpensAUrlWithTheSchemesDefaultApp) {
    const QString url = QStringLiteral("pellorytest://open/this");
    // No application is named here: the scheme alone leads to the entry, through the default that
    // SetUp wrote to mimeapps.list.
    ASSERT_TRUE(launcher.openURL(url));
    EXPECT_FALSE(windowTitled(QStringLiteral("PelloryUrls"), url).isEmpty());
}

TEST_F(AppLauncher, UrlWithoutAHandlerFails) {
    EXPECT_FALSE(launcher.openURL(QStringLiteral("pellory-unhandled://x")));
}

} // namespace
} // namespace pellory::test
