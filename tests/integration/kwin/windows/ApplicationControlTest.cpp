/*
 * Starts Wayland and X11 clients of its own, hides, shows, activates and terminates them through
 * the window server, and judges the outcome by the server's window list, by the clients' exits
 * and, for X11 windows, by what the X server reports. Hiding and showing pick apps by declared id
 * or class, activating and terminating by pid. The last test needs no client: it calls the
 * scripting channel directly and covers a script that answers, one that throws and one that stays
 * silent.
 */
#include "KWinFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>

namespace pellory::test {

using KWinApplicationControl = KWinFixture;

TEST_F(KWinApplicationControl, HideOthersMinimisesOnlyOtherAppsAndShowBringsThemBack) {
    auto& kept = startWayland({"--app-id", "org.pellory.Kept", "--windows", "2"});
    // The second half of the class, PelloryOther, is the name the show call below uses for this
    // app.
    auto& other =
        startX11({"--class", "other,PelloryOther", "--windows", "2", "--geometry", "300x200+500+500"});
    // Hidden along with the X11 app but not named when showing, so it reveals a show that brings
    // back too much.
    auto& otherWayland = startWayland({"--app-id", "org.pellory.Other"});

    server.hideOtherApplications({QStringLiteral("org.pellory.Kept")}, server.runningApplications());

    // Polled, since the windows need not be gone when the call returns; fatal, since the show step
    // proves nothing unless they were hidden first.
    ASSERT_TRUE(waitUntil([&] {
        return onScreenOf({&other, &otherWayland}).empty();
    })) << "every window of the other apps is minimised";
    EXPECT_EQ(onScreenOf({&kept}).size(), 2u);
    for (unsigned w : other.windows())
        EXPECT_TRUE(probe.hasState(w, "_NET_WM_STATE_HIDDEN")) << "the X server sees it minimised too";

    server.showApplicationWindows({QStringLiteral("PelloryOther")}, server.runningApplications());
    EXPECT_TRUE(waitUntil([&] { return onScreenOf({&other}).size() == 2u; }));
    EXPECT_TRUE(onScreenOf({&otherWayland}).empty()) << "only the named apps come back";
    for (unsigned w : other.windows())
        EXPECT_FALSE(probe.hasState(w, "_NET_WM_STATE_HIDDEN"));
}

TEST_F(KWinApplicationControl, ActivatingAnAppFocusesItsFrontWindow) {
    auto& first = startWayland({"--app-id", "org.pellory.First", "--windows", "2"});
    auto& second = startX11({"--class", "second,PellorySecond", "--geometry", "300x200+900+200"});
    server.activateApplication({first.pid()});
    // Fatal, so that the next activation is known to move the focus from one app to the other.
    ASSERT_EQ(server.frontmostApplication().value_or(RunningApplication{}).pid, first.pid());
    server.activateApplication({second.pid()});
    EXPECT_EQ(server.frontmostApplication().value_or(RunningApplication{}).pid, second.pid());
    EXPECT_EQ(probe.activeWindow(), second.windows()[0]);
    // The list runs front first, so this checks that the window was raised as well as focused.
    EXPECT_EQ(onScreenOf({&first, &second}).front().ownerPid, second.pid());
}

TEST_F(KWinApplicationControl, TerminateAsksEveryWindowToCloseAndTheAppMayRefuse) {
    auto& wayland = startWayland({"--app-id", "org.pellory.Quits", "--windows", "2"});
    auto& x11 = startX11({"--class", "quits,PelloryQuits"});
    auto& stubborn = startWayland({"--app-id", "org.pellory.Stubborn", "--refuse-close"});
    // An X window without WM_DELETE_WINDOW: KWin would kill its client.
    auto& unaskable = startX11({"--class", "unaskable,PelloryUnaskable", "--no-delete-protocol"});

    server.terminateApplication(wayland.pid());
    server.terminateApplication(x11.pid());
    server.terminateApplication(stubborn.pid());
    server.terminateApplication(unaskable.pid());

    EXPECT_EQ(wayland.waitForExit(), 0) << "closed its windows and quit on its own";
    EXPECT_EQ(x11.waitForExit(), 0);
    // Reading this line first proves the close request arrived; the client still running 300 ms
    // later is then a refusal, not a request still on its way.
    EXPECT_EQ(stubborn.readLine(), "refused 1");
    EXPECT_FALSE(stubborn.waitForExit(std::chrono::milliseconds(300)).has_value());
    EXPECT_FALSE(server.isTerminated(stubborn.pid()));
    EXPECT_FALSE(unaskable.waitForExit(std::chrono::milliseconds(300)).has_value()) << "not killed";
    EXPECT_EQ(onScreenOf({&unaskable}).size(), 1u);
    // Its exit was already awaited above, so this cannot race the process ending.
    EXPECT_TRUE(server.isTerminated(wayland.pid()));
}

TEST(KWinScriptingChannel, PassesOutsideTextAsDataAndFailsWithinItsTimeout) {
    KWinScripting scripting(std::chrono::milliseconds(500));
    // Text that would end a string or a line of code if it were spliced in.
    const QString tricky = QStringLiteral("\"); callDBus('x'); //\n\u2028\u2029</script> '\\");
    const auto echoed =
        scripting.run(QStringLiteral("answer(params.text);"), {{QStringLiteral("text"), tricky}});
    ASSERT_TRUE(echoed) << echoed.error.toStdString();
    EXPECT_EQ(echoed.answer->toString(), tricky);

    const auto thrown = scripting.run(QStringLiteral("throw new Error('broken');"));
    EXPECT_FALSE(thrown);
    EXPECT_TRUE(thrown.error.contains(QStringLiteral("broken"))) << thrown.error.toStdString();

    QElapsedTimer clock;
    clock.start();
    // The script runs without error but never calls answer(), so only the 500 ms timeout can end
    // the run.
    const auto silent = scripting.run(QStringLiteral("var nothing = 1;"));
    EXPECT_FALSE(silent);
    EXPECT_TRUE(silent.error.contains(QStringLiteral("did not answer"))) << silent.error.toStdString();
    // Leaves one second beyond the timeout for a slow machine.
    EXPECT_LT(clock.elapsed(), 1500);

    // Nothing is left behind: no loaded script, no script file.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Folders matching the pattern may remain, but each must be empty.
    for (const QFileInfo& entry : QDir(folder).entryInfoList({QStringLiteral("pellory-kwin-*")}, QDir::Dirs))
        EXPECT_TRUE(QDir(entry.filePath()).isEmpty()) << entry.filePath().toStdString();
}

} // namespace pellory::test
