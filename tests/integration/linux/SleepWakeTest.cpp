/*
 * Sends suspend and resume signals from a helper process posing as logind on D-Bus and checks that
 * a wake reaches SleepWakeObserver's callback once, after its delay, and only from the right
 * sender on the right bus. FakeLogind commands the helper through its standard input and waits for
 * its answer, so a test knows the signal has left before it starts its own wait. The tests call
 * start() themselves, since some need the subscription before the helper appears and others after.
 */
#include "DesktopSupport.h"
#include "observers/SleepWakeObserver.h"
#include "platform/linux/LogindSleepWakeSource.h"
#include "platform/linux/QtScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

/** A running pellory-fake-logind on the bus at `address` (empty: the system bus of the desktop). */
class FakeLogind {
public:
    explicit FakeLogind(bool ownsName = true, const QString& address = {}) {
        QStringList arguments;
        if (!ownsName)
            arguments << QStringLiteral("--no-name");
        if (!address.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Set for the helper alone; the test process keeps its own environment and bus.
            environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
            m_process.setProcessEnvironment(environment);
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(PELLORY_FAKE_LOGIND), arguments);
        // The helper prints "ready" only after connecting and, if asked to, taking the name. If
        // either fails it exits without a word, and isReady stays false once the five second wait
        // is over.
        m_ready = expectLine("ready");
    }
    ~FakeLogind() {
        // End of input is the helper's signal to quit. It is killed if it has not gone after two
        // seconds, and the last wait collects it in either case.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished();
    }
    bool isReady() const { return m_ready; }
    /** Sends PrepareForSleep(start); true once the signal left. */
    bool send(bool start) {
        m_process.write(start ? "sleep\n" : "wake\n");
        return expectLine("sent");
    }

private:
    bool expectLine(const char* line) {
        // Waiting through the Qt event loop keeps our own D-Bus traffic flowing meanwhile.
        const bool arrived = spinUntil([&] { return m_process.canReadLine(); }, 5s);
        // A complete line must be there first, or readLine could return only a part of it and the
        // comparison would fail.
        return arrived && m_process.readLine().trimmed() == line;
    }

    QProcess m_process;
    bool m_ready = false;
};

/** The wake source and observer under test, counting calls and their delay after the last signal. */
class SleepWake : public ::testing::Test {
protected:
    void start() {
        source = std::make_unique<LogindSleepWakeSource>();
        ASSERT_TRUE(source->isSubscribed());
        observer = std::make_unique<SleepWakeObserver>(*source, scheduler);
        observer->onDidWake = [this] {
            wakeDelays.push_back(sinceSignal.elapsed());
            onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        };
    }
    bool sendFrom(FakeLogind& logind, bool start) {
        // Started before sending because send() runs the event loop, in which a callback that came
        // too early could already arrive.
        sinceSignal.start();
        return logind.send(start);
    }

    QtScheduler scheduler;
    std::unique_ptr<LogindSleepWakeSource> source;
    std::unique_ptr<SleepWakeObserver> observer;
    std::vector<qint64> wakeDelays;
    bool onMainThread = true;
    QElapsedTimer sinceSignal;
};

TEST_F(SleepWake, WakeReportsOnceOneAndAHalfSecondsLater) {
    start();
    // logind appearing after the subscription still reaches it.
    FakeLogind logind;
    ASSERT_TRUE(logind.isReady());
    ASSERT_TRUE(sendFrom(logind, true));
    // Longer than the 1500 ms wake delay, so a sleep signal mistaken for a wake would have shown
    // by now.
    spinFor(2000ms);
    EXPECT_TRUE(wakeDelays.empty()) << "going to sleep is not a wake";

    ASSERT_TRUE(sendFrom(logind, false));
    // Twice the delay, which leaves room for a second report that would break the count of one.
    spinFor(3000ms);
    ASSERT_EQ(wakeDelays.size(), 1u);
    EXPECT_GE(wakeDelays.front(), 1500);
    EXPECT_TRUE(onMainThread);
}

TEST_F(SleepWake, SignalFromAnotherSenderIsIgnored) {
    FakeLogind logind;
    ASSERT_TRUE(logind.isReady());
    start();
    FakeLogind impostor(false);
    ASSERT_TRUE(impostor.isReady());
    ASSERT_TRUE(sendFrom(impostor, false));
    spinFor(2500ms);
    EXPECT_TRUE(wakeDelays.empty()) << "a wake from a peer that is not logind was believed";

    // The real sender must still get through; otherwise the silence above could just as well come
    // from a dead subscription.
    ASSERT_TRUE(sendFrom(logind, false));
    EXPECT_TRUE(spinUntil([&] { return !wakeDelays.empty(); }, 3s));
}

TEST_F(SleepWake, EnvironmentNamesAnotherBus) {
    QTemporaryDir directory;
    QProcess otherBus;
    otherBus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString address = QStringLiteral("unix:path=%1/bus").arg(directory.path());
    otherBus.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--print-address"), QStringLiteral("--address=") + address});
    // The daemon prints its address once it is listening, so connecting before this line could
    // fail.
    ASSERT_TRUE(spinUntil([&] { return otherBus.canReadLine(); }));

    // The variable is needed only while start() creates the source, and is removed right after so
    // that later tests get the default bus.
    qputenv("PELLORY_LOGIND_BUS_ADDRESS", address.toUtf8());
    start();
    qunsetenv("PELLORY_LOGIND_BUS_ADDRESS");

    {
        // The desktop's own system bus is no longer the one listened to.
        FakeLogind onSystemBus;
        ASSERT_TRUE(onSystemBus.isReady());
        ASSERT_TRUE(sendFrom(onSystemBus, false));
        spinFor(2500ms);
        EXPECT_TRUE(wakeDelays.empty());
    }
    FakeLogind onOtherBus(true, address);
    ASSERT_TRUE(onOtherBus.isReady());
    ASSERT_TRUE(sendFrom(onOtherBus, false));
    EXPECT_TRUE(spinUntil([&] { return wakeDelays.size() == 1; }, 3s));

    // The fixture's members would outlive the local daemon, so they are released before it stops,
    // the observer first because it was built on the source.
    observer.reset();
    source.reset();
    otherBus.terminate();
    otherBus.waitForFinished();
}

} // namespace
} // namespace pellory::test
