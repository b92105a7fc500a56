// The instance runs all day in the tray: once a command's work is done,
// nothing in it may wake up until the next command, display change or hotkey.
#include "E2eFixture.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <map>
#include <sstream>

namespace pellory::test {
namespace {

using namespace std::chrono_literals;

/** Voluntary context switches of every thread of `pid`, by thread id: each is one wake-up. */
std::map<QString, qint64> wakeUps(qint64 pid) {
    std::map<QString, qint64> threads;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& thread : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(thread + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                threads[thread] = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return threads;
}

/** A system tray on the desktop, so that the instance shows its icon there and no window. */
class Tray {
public:
    Tray() {
        m_process.start(QStringLiteral("trayer"),
                        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                         QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                         QStringLiteral("true"), QStringLiteral("--transparent"), QStringLiteral("false")});
        m_started = m_process.waitForStarted(3000);
        QThread::msleep(1200); // it owns the tray selection shortly after it starts
    }
    ~Tray() {
        m_process.terminate();
        m_process.waitForFinished(2000);
    }
    bool started() const { return m_started; }

private:
    QProcess m_process;
    bool m_started = false;
};

using IdleTest = E2eTest;

TEST_F(IdleTest, AnInstanceAtRestDoesNotWakeUp) {
    const Tray tray;
    if (!tray.started())
        GTEST_SKIP() << "trayer is not installed";
    startAlphaAndBeta();
    Instance instance;
    ASSERT_TRUE(instance.isReady());
    // Work first, so that whatever a capture and a restore leave behind is at rest too.
    ASSERT_EQ(pellory({"capture", "Desk"}).status, 0);
    ASSERT_EQ(pellory({"restore", "Desk"}).status, 0);
    QThread::msleep(1500);

    const std::map<QString, qint64> before = wakeUps(instance.pid());
    QThread::sleep(4);
    const std::map<QString, qint64> after = wakeUps(instance.pid());

    qint64 total = 0;
    std::ostringstream threads;
    for (const auto& [thread, count] : after) {
        const auto earlier = before.find(thread);
        const qint64 woke = count - (earlier == before.end() ? 0 : earlier->second);
        total += woke;
        threads << " thread " << thread.toStdString() << ": " << woke;
    }
    // A timer ticking once a second wakes it four times here; one stray X event is forgiven.
    EXPECT_LE(total, 1) << "wake-ups in 4 s:" << threads.str();
}

} // namespace
} // namespace pellory::test
