#include "DesktopSupport.h"
#include "platform/PlatformProfile.h"
#include "platform/linux/BrowserScriptBridge.h"
#include "platform/linux/BrowserSessionReader.h"
#include "platform/linux/DesktopEntryAppIdentity.h"
#include "platform/linux/GioAppLauncher.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/SystemClock.h"
#include "platform/x11/X11WindowServer.h"
#include "workspace/BrowserRestoreScript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

// Identifiers of the desktop profile's browsers that no test machine installs:
// the entries written here stand in for them.
const QString standIn = QStringLiteral("microsoft-edge");
const QString dying = QStringLiteral("brave-browser");
const QString missing = QStringLiteral("google-chrome");

/**
 * A stand-in browser: its entry runs a script that writes the arguments it got
 * (each ended by a NUL) into a file of its own (whole, so a test never reads it half written), then becomes
 * the test client, whose window the window server names after the entry. Another entry's program ends at once
 * with an error and shows nothing.
 */
class BrowserLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        ASSERT_FALSE(data.isEmpty()) << "run through run-on-desktop.sh";
        ASSERT_TRUE(QDir().mkpath(records));
        const QString script = QDir(QDir::homePath()).filePath(QStringLiteral("stand-in-browser"));
        writeFile(script, QStringLiteral("#!/bin/sh\n"
                                         "printf '%s\\0' \"$@\" > \"%1/.launch.$$\"\n"
                                         "mv \"%1/.launch.$$\" \"%1/launch.$$\"\n"
                                         "exec \"%2\" --class %3,StandInBrowser --title Stand-in\n")
                              .arg(records, testClientPath(), standIn));
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeFile(data + QStringLiteral("/applications/%1.desktop").arg(standIn),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Stand-in Browser\n"
                                 "Exec=\"%1\" %u\nStartupWMClass=StandInBrowser\nTerminal=false\n")
                      .arg(script));
        writeFile(data + QStringLiteral("/applications/%1.desktop").arg(dying),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Dying Browser\n"
                                 "Exec=false %u\nTerminal=false\n"));
    }

    static void writeFile(const QString& path, const QString& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(text.toUtf8());
    }

    /** The arguments of every launch recorded so far, one list per launch. */
    std::vector<QStringList> launches() const {
        std::vector<QStringList> result;
        for (const QFileInfo& file : QDir(records).entryInfoList(QDir::Files)) {
            QFile record(file.filePath());
            if (!record.open(QIODevice::ReadOnly))
                continue;
            QStringList arguments = QString::fromUtf8(record.readAll()).split(QChar(0));
            arguments.removeLast(); // after the last NUL
            result.push_back(arguments);
        }
        return result;
    }

    std::optional<QString> restore(const QString& browser, const QStringList& urls) {
        return bridge.run(BrowserRestoreScript::script(browser, urls));
    }

    const QString records = QDir(QDir::homePath()).filePath(QStringLiteral("launches"));
    DesktopEntryAppIdentity identities;
    X11WindowServer windows{identities};
    GioAppLauncher launcher{windows};
    BrowserSessionReader sessions = BrowserSessionReader::forCurrentUser();
    PlatformProfile profile = PlatformProfile::linuxDesktop();
    QtScheduler scheduler;
    SystemClock clock;
    BrowserScriptBridge bridge{launcher, sessions, profile, windows, scheduler, clock};
};

TEST_F(BrowserLaunch, EveryAwkwardURLArrivesAsExactlyOneArgument) {
    const QStringList urls = {
        QStringLiteral("https://example.org/plain"),
        QStringLiteral("https://example.org/it's?q=l'avion"),
        QStringLiteral("https://example.org/a b/c%20d?e=f g"),
        QStringLiteral("https://example.org/p?a=1&b=2#frag&x"),
        QStringLiteral("https://example.org/\"quoted\"/back\\slash"),
        QStringLiteral("https://example.org/$HOME;`id`|x>y"),
        QStringLiteral("https://пример.example/страница?ключ=значение#ü"),
        QStringLiteral("file:///tmp/it's here.html"),
    };
    // The stand-in starts with the first page, and takes the rest once its window shows.
    ASSERT_EQ(restore(standIn, urls), QStringLiteral("ok"));
    std::vector<QStringList> got;
    ASSERT_TRUE(spinUntil(
        [&] {
            got = launches();
            return got.size() >= std::size_t(urls.size());
        },
        30s))
        << got.size() << " of " << urls.size() << " launches recorded";
    QStringList arrived;
    for (const QStringList& arguments : got) {
        EXPECT_EQ(arguments.size(), 2) << arguments.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(arguments.value(0), QStringLiteral("--new-window"));
        arrived.push_back(arguments.value(1));
    }
    for (const QString& url : urls)
        EXPECT_EQ(arrived.count(url), 1) << "not one launch with exactly " << url.toStdString();
}

TEST_F(BrowserLaunch, ABrowserThatIsMissingOrDiesIsToldWithoutWaiting) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(restore(missing, {QStringLiteral("https://a.example/"), QStringLiteral("https://b.example/")}),
              std::nullopt);
    EXPECT_LT(timer.elapsed(), 1000) << "an uninstalled browser was waited for";

    // A browser that was started is not started again, whatever became of it:
    // the answer says which pages did not open instead.
    timer.restart();
    const ScriptOutcome died = bridge.runWithOutcome(BrowserRestoreScript::script(
        dying, {QStringLiteral("https://a.example/"), QStringLiteral("https://b.example/")}));
    EXPECT_EQ(died.answer, QStringLiteral("ok"));
    EXPECT_EQ(died.unopenedPages, (std::vector<UnopenedPage>{
                                      {"https://a.example/", "the browser ended without showing a window"},
                                      {"https://b.example/", "the browser ended without showing a window"}}));
    // The bound is what a browser that keeps running without a window gets; one
    // that ended is not waited for.
    EXPECT_LT(std::chrono::milliseconds(timer.elapsed()),
              std::chrono::duration_cast<std::chrono::milliseconds>(BrowserPageOpener::browserStartTimeout) /
                  2);
}

} // namespace
} // namespace pellory::test
