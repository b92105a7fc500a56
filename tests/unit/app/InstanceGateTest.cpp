#include "app/InstanceGate.h"

#include "app/CommandServer.h"
#include "app/PeerCredentials.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
