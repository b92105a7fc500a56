// Pellory in a GNOME session whose extension is in each state a user may meet:
// what the window-control check says, what the prompt does, and what the
// command line prints. run-on-gnome.sh sets the state up before the shell
// starts (PELLORY_GNOME_EXTENSION_STATE); each test runs only in its own.

#include "Desktop.h"
#include "RemoteDesktopKeys.h"
#include "platform/AppIdentityResolver.h"
#include "platform/gnome/GnomeShellChannel.h"
#include "platform/gnome/GnomeShellNames.h"
#include "platform/gnome/GnomeWindowServer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <chrono>
#include <gtest/gtest.h>

namespace pellory::test {
namespace {

using State = GnomeExtensionVerdict::State;

struct NoIdentities : AppIdentityResolver {
    AppIdentity resolve(const WindowOwnerHints&) override { return {}; }
};

class ExtensionState : public ::testing::Test {
protected:
    static bool inState(const char* state) {
        return qEnvironmentVariable("PELLORY_GNOME_EXTENSION_STATE", QStringLiteral("enabled")) ==
               QLatin1String(state);
    }

    NoIdentities identities;
    GnomeShellChannel channel;
    GnomeWindowServer server{channel, identities};
};

TEST_F(ExtensionState, AbsentSaysHowToInstallAndACommandFromTheBuildTreeInstallsIt) {
    if (!inState("absent"))
        GTEST_SKIP() << "runs in a session whose extension is absent";
    // This test program has no copy of the extension beside it: nothing to install.
    const GnomeExtensionVerdict verdict = server.extensionStatus(true);
    EXPECT_EQ(verdict.state, State::notInstalled) << verdict.reason.toStdString();
    EXPECT_FALSE(server.isTrusted(true));

    // The instance's name is ours here; the command must run in a process of its own.
    channel.bus().interface()->unregisterService(GnomeShellNames::client());
    // The pellory binary of the build tree finds the form this shell loads beside
    // it, installs it for the user and enables it; the shell loads it at the next
    // login, which the command says, refusing until then.
    const CommandResult capture = pellory({QStringLiteral("capture"), QStringLiteral("x")});
    EXPECT_EQ(capture.status, 1);
    EXPECT_TRUE(capture.err.startsWith(QStringLiteral("pellory: window control is unavailable: ")))
        << capture.err.toStdString();
    EXPECT_TRUE(capture.err.contains(QStringLiteral("log out and back in once"))) << capture.err.toStdString();
    const QDir data(qEnvironmentVariable("XDG_DATA_HOME"));
    EXPECT_TRUE(data.exists(QStringLiteral("gnome-shell/extensions/pellory@pellory.com/metadata.json")));
    EXPECT_FALSE(data.exists(QStringLiteral("Pellory/states.json")));
    // The session's settings are a key file here, which this process reads again
    // only from its event loop (dconf, a desktop's backend, is read afresh).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (server.extensionStatus(false).state != State::needsLogin && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(server.extensionStatus(false).state, State::needsLogin);
    // A second command still refuses, and says the one step left.
    const CommandResult again = pellory({QStringLiteral("restore"), QStringLiteral("1")});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("log out and back in once"))) << again.err.toStdString();
}

TEST_F(ExtensionState, InstalledButOffIsEnabledByTheRunningInstancesFirstCommandAndRunsAtOnce) {
    if (!inState("disabled"))
        GTEST_SKIP() << "runs in a session whose extension is disabled";
    const GnomeExtensionVerdict before = server.extensionStatus(false);
    EXPECT_EQ(before.state, State::notEnabled) << before.reason.toStdString();
    // Without the prompt nothing changes.
    EXPECT_EQ(server.extensionStatus(false).state, State::notEnabled);

    // The tray application starts while the extension is off, and takes Pellory's
    // name; nobody can take its hotkeys yet.
    channel.releaseClientName();
    Instance instance;
    ASSERT_TRUE(instance.isReady());

    // Its first command asks with the prompt; the shell found the extension when it
    // started, so enabling it starts it now, and the command runs.
    Client app("state-app,StateApp", "State", {"400x300+100+100"});
    ASSERT_EQ(app.windows().size(), 1u);
    const CommandResult capture = pellory({QStringLiteral("capture"), QStringLiteral("x")});
    EXPECT_EQ(capture.status, 0) << capture.err.toStdString();
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_DATA_HOME")).exists(QStringLiteral("Pellory/states.json")));

    // The keys asked for at start-up are taken once the extension runs:
    // Control+Super+1 restores "x", which minimises the app started after it.
    Client other("state-other,StateOther", "Other", {"300x200+600+400"});
    ASSERT_EQ(other.windows().size(), 1u);
    Probe probe;
    ASSERT_TRUE(probe.waitForManaged(other.windows()));
    RemoteDesktopKeys keys;
    ASSERT_TRUE(keys.error().isEmpty()) << keys.error().toStdString();
    // The instance takes the keys when it hears the extension start, a moment after the capture.
    bool minimised = false;
    for (int press = 0; press < 5 && !minimised; ++press) {
        ASSERT_TRUE(keys.chord({29, 125, 2}));
        minimised = waitUntil([&] { return probe.isMinimised(other.windows().front()); }, std::chrono::seconds(3));
    }
    EXPECT_TRUE(minimised) << "Control+Super+1 did nothing after the extension started";
    EXPECT_FALSE(probe.isMinimised(app.windows().front()));

    EXPECT_EQ(instance.stop(), 0);
    const auto released = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!channel.ownsClientName() && std::chrono::steady_clock::now() < released)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(server.isTrusted(false)) << server.lastError().toStdString();
}

TEST_F(ExtensionState, BrokenShowsTheShellsOwnError) {
    if (!inState("broken"))
        GTEST_SKIP() << "runs in a session whose extension is broken";
    const GnomeExtensionVerdict verdict = server.extensionStatus(true);
    EXPECT_EQ(verdict.state, State::failed);
    EXPECT_TRUE(verdict.reason.contains(QStringLiteral("broken on purpose"))) << verdict.reason.toStdString();
}

TEST_F(ExtensionState, TheOtherGenerationsFormIsReplacedForTheUser) {
    if (!inState("other-form"))
        GTEST_SKIP() << "runs in a session whose extension is other-form";
    const GnomeExtensionVerdict verdict = server.extensionStatus(false);
    EXPECT_EQ(verdict.state, State::failed) << verdict.reason.toStdString();
    EXPECT_TRUE(verdict.reason.contains(QStringLiteral("another GNOME version"))) << verdict.reason.toStdString();
    EXPECT_FALSE(server.isTrusted(false));

    // As after a GNOME upgrade: the binary puts the form this shell loads in the
    // user's folder; the shell loads it at the next login.
    channel.bus().interface()->unregisterService(GnomeShellNames::client());
    const CommandResult capture = pellory({QStringLiteral("capture"), QStringLiteral("x")});
    EXPECT_EQ(capture.status, 1);
    EXPECT_TRUE(capture.err.contains(QStringLiteral("log out and back in once"))) << capture.err.toStdString();
    QFile entry(QDir(qEnvironmentVariable("XDG_DATA_HOME"))
                    .filePath(QStringLiteral("gnome-shell/extensions/pellory@pellory.com/metadata.json")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray metadata = entry.readAll();
    const bool legacyShell = qEnvironmentVariable("PELLORY_GNOME_SHELL_MAJOR").toInt() < 45;
    EXPECT_EQ(metadata.contains("\"43\""), legacyShell) << metadata.toStdString();
}

} // namespace
} // namespace pellory::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the D-Bus connection needs one
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
