// Browser pages on a real headless KWin, through the pellory binary only:
// what a restore opens in a real Firefox running as a Wayland client, and what
// a capture says of windows Firefox had not recorded yet (with a stand-in that
// shows windows under Firefox's app id beside a session file of the test's
// making). Judged by the windows KWin shows, the saved file and what the
// command printed.
#include "Desktop.h"
#include "FirefoxTestProfile.h"
#include "KWinSession.h"
#include "ProcessTree.h"
#include "WaylandTestClient.h"
#include "model/WorkspaceJson.h"
#include "platform/AppIdentityResolver.h"
#include "platform/kwin/KWinWindowServer.h"
#include "tests/unit/browsers/SessionFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <lz4.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

const QString firefoxID = QStringLiteral("firefox-esr");
const QString firefoxSuffix = QStringLiteral(" — Mozilla Firefox");

// A cold start of Firefox takes seconds on an idle desktop and far longer on a
// loaded two-core builder; these deadlines only bound a failing run.
constexpr std::chrono::milliseconds firefoxStartDeadline = 90s;
constexpr std::chrono::milliseconds sessionWriteDeadline = 60s;
constexpr std::chrono::milliseconds restoreDeadline = 150s;

/** Names apps by what their windows declare: a Wayland window by its app id. */
class DeclaredIdentities : public AppIdentityResolver {
public:
    AppIdentity resolve(const WindowOwnerHints& hints) override {
        const QString id = hints.declaredIds.isEmpty() ? hints.wmClass : hints.declaredIds.first();
        return {id, id, false};
    }
};

// run-on-kwin.sh makes HOME "<TMPDIR>/pellory-kwin.XXXXXX/home"; any other home
// may be a person's, whose Firefox profile this test must never touch.
bool isThrowAwayHome(const QString& home) {
    const QFileInfo info(home);
    return info.fileName() == QLatin1String("home") &&
           info.dir().dirName().startsWith(QLatin1String("pellory-kwin."));
}

/** A window as the user sees it: its title and frame. */
struct Seen {
    QString title;
    QRect frame;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    const QRect& f = seen.frame;
    return out << seen.title.toStdString() << " " << f.width() << "x" << f.height() << "+" << f.x() << "+"
               << f.y();
}

/** The current page of each tab, per window, as Firefox's session file lists them; empty when unreadable. */
std::vector<QStringList> recordedTabs(const QString& mozLz4File) {
    QFile file(mozLz4File);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 12 || !data.startsWith(QByteArray("mozLz40", 8)))
        return {};
    const quint32 size = quint32(quint8(data[8])) | quint32(quint8(data[9])) << 8 |
                         quint32(quint8(data[10])) << 16 | quint32(quint8(data[11])) << 24;
    QByteArray json(qsizetype(size), '\0');
    if (LZ4_decompress_safe(data.constData() + 12, json.data(), int(data.size() - 12), int(size)) !=
        int(size))
        return {};
    std::vector<QStringList> windows;
    for (const QJsonValue& window : QJsonDocument::fromJson(json).object().value("windows").toArray()) {
        QStringList tabs;
        for (const QJsonValue& tab : window.toObject().value("tabs").toArray()) {
            const QJsonArray entries = tab.toObject().value("entries").toArray();
            const int index = tab.toObject().value("index").toInt(int(entries.size()));
            tabs.push_back(entries.at(index - 1).toObject().value("url").toString());
        }
        windows.push_back(tabs);
    }
    return windows;
}

std::optional<WorkspaceState> saved(const QString& name) {
    for (const WorkspaceState& state :
         WorkspaceJson::decodeStates(readStates()).value_or(std::vector<WorkspaceState>{}))
        if (state.name == name)
            return state;
    return std::nullopt;
}

QStringList savedURLs(const WorkspaceState& state) {
    for (const LaunchTarget& target : state.launches) {
        if (target.bundleIdentifier == firefoxID)
            return target.urls;
    }
    return {};
}

class KWinFirefox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(isThrowAwayHome(home))
            << "run through run-on-kwin.sh: this test writes a Firefox profile into $HOME ("
            << home.toStdString() << ")";
        ASSERT_TRUE(server.isTrusted(false)) << "no KWin; run through run-on-kwin.sh";
        // Firefox keeps a start-up lock in its temporary folder; a private one
        // keeps browsers of tests running side by side from waiting on each other.
        const QString temporary = QDir(home).filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(temporary));
        qputenv("TMPDIR", QFile::encodeName(temporary));
    }

    void TearDown() override {
        EXPECT_EQ(ProcessTree::killAll(30s).size(), 0u) << "processes survived being killed";
    }

    /** Firefox's windows (and the stand-in's), front first. */
    std::vector<Seen> firefoxWindows() {
        std::vector<Seen> seen;
        for (const WindowListEntry& entry : server.onScreenWindows()) {
            if (entry.name && entry.name->contains(firefoxSuffix) && entry.bounds)
                seen.push_back({*entry.name, entry.bounds->toRect()});
        }
        return seen;
    }
    /** How many of Firefox's windows show page `index`. */
    int windowsShowing(int index) {
        const std::vector<Seen> seen = firefoxWindows();
        return int(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) {
            return s.title.startsWith(FirefoxTestProfile::pageTitle(index) + firefoxSuffix);
        }));
    }
    std::optional<WindowId> windowShowing(int index) {
        for (const WindowListEntry& entry : server.onScreenWindows()) {
            if (entry.name && entry.name->startsWith(FirefoxTestProfile::pageTitle(index) + firefoxSuffix))
                return entry.id;
        }
        return std::nullopt;
    }
    std::optional<ProcessId> firefoxPid() {
        for (const RunningApplication& app : server.runningApplications()) {
            if (app.bundleIdentifier == firefoxID)
                return app.pid;
        }
        return std::nullopt;
    }
    std::string describe() { return ::testing::PrintToString(firefoxWindows()); }

    /** Starts Firefox as a person would from a terminal; its messages go to firefox.log. */
    bool startFirefox(const QStringList& arguments) const {
        QProcess process;
        process.setProgram(QStringLiteral("firefox-esr"));
        process.setArguments(arguments);
        const QString log = QDir(home).filePath(QStringLiteral("firefox.log"));
        process.setStandardOutputFile(log, QIODevice::Append);
        process.setStandardErrorFile(log, QIODevice::Append);
        return process.startDetached();
    }

    const QString home = QDir::homePath();
    FirefoxTestProfile profile{home};
    DeclaredIdentities identities;
    KWinWindowServer server{identities};
};

// The issue as a Plasma user met it: Firefox shows two pages on two outputs,
// the workspace is captured, Firefox is ended without quitting (as a logout or
// `kill` does), and the restore starts it again. Firefox then brings its last
// windows back by itself; the restore must not open them a second time.
TEST_F(KWinFirefox, ARestoreStartingFirefoxOpensEachPageOnce) {
    profile.restoresSessionAfterCrash = true;
    QString error;
    ASSERT_TRUE(profile.write(&error)) << error.toStdString();
    const QStringList pages = {profile.pageURL(0), profile.pageURL(1)};

    // The second window is asked for once the first shows, so that it reaches
    // the running Firefox instead of racing its start.
    ASSERT_TRUE(startFirefox({pages[0]}));
    ASSERT_TRUE(spinUntil([&] { return windowsShowing(0) == 1; }, firefoxStartDeadline)) << describe();
    ASSERT_TRUE(startFirefox({QStringLiteral("--new-window"), pages[1]}));
    ASSERT_TRUE(spinUntil([&] { return windowsShowing(1) == 1; }, firefoxStartDeadline)) << describe();
    server.setWindowFrame(windowShowing(0).value_or(0), QRectF(100, 80, 900, 700));
    server.setWindowFrame(windowShowing(1).value_or(0), QRectF(2020, 120, 1000, 650));

    // Captured once Firefox recorded both windows (the profile has it write every half second).
    std::optional<WorkspaceState> fox;
    ASSERT_TRUE(spinUntil(
        [&] {
            const CommandResult capture = pellory({"capture", "Fox"});
            fox = saved("Fox");
            return capture.status == 0 && fox && savedURLs(*fox).size() == 2;
        },
        sessionWriteDeadline))
        << "saved " << savedURLs(fox.value_or(WorkspaceState())).join(", ").toStdString();
    EXPECT_EQ(fox->windows.size(), 2u);

    const std::optional<ProcessId> pid = firefoxPid();
    ASSERT_TRUE(pid);
    ::kill(pid_t(*pid), SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return !ProcessTree::isAlive(pid_t(*pid)); }, 60s));
    ASSERT_TRUE(ProcessTree::killAll(30s).empty());
    // Ended without quitting: its record of the running session stayed behind.
    ASSERT_TRUE(QFileInfo::exists(profile.recoveryFile()));

    const CommandResult restore = pellory({"restore", "Fox"}, restoreDeadline);
    EXPECT_EQ(restore.status, 0) << restore.err.toStdString();
    EXPECT_TRUE(restore.err.isEmpty()) << restore.err.toStdString();
    EXPECT_TRUE(spinUntil([&] { return windowsShowing(0) >= 1 && windowsShowing(1) >= 1; }, 30s))
        << describe();
    // A page opened twice shows up within moments of the others: look a little longer.
    spinFor(3s);
    EXPECT_EQ(windowsShowing(0), 1) << describe();
    EXPECT_EQ(windowsShowing(1), 1) << describe();
    EXPECT_EQ(firefoxWindows().size(), 2u) << describe();
    // Not even as a tab: Firefox's own record lists each page once, one per window.
    std::vector<QStringList> tabs;
    EXPECT_TRUE(spinUntil(
        [&] {
            tabs = recordedTabs(profile.recoveryFile());
            std::vector<QStringList> sorted = tabs;
            std::sort(sorted.begin(), sorted.end());
            return sorted == std::vector<QStringList>{{pages[0]}, {pages[1]}};
        },
        sessionWriteDeadline))
        << ::testing::PrintToString(tabs.size()) << " windows recorded, "
        << (tabs.empty() ? std::string() : tabs.front().join(", ").toStdString());

    // Restored again at once, onto the Firefox the first restore started: nothing opens twice either.
    const CommandResult again = pellory({"restore", "Fox"}, restoreDeadline);
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    spinFor(3s);
    EXPECT_EQ(windowsShowing(0), 1) << describe();
    EXPECT_EQ(windowsShowing(1), 1) << describe();
    EXPECT_EQ(firefoxWindows().size(), 2u) << describe();
}

/** Firefox's session file as Firefox writes it: one window per page "Page <n>" of https://page<n>.example/.
 */
bool writeSession(const QString& path, const QList<int>& pages, const QDateTime& written) {
    QJsonArray windowList;
    for (const int page : pages) {
        const QJsonObject entry{{"url", QStringLiteral("https://page%1.example/").arg(page)},
                                {"title", QStringLiteral("Page %1").arg(page)}};
        windowList.append(
            QJsonObject{{"selected", 1},
                        {"tabs", QJsonArray{QJsonObject{{"entries", QJsonArray{entry}}, {"index", 1}}}}});
    }
    const QByteArray json =
        QJsonDocument(QJsonObject{{"windows", windowList}}).toJson(QJsonDocument::Compact);
    // Written beside and moved in place, as Firefox does: a reader never sees half a file.
    const QString partial = path + QStringLiteral(".tmp");
    if (!writeFile(partial, mozLz4(json)))
        return false;
    QFile file(partial);
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(written, QFileDevice::FileModificationTime))
        return false;
    file.close();
    QFile::remove(path);
    return QFile::rename(partial, path);
}

struct StaleCase {
    const char* name;
    QList<int> inFile;         ///< the pages the session file lists when the capture starts
    bool fileOlderThanWindows; ///< written before the stand-in started
    bool recordsBothSoon;      ///< the file lists both pages 1.5 s into the capture
    QStringList savedURLs;
    QStringList windowsWithoutPage; ///< named on standard error
};

void PrintTo(const StaleCase& c, std::ostream* os) {
    *os << c.name;
}

class KWinStaleSession : public KWinFirefox, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(KWinStaleSession, ACaptureWaitsForTheNextWriteOrNamesTheWindowsWithoutPage) {
    const StaleCase& c = GetParam();
    QString error;
    ASSERT_TRUE(profile.write(&error)) << error.toStdString();
    WaylandTestClient standIn(firefoxID, "Page %n" + firefoxSuffix, QSize(600, 400));
    ASSERT_TRUE(standIn.isReady());
    ASSERT_TRUE(spinUntil([&] { return firefoxWindows().size() == 2; }, 10s)) << describe();
    const QDateTime written = c.fileOlderThanWindows ? QDateTime::currentDateTimeUtc().addSecs(-3600)
                                                     : QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(writeSession(profile.recoveryFile(), c.inFile, written));

    QProcess capture;
    capture.start(QStringLiteral(PELLORY_BINARY), {"capture", QString::fromLatin1(c.name)});
    // Later than the capture reads the file (within a second), sooner than it
    // stops waiting for a write (2 s after that).
    if (c.recordsBothSoon) {
        QThread::msleep(1500);
        ASSERT_TRUE(writeSession(profile.recoveryFile(), {1, 2}, QDateTime::currentDateTimeUtc()));
    }
    ASSERT_TRUE(capture.waitForFinished(60000));
    const QString out = QString::fromUtf8(capture.readAllStandardOutput());
    const QString err = QString::fromUtf8(capture.readAllStandardError());
    EXPECT_EQ(capture.exitCode(), 0) << err.toStdString();

    const std::optional<WorkspaceState> state = saved(QString::fromLatin1(c.name));
    ASSERT_TRUE(state);
    EXPECT_EQ(savedURLs(*state).join(", ").toStdString(), c.savedURLs.join(", ").toStdString());
    QStringList named;
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        for (const int page : {1, 2}) {
            const QString title = QStringLiteral("Page %1").arg(page) + firefoxSuffix;
            if (line.contains(QStringLiteral("\u201C%1\u201D").arg(title)))
                named.push_back(title);
        }
    }
    named.sort();
    EXPECT_EQ(named.join(", ").toStdString(), c.windowsWithoutPage.join(", ").toStdString())
        << err.toStdString();
    if (c.windowsWithoutPage.isEmpty()) {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral(" displays."))) << out.toStdString();
    } else {
        EXPECT_TRUE(out.contains(QStringLiteral("saved without"))) << out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, KWinStaleSession,
                         ::testing::Values(StaleCase{"fileKnowsBothWindows",
                                                     {1, 2},
                                                     false,
                                                     false,
                                                     {"https://page1.example/", "https://page2.example/"},
                                                     {}},
                                           StaleCase{"newWindowRecordedWithinTheWait",
                                                     {1},
                                                     false,
                                                     true,
                                                     {"https://page1.example/", "https://page2.example/"},
                                                     {}},
                                           StaleCase{"newWindowNotRecorded",
                                                     {1},
                                                     false,
                                                     false,
                                                     {"https://page1.example/"},
                                                     {"Page 2" + firefoxSuffix}},
                                           StaleCase{"fileOlderThanTheWindows",
                                                     {1, 2},
                                                     true,
                                                     false,
                                                     {},
                                                     {"Page 1" + firefoxSuffix, "Page 2" + firefoxSuffix}}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace pellory::test
