/*
 * Runs BrowserSessionReader against browser profiles built in a temporary home directory and
 * checks which URLs it returns for a given application name. The fixture points the reader at that
 * directory, a test writes settings and session files with the helpers from SessionFiles.h, and
 * the answer is compared with the URL that should win, or with no result. Where files compete,
 * modification times are set back after writing, because a fresh write carries the current time.
 * The last test hands the same reader to SessionBrowserAccessProbe, together with a fake launcher
 * and window server.
 */
#include "platform/linux/BrowserSessionReader.h"

#include "platform/linux/SessionBrowserAccessProbe.h"
#include "tests/fakes/FakeAppLauncher.h"
#include "tests/fakes/FakeWindowServer.h"
#include "tests/unit/browsers/SessionFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

class ReaderFixture : public testing::Test {
protected:
    // The second argument is the configuration directory, kept inside the temporary home so that
    // the Chromium tests can write below "config/".
    ReaderFixture() : reader(home.path(), home.filePath(QStringLiteral("config"))) {}

    QString path(const QString& relative) const { return home.filePath(relative); }
    // Sets a file's age after it has been written; a later writeFile would make it new again. It
    // returns void because the ASSERT macros may only be used in functions that do.
    void setModified(const QString& file, int secondsAgo) {
        // setFileTime needs an open file, and ReadWrite keeps the contents where WriteOnly alone
        // would empty them.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                                  QFileDevice::FileModificationTime));
    }

    // Must stay declared before the reader: members are built in this order, and the reader's
    // constructor arguments come from this directory.
    QTemporaryDir home;
    BrowserSessionReader reader;
};

TEST_F(ReaderFixture, FirefoxUsesTheFreshestDefaultProfileSession) {
    const QString classic = path(".mozilla/firefox/");
    // Two profiles count as a default here: "release" through the install section and "old"
    // through its own Default=1.
    ASSERT_TRUE(writeFile(
        classic + "profiles.ini",
        "[Install1]\nDefault=release\n[Profile0]\nPath=old\nDefault=1\n[Profile1]\nPath=release\n"));
    ASSERT_TRUE(writeFile(classic + "release/sessionstore-backups/recovery.jsonlz4",
                          mozLz4(firefoxSession({"https://release.example/"}))));
    ASSERT_TRUE(writeFile(classic + "old/sessionstore-backups/recovery.jsonlz4",
                          mozLz4(firefoxSession({"https://old.example/"}))));
    // An hour's difference settles the order; without it both files could carry nearly the same
    // time.
    setModified(classic + "old/sessionstore-backups/recovery.jsonlz4", 3600);
    EXPECT_EQ(reader.currentURLs(QStringLiteral("firefox")), QStringList{"https://release.example/"});
    EXPECT_EQ(reader.currentURLs(QStringLiteral("firefox-esr")), QStringList{"https://release.example/"});

    // A snap profile written more recently wins for "firefox" only.
    const QString snap = path("snap/firefox/common/.mozilla/firefox/");
    ASSERT_TRUE(writeFile(snap + "profiles.ini", "[Profile0]\nPath=s\n"));
    ASSERT_TRUE(writeFile(snap + "s/sessionstore-backups/recovery.jsonlz4",
                          mozLz4(firefoxSession({"https://snap.example/"}))));
    // The snap session was written last, but a minute's distance keeps the result independent of
    // the file system's time resolution.
    setModified(classic + "release/sessionstore-backups/recovery.jsonlz4", 60);
    EXPECT_EQ(reader.currentURLs(QStringLiteral("firefox")), QStringList{"https://snap.example/"});
    EXPECT_EQ(reader.currentURLs(QStringLiteral("firefox-esr")), QStringList{"https://release.example/"});
}

TEST_F(ReaderFixture, AFlatpakFirefoxReadsItsSandboxedProfile) {
    const QString root = path(".var/app/org.mozilla.firefox/.mozilla/firefox/");
    ASSERT_TRUE(writeFile(root + "profiles.ini", "[Profile0]\nPath=f\nDefault=1\n"));
    ASSERT_TRUE(
        writeFile(root + "f/sessionstore-backups/recovery.jsonlz4", mozLz4(firefoxSession({"https://f/"}))));
    EXPECT_EQ(reader.currentURLs(QStringLiteral("org.mozilla.firefox")), QStringList{"https://f/"});
    // The sandboxed profile belongs to the Flatpak name alone, and a browser without a session
    // gives nullopt, not an empty list.
    EXPECT_EQ(reader.currentURLs(QStringLiteral("firefox-esr")), std::nullopt);
}

TEST_F(ReaderFixture, ADamagedNewestSessionFallsBackToTheNextOne) {
    const QString root = path(".mozilla/firefox/");
    // No Profile sections are present, so both candidates come from the install sections alone.
    ASSERT_TRUE(writeFile(root + "profiles.ini", "[Install1]\nDefault=a\n[Install2]\nDefault=b\n"));
    ASSERT_TRUE(writeFile(root + "a/sessionstore-backups/recovery.jsonlz4", "mozLz40\0garbage"));
    ASSERT_TRUE(
        writeFile(root + "b/sessionstore-backups/recovery.jsonlz4", mozLz4(firefoxSession({"https://b/"}))));
    // Leaves the damaged file in "a" as the newest, so the reader has to get past it to reach "b".
    setModified(root + "b/sessionstore-backups/recovery.jsonlz4", 600);
    EXPECT_EQ(reader.currentURLs(QStringLiteral("firefox")), QStringList{"https://b/"});
}

TEST_F(ReaderFixture, ChromiumReadsTheNewestCompleteSessionOfTheLastUsedProfile) {
    const QString root = path("config/google-chrome/");
    ASSERT_TRUE(writeFile(root + "Local State", R"({"profile":{"last_used":"Profile 1"}})"));
    ASSERT_TRUE(writeFile(root + "Profile 1/Sessions/Session_13350000000000000",
                          SnssWriter().simpleWindow(1, 1, "https://older.example/").marker().data()));
    // This later session lacks the closing marker() command, which makes it incomplete: the reader
    // must pass over it although both its name and its time are newer.
    ASSERT_TRUE(writeFile(root + "Profile 1/Sessions/Session_13360000000000000",
                          SnssWriter().simpleWindow(1, 1, "https://unfinished.example/").data()));
    // Complete and highest in number, yet it sits outside the profile that Local State names, so
    // it must not be chosen.
    ASSERT_TRUE(writeFile(root + "Default/Sessions/Session_13370000000000000",
                          SnssWriter().simpleWindow(1, 1, "https://default.example/").marker().data()));
    setModified(root + "Profile 1/Sessions/Session_13350000000000000", 100);
    EXPECT_EQ(reader.currentURLs(QStringLiteral("google-chrome")), QStringList{"https://older.example/"});
    EXPECT_EQ(reader.currentURLs(QStringLiteral("chromium")), std::nullopt);
}

TEST_F(ReaderFixture, ChromiumProfileNameCannotLeaveTheRoot) {
    const QString root = path("config/chromium/");
    // Joined to the root, this name would lead from config/chromium/ up two levels to "elsewhere"
    // in the home directory. It has to be dropped in favour of Default.
    ASSERT_TRUE(writeFile(root + "Local State", R"({"profile":{"last_used":"../../elsewhere"}})"));
    // A version 1 file is accepted without a marker, unlike the version 3 files that SnssWriter
    // produces by default.
    ASSERT_TRUE(
        writeFile(root + "Default/Current Session", SnssWriter(1).simpleWindow(1, 1, "https://d/").data()));
    EXPECT_EQ(reader.currentURLs(QStringLiteral("chromium")), QStringList{"https://d/"});
}

TEST_F(ReaderFixture, ChromiumLocalStateAmongOtherSettings) {
    const QString root = path("config/chromium/");
    ASSERT_TRUE(writeFile(root + "Profile 2/Sessions/Session_1",
                          SnssWriter().simpleWindow(1, 1, "https://two/").marker().data()));
    ASSERT_TRUE(writeFile(root + "Default/Sessions/Session_1",
                          SnssWriter().simpleWindow(1, 1, "https://default/").marker().data()));
    ASSERT_TRUE(writeFile(root + "Local State",
                          R"({"browser":{"last_used":"x"},"profile":{"info_cache":{"Default":{"name":"A"}},)"
                          R"("last_used":"Profile \u0032"},"variations_seed":")" +
                              QByteArray(100000, 'A') + R"("})"));
    EXPECT_EQ(reader.currentURLs(QStringLiteral("chromium")), QStringList{"https://two/"});
    // Damaged settings name no profile: the default one is read.
    ASSERT_TRUE(writeFile(root + "Local State", R"({"profile":{"last_used":"Profile 2"})"));
    EXPECT_EQ(reader.currentURLs(QStringLiteral("chromium")), QStringList{"https://default/"});
    // So do settings nested past any browser's depth, however sound their text.
    ASSERT_TRUE(writeFile(root + "Local State", R"({"profile":{"last_used":"Profile 2"},"deep":)" +
                                                    QByteArray(1024, '[') + QByteArray(1024, ']') + "}"));
    EXPECT_EQ(reader.currentURLs(QStringLiteral("chromium")), QStringList{"https://default/"});
    // The outer object counts as a level too: 1023 arrays make 1024 levels, which is still
    // accepted, while the 1024 arrays above make 1025.
    ASSERT_TRUE(writeFile(root + "Local State", R"({"profile":{"last_used":"Profile 2"},"deep":)" +
                                                    QByteArray(1023, '[') + QByteArray(1023, ']') + "}"));
    EXPECT_EQ(reader.currentURLs(QStringLiteral("chromium")), QStringList{"https://two/"});
}

TEST_F(ReaderFixture, UnknownBrowsersAreNeverRead) {
    EXPECT_FALSE(reader.knows(QStringLiteral("com.apple.Safari")));
    EXPECT_EQ(reader.currentURLs(QStringLiteral("com.apple.Safari")), std::nullopt);
    // A browser is known by its name; no file for it exists in this home.
    EXPECT_TRUE(reader.knows(QStringLiteral("brave-browser")));
}

TEST_F(ReaderFixture, ProbeTellsInstalledRunningAndReadableApart) {
    FakeAppLauncher launcher;
    FakeWindowServer windows;
    // The probe is built before the fakes are filled, so the later steps rely on it asking them
    // again at every call.
    SessionBrowserAccessProbe probe(launcher, windows, reader);
    const QString firefox = QStringLiteral("firefox");
    EXPECT_EQ(probe.access(firefox), BrowserAccess::notInstalled);
    launcher.installed = {firefox};
    EXPECT_EQ(probe.access(firefox), BrowserAccess::notRunning);
    windows.apps = {{7, firefox, QStringLiteral("Firefox"), true}};
    // Running, but without a session file to read.
    EXPECT_EQ(probe.access(firefox), BrowserAccess::unreadable);
    const QString root = path(".mozilla/firefox/");
    ASSERT_TRUE(writeFile(root + "profiles.ini", "[Profile0]\nPath=p\n"));
    // A session with no windows is enough: readable means the file can be understood, not that it
    // yields a URL.
    ASSERT_TRUE(writeFile(root + "p/sessionstore-backups/recovery.jsonlz4", mozLz4(R"({"windows":[]})")));
    EXPECT_EQ(probe.access(firefox), BrowserAccess::readable);
    windows.apps.clear();
    // A readable session outranks the running check, so closing the browser does not bring back
    // notRunning.
    EXPECT_EQ(probe.access(firefox), BrowserAccess::readable);
}

} // namespace
} // namespace pellory::test
