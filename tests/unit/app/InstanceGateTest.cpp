/*
 * Tests how a command either hands its request to a running instance or takes the writer lock
 * itself. sendOrLock() ends as replied, locked or failed. It blocks, so the fixture's wrapper runs
 * it on a second thread while this one serves events; tests with no server to run may call the
 * gate directly. A lock holder can announce its socket in the lock's note, which leads a command
 * to the instance and tells an instance from another command. The last tests take the lock, its
 * note and the peer's user id on their own.
 */
#include "app/channel/InstanceGate.h"

#include "app/channel/CommandServer.h"
#include "app/channel/PeerCredentials.h"
#include "tests/fakes/CoreApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;
using Kind = InstanceGate::Outcome::Kind;

class InstanceGateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    QTemporaryDir root;
    RuntimePaths paths = RuntimePaths::in(root.path());

    /** Runs the gate on another thread (it blocks) while this one serves events. */
    InstanceGate::Outcome sendOrLock(InstanceGate& gate, const CommandProtocol::Request& request,
                                     std::chrono::milliseconds patience,
                                     const std::function<void()>& meanwhile = {}) {
        // The fixed 5 s is separate from patience, which limits how long a taken lock is waited
        // for. References are enough, since get() below waits for the thread.
        auto outcome = std::async(std::launch::async, [&] { return gate.sendOrLock(request, 5s, patience); });
        QElapsedTimer timer;
        timer.start();
        // There is no deadline here: the loop ends only when the gate returns, so patience has to
        // be finite.
        while (outcome.wait_for(0ms) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Runs on the test's own thread after each round of events, so it may touch the test's
            // locals and servers. It is called many times and has to guard one-time actions
            // itself.
            if (meanwhile)
                meanwhile();
        }
        return outcome.get();
    }
};

TEST_F(InstanceGateTest, RunningInstanceAnswers) {
    // Plays the instance's part: with the lock taken, the gate can only succeed through the
    // socket.
    WriterLock instanceLock(paths.lockFile);
    ASSERT_TRUE(instanceLock.tryLock());
    CommandServer server([](const CommandProtocol::Request& request, const CommandServer::Respond& respond) {
        respond({0, (request.arguments.join(' ') + "\n").toUtf8(), {}});
    });
    ASSERT_TRUE(server.listen(paths.socketFile, nullptr));
    InstanceGate gate(paths);
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list", "--json"}}, 1s);
    EXPECT_EQ(outcome.kind, Kind::replied);
    EXPECT_EQ(outcome.reply.out, "list --json\n");
}

TEST_F(InstanceGateTest, WithoutInstanceTheLockIsTakenOnceFree) {
    // Kept in a unique_ptr so that the lock can be released in the middle of the wait by
    // destroying its holder.
    auto holder = std::make_unique<WriterLock>(paths.lockFile);
    ASSERT_TRUE(holder->tryLock());
    InstanceGate gate(paths);
    QElapsedTimer sinceStart;
    sinceStart.start();
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list"}}, 10s, [&] {
        if (holder && sinceStart.elapsed() > 300)
            holder.reset(); // the other command finished
    });
    EXPECT_EQ(outcome.kind, Kind::locked);
    // Shows that the gate waited through the 300 ms instead of failing on its first try.
    EXPECT_GE(sinceStart.elapsed(), 300);
    // Held now: a third process has to wait.
    WriterLock third(paths.lockFile);
    // The gate keeps the lock after sendOrLock() has returned, and it excludes a second lock
    // object even in the same process.
    EXPECT_FALSE(third.tryLock());
}

TEST_F(InstanceGateTest, GivesUpWhenTheLockStaysTaken) {
    WriterLock holder(paths.lockFile);
    ASSERT_TRUE(holder.tryLock());
    InstanceGate gate(paths);
    // Nobody listens and the lock is never released, so the 400 ms run out. The error must name
    // the lock file.
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list"}}, 400ms);
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_TRUE(outcome.error.contains(paths.lockFile));
}

TEST_F(InstanceGateTest, InstanceStartingLaterIsReached) {
    // The instance holds the lock before it listens: a command must wait for its socket.
    WriterLock instanceLock(paths.lockFile);
    ASSERT_TRUE(instanceLock.tryLock());
    CommandServer server([](const CommandProtocol::Request&, const CommandServer::Respond& respond) {
        respond({0, "late\n", {}});
    });
    InstanceGate gate(paths);
    QElapsedTimer sinceStart;
    sinceStart.start();
    bool listening = false;
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list"}}, 10s, [&] {
        // The flag stops further listen() calls once one has succeeded, as this runs on every
        // round.
        if (!listening && sinceStart.elapsed() > 300)
            listening = server.listen(paths.socketFile, nullptr);
    });
    EXPECT_EQ(outcome.kind, Kind::replied);
    EXPECT_EQ(outcome.reply.out, "late\n");
}

TEST_F(InstanceGateTest, AnInstanceWhoseSocketIsGoneIsReportedAtOnce) {
    InstanceGate instance(paths);
    // Nobody listens and the lock is free, so an empty request is enough to make this gate the
    // lock's holder.
    ASSERT_EQ(instance.sendOrLock({{}}, 1s, 1s).kind, Kind::locked);
    instance.announce(paths.socketFile); // announced, but nobody listens
    InstanceGate gate(paths);
    QElapsedTimer sinceStart;
    sinceStart.start();

    // Two limits compete: 60 s of patience for a busy lock and 300 ms for an announced socket that
    // does not answer. The note names a socket, so the short one must decide.
    const InstanceGate::Outcome outcome = gate.sendOrLock({{"list"}}, 5s, 60s, 300ms);

    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_TRUE(outcome.error.contains("instance")) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains("does not answer")) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains(paths.socketFile)) << outcome.error.toStdString();
    EXPECT_LT(sinceStart.elapsed(), 30000); // not the minute a busy command would be granted
}

TEST_F(InstanceGateTest, AnInstanceOpeningItsSocketAgainIsWaitedFor) {
    InstanceGate instance(paths);
    ASSERT_EQ(instance.sendOrLock({{}}, 1s, 1s).kind, Kind::locked);
    instance.announce(paths.socketFile);
    CommandServer server([](const CommandProtocol::Request&, const CommandServer::Respond& respond) {
        respond({0, "back\n", {}});
    });
    InstanceGate gate(paths);
    QElapsedTimer sinceStart;
    sinceStart.start();
    bool listening = false;
    // The wrapper leaves the gate's fourth argument at its default, which has to outlast the 200
    // ms before the socket opens.
    const InstanceGate::Outcome outcome = sendOrLock(gate, {{"list"}}, 10s, [&] {
        if (!listening && sinceStart.elapsed() > 200)
            listening = server.listen(paths.socketFile, nullptr);
    });
    EXPECT_EQ(outcome.kind, Kind::replied) << outcome.error.toStdString();
    EXPECT_EQ(outcome.reply.out, "back\n");
}

TEST_F(InstanceGateTest, ACommandHoldingTheLockIsWaitedForNotTakenForAnInstance) {
    InstanceGate command(paths);
    ASSERT_EQ(command.sendOrLock({{}}, 1s, 1s).kind, Kind::locked); // its note names no socket
    InstanceGate gate(paths);
    // Here the 100 ms limit for a silent instance must not apply, because the holder announced no
    // socket. The wait ends with the 400 ms patience, and the message speaks of a held lock.
    const InstanceGate::Outcome outcome = gate.sendOrLock({{"list"}}, 5s, 400ms, 100ms);
    EXPECT_EQ(outcome.kind, Kind::failed);
    EXPECT_TRUE(outcome.error.contains("keeps holding")) << outcome.error.toStdString();
    command.unlock();
    // A gate that has failed once can be used again and gets the lock as soon as it is free.
    EXPECT_EQ(sendOrLock(gate, {{"list"}}, 1s).kind, Kind::locked);
}

// Cron and ssh give a command no XDG_RUNTIME_DIR, so it looks for the socket
// in another folder than the instance's; the lock they share says where it is.
class AnnouncedInstanceTest : public InstanceGateTest {
protected:
    // Must stay above the two path members: their initialisers call runtimeIn(), which reads this
    // value.
    QString sharedLock = root.filePath("data/writer.lock");
    RuntimePaths instancePaths = runtimeIn("instance");
    RuntimePaths commandPaths = runtimeIn("command");

    // Gives each side a private folder with its own socket path, then swaps in the shared lock
    // file. The lock is then all that the two sides have in common.
    RuntimePaths runtimeIn(const QString& name) {
        std::optional<RuntimePaths> prepared = preparePrivateDirectory(root.filePath(name));
        EXPECT_TRUE(prepared);
        prepared->lockFile = sharedLock;
        return *prepared;
    }
    void SetUp() override { ASSERT_TRUE(QDir(root.path()).mkpath("data")); }
};

TEST_F(AnnouncedInstanceTest, CommandFromAnotherEnvironmentReachesTheInstance) {
    InstanceGate instanceGate(instancePaths);
    ASSERT_EQ(instanceGate.sendOrLock({{}}, 1s, 1s).kind, Kind::locked);
    CommandServer server([](const CommandProtocol::Request& request, const CommandServer::Respond& respond) {
        respond({0, ("instance: " + request.arguments.join(' ') + "\n").toUtf8(), {}});
    });
    ASSERT_TRUE(server.listen(instancePaths.socketFile, nullptr));
    // Announced only after listen(), so a command that reads the note finds a socket that already
    // accepts connections.
    instanceGate.announce(instancePaths.socketFile);

    InstanceGate commandGate(commandPaths);
    // Nobody listens at the command's own socket path and the lock is taken, so only the note can
    // lead the request to the instance.
    const InstanceGate::Outcome outcome = sendOrLock(commandGate, {{"capture", "Cron"}}, 5s);
    EXPECT_EQ(outcome.kind, Kind::replied) << outcome.error.toStdString();
    EXPECT_EQ(outcome.reply.out, "instance: capture Cron\n");
}

TEST_F(AnnouncedInstanceTest, AnnouncedSocketInAnOpenFolderIsNotTrusted) {
    InstanceGate instanceGate(instancePaths);
    ASSERT_EQ(instanceGate.sendOrLock({{}}, 1s, 1s).kind, Kind::locked);
    const QString openFolder = root.filePath("open");
    ASSERT_TRUE(QDir().mkpath(openFolder));
    // Qt's flags use one hex digit each for owner, user, group and other, so 0x7755 lets group and
    // others read and enter the folder, like mode 0755.
    ASSERT_TRUE(QFile::setPermissions(openFolder, QFile::Permissions(0x7755)));
    bool reached = false;
    CommandServer server([&](const CommandProtocol::Request&, const CommandServer::Respond& respond) {
        reached = true;
        respond({0, {}, {}});
    });
    ASSERT_TRUE(server.listen(openFolder + "/command.sock", nullptr));
    ASSERT_TRUE(QFile::setPermissions(openFolder, QFile::Permissions(0x7755))); // the server tightened it
    instanceGate.announce(openFolder + "/command.sock");

    InstanceGate commandGate(commandPaths);
    const InstanceGate::Outcome outcome = sendOrLock(commandGate, {{"list"}}, 400ms);
    EXPECT_EQ(outcome.kind, Kind::failed);
    // The server is live and would have answered, so this shows that the request was held back and
    // not merely that the outcome was a failure.
    EXPECT_FALSE(reached);
}

TEST(WriterLockTest, TheKernelReleasesTheLockOfAProcessThatDied) {
    QTemporaryDir root;
    const QString path = root.filePath("writer.lock");
    // The child reports through this pipe once it has tried the lock, so the parent cannot test
    // the lock too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriterLock lock(path);
        // Failure is reported as well; without the 'n' the parent would block in read().
        const char taken = lock.tryLock() ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &taken, 1);
        ::pause(); // killed below, never unlocking
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'y');
    WriterLock mine(path);
    EXPECT_FALSE(mine.tryLock(50));
    EXPECT_EQ(mine.error(), WriterLock::Error::held);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL cannot be caught, so no destructor ran in the child, and waitpid() made sure the
    // process was gone. Only the kernel can have freed the lock.
    EXPECT_TRUE(mine.tryLock(1000));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(WriterLockTest, NoteReplacesTheEarlierOne) {
    QTemporaryDir root;
    WriterLock lock(root.filePath("writer.lock"));
    ASSERT_TRUE(lock.tryLock());
    lock.setNote("4242\n/run/user/1000/pellory/command.sock\n");
    EXPECT_EQ(WriterLock::readNote(lock.path()), "4242\n/run/user/1000/pellory/command.sock\n");
    // Shorter than the first note on purpose: written over it without truncating, the file would
    // read "17\n2\n/run/..." with the old tail still there.
    lock.setNote("17\n");
    EXPECT_EQ(WriterLock::readNote(lock.path()), "17\n");
}

TEST(PeerCredentialsTest, ReportsTheUserAtTheOtherEnd) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends of a socketpair belong to this process, so the peer's user is our own.
    EXPECT_EQ(peerUserId(pair[0]), ::getuid());
    ::close(pair[0]);
    ::close(pair[1]);
    // A descriptor that cannot be queried gives no value, not a user id that could be mistaken for
    // a real one.
    EXPECT_EQ(peerUserId(-1), std::nullopt);
}

} // namespace
} // namespace pellory::test
