#include "E2eFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

class InstanceTest : public E2eTest {
protected:
    /** The pid written in the lock of the data folder, or 0. */
    static qint64 lockHolder() {
        QFile file(QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath("Pellory/writer.lock"));
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
    }

    /** Starts `count` captures at once and waits for all of them. */
    static std::vector<CommandResult> captureAtOnce(int count) {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < count; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(PELLORY_BINARY, {"capture", QString("Parallel %1").arg(i)});
        }
        std::vector<CommandResult> results;
        for (const auto& process : processes) {
            EXPECT_TRUE(process->waitForFinished(120000));
            results.push_back({process->exitCode(), QString::fromUtf8(process->readAllStandardOutput()),
                               QString::fromUtf8(process->readAllStandardError())});
        }
        return results;
    }

    /** Arms the displayConnected rule of every saved workspace, editing the file directly. */
    static bool armDisplayConnectedInFile() {
        QJsonArray states = QJsonDocument::fromJson(readStates()).array();
        for (qsizetype i = 0; i < states.size(); ++i) {
            QJsonObject state = states[i].toObject();
            QJsonArray rules = state.value("automationRules").toArray();
            for (qsizetype j = 0; j < rules.size(); ++j) {
                QJsonObject rule = rules[j].toObject();
                if (rule.value("kind") == QJsonValue("displayConnected"))
                    rule.insert("isEnabled", true);
                rules[j] = rule;
            }
            state.insert("automationRules", rules);
            states[i] = state;
        }
        return writeStates(QJsonDocument(states).toJson());
    }
};

TEST_F(InstanceTest, SecondStartHandsOverAndCommandsReachTheRunningStore) {
    startAlphaAndBeta();
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    EXPECT_EQ(lockHolder(), instance.pid()); // the instance holds the lock for its whole life

    const CommandResult second = pellory({}, 15s);
    EXPECT_EQ(second.status, 0) << second.err.toStdString();

    const CommandResult capture = pellory({"capture", "Desk"});
    ASSERT_EQ(capture.status, 0) << capture.err.toStdString();
    EXPECT_EQ(capture.out, "Saved Desk \u00B7 1 display.\n");
    EXPECT_EQ(pellory({"list"}).out, "1. Desk — 2 apps, 3 windows\n");
    EXPECT_EQ(savedStates().size(), 1u);
    EXPECT_EQ(lockHolder(), instance.pid());

    const CommandResult removed = pellory({"delete", "desk"});
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.out, "Deleted Desk.\n");
    EXPECT_TRUE(savedStates().empty());

    EXPECT_EQ(instance.stop(), 0);
    EXPECT_FALSE(
        QFile::exists(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("pellory/command.sock")));
}

// On X11 desktops tie a window to its menu entry and icon by the entry's StartupWMClass, and Pellory
// tells its own windows from other apps' by the same name: the window it shows must carry that class.
TEST_F(InstanceTest, ShownWindowCarriesTheDesktopEntrysWindowClass) {
    QFile entry(PELLORY_DESKTOP_ENTRY);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << PELLORY_DESKTOP_ENTRY;
    QString windowClass;
    for (const QByteArray& line : entry.readAll().split('\n')) {
        if (line.startsWith("StartupWMClass="))
            windowClass = QString::fromUtf8(line.mid(int(qstrlen("StartupWMClass="))));
    }
    ASSERT_FALSE(windowClass.isEmpty()) << "the desktop entry names no window class";

    Instance instance;
    ASSERT_TRUE(instance.isReady());
    const CommandResult show = pellory({}, 15s);
    EXPECT_EQ(show.status, 0) << show.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !probe.windowsOfClass(windowClass).empty(); }))
        << "no window of class " << windowClass.toStdString();
}

TEST_F(InstanceTest, CommandsStartedTogetherLoseNothing) {
    start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100"});
    // Without an instance each command takes the lock in turn...
    for (const CommandResult& result : captureAtOnce(5))
        EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(savedStates().size(), 5u);

    // ...and with one they all go to its store.
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    for (const CommandResult& result : captureAtOnce(8))
        EXPECT_EQ(result.status, 0) << result.err.toStdString();
    const std::vector<WorkspaceState> states = savedStates();
    EXPECT_EQ(states.size(), 8u); // five updated in place, three new
    QStringList names;
    for (const WorkspaceState& state : states)
        names << state.name;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(names.contains(QString("Parallel %1").arg(i))) << i;
}

TEST_F(InstanceTest, HotkeyRestoresTheFirstWorkspaceInTheList) {
    Client& app = start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100", "500x300+800+200"});
    const std::vector<unsigned> windows = app.windows();
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    ASSERT_EQ(pellory({"capture", "Second"}).status, 0);
    disturb(windows);
    const std::vector<QRect> first = layout(windows);
    ASSERT_EQ(pellory({"capture", "First"}).status, 0); // new workspaces go to the front
    disturb(windows);
    ASSERT_NE(layout(windows), first);

    ASSERT_TRUE(sh("xdotool key ctrl+super+1"));

    EXPECT_TRUE(waitUntil([&] { return layout(windows) == first; }, 30s));
}

TEST_F(InstanceTest, ConnectingAMonitorRestoresTheArmedWorkspace) {
    ASSERT_TRUE(sh("xrandr --setmonitor DP-1 1920/527x1080/296+0+0 screen"));
    Client& app = start("pelloryalpha,PelloryAlpha", "Alpha %n", {"500x300+100+100", "500x300+800+200"});
    const std::vector<unsigned> windows = app.windows();
    const std::vector<QRect> captured = layout(windows);
    ASSERT_EQ(pellory({"capture", "Desk"}).status, 0);
    ASSERT_TRUE(armDisplayConnectedInFile());
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    disturb(windows);

    ASSERT_TRUE(sh("xrandr --setmonitor HDMI-1 1920/527x1080/296+1920+0 none"));

    // 0.85 s of quiet, then the restore (layout only) places the windows 1.2 s later.
    EXPECT_TRUE(waitUntil([&] { return layout(windows) == captured; }, 30s));
}

} // namespace
} // namespace pellory::test
