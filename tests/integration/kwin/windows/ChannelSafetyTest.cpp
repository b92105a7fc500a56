#include "KWinFixture.h"
#include "platform/kwin/KWinAnswerReceiver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>
#include <future>

namespace pellory::test {

TEST(KWinAnswerChannel, IgnoresAnswersFromAnyoneButKWin) {
    QThread thread;
    auto* receiver = new KWinAnswerReceiver;
    receiver->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
    thread.start();
    QDBusConnection ours = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "answers-under-test");
    QDBusConnection intruder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "intruder");
    ASSERT_TRUE(ours.registerObject("/answers", receiver, QDBusConnection::ExportScriptableSlots));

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
