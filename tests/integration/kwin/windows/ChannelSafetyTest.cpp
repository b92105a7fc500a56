/*
 * Exercises the D-Bus traffic between the program and KWin in three awkward situations: an answer
 * from the wrong sender, callers on several threads, and a compositor that has stopped responding.
 * The first test needs only the session bus and a receiver on its own thread; the other two talk
 * to the running KWin through the window server.
 */
#include "KWinFixture.h"
#include "platform/kwin/KWinAnswerReceiver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <future>

namespace pellory::test {

TEST(KWinAnswerChannel, IgnoresAnswersFromAnyoneButKWin) {
    QThread thread;
    auto* receiver = new KWinAnswerReceiver;
    // The blocking call below holds up this thread without running its event loop, so the receiver
    // needs a thread of its own to take delivery; otherwise the call would run into its 2000 ms
    // limit.
    receiver->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
    thread.start();
    QDBusConnection ours = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "answers-under-test");
    QDBusConnection intruder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "intruder");
    ASSERT_TRUE(ours.registerObject("/answers", receiver, QDBusConnection::ExportScriptableSlots));

    // The token is registered before the call and tied to KWin's unique bus name, so the forged
    // answer carries the right token and differs only in its sender.
    receiver->expect("token", QDBusConnection::sessionBus().interface()->serviceOwner("org.kde.KWin"));
    QDBusMessage forged = QDBusMessage::createMethodCall(ours.baseService(), "/answers",
                                                         "org.pellory.KWinScriptAnswer", "answer");
    forged << QString("token") << QString("{\"forged\": true}");
    const QDBusMessage reply = intruder.call(forged, QDBus::Block, 2000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << "delivered, and then ignored";
    EXPECT_FALSE(receiver->take("token", std::chrono::steady_clock::now() + std::chrono::milliseconds(300)));

    ours.unregisterObject("/answers");
    QDBusConnection::disconnectFromBus("answers-under-test");
    QDBusConnection::disconnectFromBus("intruder");
    thread.quit();
    thread.wait();
}

TEST_F(KWinFixture, ServesCallersOnSeveralThreadsAtOnce) {
    // A restore places windows on worker threads while the main thread may be
    // capturing: neither waits for an event loop of the other.
    auto& wayland = startWayland({"--app-id", "org.pellory.Threads", "--windows", "2"});
    std::vector<std::future<size_t>> listings;
    for (int i = 0; i < 4; ++i)
        listings.push_back(std::async(std::launch::async, [&] { return windowsOf(wayland).size(); }));
    EXPECT_EQ(onScreenOf({&wayland}).size(), 2u);
    for (auto& listing : listings)
        EXPECT_EQ(listing.get(), 2u);
}

} // namespace pellory::test

namespace pellory::test {

TEST(KWinStuck, AStoppedKWinCostsOneTimeoutAndNoMore) {
    const QDBusReply<uint> kwinPid =
        QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.kde.KWin"));
    ASSERT_TRUE(kwinPid.isValid());
    DeclaredIdentities identities;
    KWinWindowServer server(identities, std::chrono::milliseconds(500));
    ASSERT_TRUE(server.isTrusted(false));

    ::kill(pid_t(kwinPid.value()), SIGSTOP);
    QElapsedTimer clock;
    clock.start();
    // Results are kept in locals and checked only after SIGCONT: a fatal assertion in between
    // would leave the test and KWin stopped. Two timeouts make 1000 ms, so the 1600 ms limit
    // leaves 600 ms for scheduling.
    const bool trusted = server.isTrusted(false);
    const auto windows = server.onScreenWindows();
    const qint64 elapsed = clock.elapsed();
    ::kill(pid_t(kwinPid.value()), SIGCONT);

    EXPECT_FALSE(trusted);
    EXPECT_TRUE(windows.empty());
    EXPECT_LT(elapsed, 1600) << "two calls, each bounded by the 500 ms timeout";
    EXPECT_TRUE(waitUntil([&] { return server.isTrusted(false); })) << "and all is well once KWin runs again";
}

} // namespace pellory::test
