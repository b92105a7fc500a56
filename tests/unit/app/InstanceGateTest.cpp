#include "app/InstanceGate.h"

#include "app/CommandServer.h"
#include "app/PeerCredentials.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;
using Kind = InstanceGate::Outcome::Kind;

class InstanceGateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "pellory_unit_app";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv); // lives for the whole test program
        }
    }

    QTemporaryDir root;
    RuntimePaths paths = RuntimePaths::in(root.path());

    /** Runs the gate on another thread (it blocks) while this one serves events. */
    InstanceGate::Outcome sendOrLock(InstanceGate& gate, const CommandProtocol::Request& request,
                                     std::chrono::milliseconds patience,
                                     const std::function<void()>& meanwhile = {}) {
        auto outcome = std::async(std::launch::async, [&] { return gate.sendOrLock(request, 5s, patience); });
        QElapsedTimer timer;
        timer.start();
        while (outcome.wait_for(0ms) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (meanwhile)
                meanwhile();
        }
        return outcome.get();
    }
};

TEST_F(InstanceGateTest, RunningInstanceAnswers) {
    QLockFile instanceLock(paths.lockFile);
    ASSERT_TRUE(instanceLock.tryLock());
    CommandServer server([](const CommandProtocol::Request& request, const CommandServer::Respond& respond) {
        respond({0, request.arguments.join(' ') + "\n", {}});
    });
    ASSERT_TRUE(server.listen(paths.socketFile, nullptr));
    InstanceGate gate(paths);
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list", "--json"}}, 1s);
    EXPECT_EQ(outcome.kind, Kind::replied);
    EXPECT_EQ(outcome.reply.out, "list --json\n");
}

TEST_F(InstanceGateTest, WithoutInstanceTheLockIsTakenOnceFree) {
    auto holder = std::make_unique<QLockFile>(paths.lockFile);
    ASSERT_TRUE(holder->tryLock());
    InstanceGate gate(paths);
    QElapsedTimer sinceStart;
    sinceStart.start();
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list"}}, 10s, [&] {
        if (holder && sinceStart.elapsed() > 300)
            holder.reset(); // the other command finished
    });
    EXPECT_EQ(outcome.kind, Kind::locked);
    EXPECT_GE(sinceStart.elapsed(), 300);
    // Held now: a third process has to wait.
    QLockFile third(paths.lockFile);
    EXPECT_FALSE(third.tryLock());
}

TEST_F(InstanceGateTest, GivesUpWhenTheLockStaysTaken) {
    QLockFile holder(paths.lockFile);
    ASSERT_TRUE(holder.tryLock());
    InstanceGate gate(paths);
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list"}}, 400ms);
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_TRUE(outcome.error.contains(paths.lockFile));
}

TEST_F(InstanceGateTest, InstanceStartingLaterIsReached) {
    // The instance holds the lock before it listens: a command must wait for its socket.
    QLockFile instanceLock(paths.lockFile);
    ASSERT_TRUE(instanceLock.tryLock());
    CommandServer server([](const CommandProtocol::Request&, const CommandServer::Respond& respond) {
        respond({0, "late\n", {}});
    });
    InstanceGate gate(paths);
    QElapsedTimer sinceStart;
    sinceStart.start();
    bool listening = false;
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list"}}, 10s, [&] {
        if (!listening && sinceStart.elapsed() > 300)
            listening = server.listen(paths.socketFile, nullptr);
    });
    EXPECT_EQ(outcome.kind, Kind::replied);
    EXPECT_EQ(outcome.reply.out, "late\n");
}

TEST_F(InstanceGateTest, AnInstanceWhoseSocketIsGoneIsReportedAtOnce) {
    QLockFile instanceLock(paths.lockFile);
    ASSERT_TRUE(instanceLock.tryLock());
    InstanceGate instance(paths);
    ASSERT_TRUE(instance.announceInstance(paths.socketFile)); // announced, but nobody listens
    InstanceGate gate(paths);
    QElapsedTimer sinceStart;
    sinceStart.start();

    const InstanceGate::Outcome outcome = gate.sendOrLock({{"list"}}, 5s, 60s, 300ms);

    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_TRUE(outcome.error.contains("instance")) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains("does not answer")) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains(paths.socketFile)) << outcome.error.toStdString();
    EXPECT_LT(sinceStart.elapsed(), 30000); // not the minute a busy command would be granted
}

TEST_F(InstanceGateTest, AnInstanceOpeningItsSocketAgainIsWaitedFor) {
    QLockFile instanceLock(paths.lockFile);
    ASSERT_TRUE(instanceLock.tryLock());
    InstanceGate instance(paths);
    ASSERT_TRUE(instance.announceInstance(paths.socketFile));
    CommandServer server([](const CommandProtocol::Request&, const CommandServer::Respond& respond) {
        respond({0, "back\n", {}});
    });
    InstanceGate gate(paths);
    QElapsedTimer sinceStart;
    sinceStart.start();
    bool listening = false;
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list"}}, 10s, [&] {
        if (!listening && sinceStart.elapsed() > 200)
            listening = server.listen(paths.socketFile, nullptr);
    });
    EXPECT_EQ(outcome.kind, Kind::replied) << outcome.error.toStdString();
    EXPECT_EQ(outcome.reply.out, "back\n");
}

TEST_F(InstanceGateTest, AnInstanceListeningInAnotherRuntimeFolderIsFound) {
    // A command started without the session's environment (cron, ssh) meets the
    // lock beside the data but looks for the socket in a runtime folder of its own.
    QTemporaryDir sessionRuntime;
    const QString instanceSocket = QDir(sessionRuntime.path()).filePath("command.sock");
    QLockFile instanceLock(paths.lockFile);
    ASSERT_TRUE(instanceLock.tryLock());
    CommandServer server([](const CommandProtocol::Request& request, const CommandServer::Respond& respond) {
        respond({0, request.arguments.join(' ') + "\n", {}});
    });
    ASSERT_TRUE(server.listen(instanceSocket, nullptr));
    InstanceGate instance(RuntimePaths{sessionRuntime.path(), paths.lockFile, instanceSocket});
    ASSERT_TRUE(instance.announceInstance(instanceSocket));

    InstanceGate gate(paths);
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list", "--json"}}, 5s);

    EXPECT_EQ(outcome.kind, Kind::replied) << outcome.error.toStdString();
    EXPECT_EQ(outcome.reply.out, "list --json\n");
}

TEST_F(InstanceGateTest, AnnouncementOfAnInstanceThatIsGoneIsIgnoredAndCleared) {
    const QString announcement = QDir(root.path()).filePath("instance.socket");
    {
        QFile file(announcement);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n" + QFile::encodeName(paths.socketFile) + "\n"); // not the lock's holder
    }
    {
        QLockFile commandLock(paths.lockFile);
        ASSERT_TRUE(commandLock.tryLock());
        InstanceGate gate(paths);
        const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list"}}, 400ms);
        EXPECT_EQ(outcome.kind, Kind::failed);
        EXPECT_TRUE(outcome.error.contains("keeps holding")) << outcome.error.toStdString();
    }
    InstanceGate gate(paths);
    EXPECT_EQ(sendOrLock(gate, {{"list"}}, 1s).kind, Kind::locked);
    EXPECT_FALSE(QFileInfo::exists(announcement));
}

TEST(PeerCredentialsTest, ReportsTheUserAtTheOtherEnd) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(peerUserId(pair[0]), ::getuid());
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(peerUserId(-1), std::nullopt);
}

} // namespace
} // namespace pellory::test
