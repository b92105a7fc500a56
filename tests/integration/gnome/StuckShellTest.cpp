// A shell that runs but does not answer is told apart from one that is gone:
// the bus answers at once for a shell that quit, so only a stuck one lets a
// call's bound pass, and the error says so.
#include "GnomeFixture.h"
#include "platform/gnome/GnomeShellNames.h"

#include <QDBusConnectionInterface>
#include <csignal>

namespace pellory::test {

TEST_F(GnomeFixture, AStuckShellFailsACallAfterItsBoundAndAnswersOnceItRunsAgain) {
    const QDBusReply<uint> shell = channel.bus().interface()->servicePid(GnomeShellNames::service());
    ASSERT_TRUE(shell.isValid()) << shell.error().message().toStdString();

    ASSERT_EQ(::kill(pid_t(shell.value()), SIGSTOP), 0);
    const GnomeShellReply stuck = channel.call(QStringLiteral("GetInfo"), {}, std::chrono::milliseconds(300));
    ::kill(pid_t(shell.value()), SIGCONT);

    EXPECT_FALSE(stuck);
    EXPECT_TRUE(stuck.error.contains(QStringLiteral("running but did not answer within 300 ms")))
        << stuck.error.toStdString();
    EXPECT_TRUE(bool(channel.call(QStringLiteral("GetInfo"))));
}

} // namespace pellory::test
