#include "KWinSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

namespace pellory::test {

bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void spinFor(std::chrono::milliseconds duration) {
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

namespace {

int run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // The event loop keeps running meanwhile: the code under test hears the change as it happens.
    if (!spinUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(20))) {
        qWarning() << program << arguments << "did not finish within 20 s";
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int kscreenDoctor(const QStringList& arguments) {
    // Any other platform makes kscreen-doctor report a made-up screen instead of KWin's outputs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return run(QStringLiteral("kscreen-doctor"), arguments, environment);
}

bool restoreOutputs() {
    return kscreenDoctor({QStringLiteral("output.1.enable"), QStringLiteral("output.2.enable"),
                          QStringLiteral("output.1.scale.1"), QStringLiteral("output.2.scale.1"),
                          QStringLiteral("output.1.position.0,0"), QStringLiteral("output.2.position.1920,0"),
                          QStringLiteral("output.1.primary")}) == 0;
}

bool pressKeys(const QList<int>& keycodes) {
    QStringList arguments;
    for (const int code : keycodes)
        arguments << QString::number(code);
    return run(QStringLiteral(PELLORY_PRESS_KEYS), arguments, QProcessEnvironment::systemEnvironment()) == 0;
}

bool movePointer(QPoint at) {
    return run(QStringLiteral(PELLORY_PRESS_KEYS),
               {QStringLiteral("--pointer"), QString::number(at.x()), QString::number(at.y())},
               QProcessEnvironment::systemEnvironment()) == 0;
}

WaylandTestClient::WaylandTestClient(const QString& appId, const QString& title, QSize size, int windows) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(PELLORY_WAYLAND_TEST_CLIENT),
                    {QStringLiteral("--app-id"), appId, QStringLiteral("--windows"), QString::number(windows),
                     QStringLiteral("--title"), title, QStringLiteral("--size"),
                     QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    QElapsedTimer timer;
    timer.start();
    while (!m_ready && timer.elapsed() < 15000 && m_process.state() != QProcess::NotRunning)
        drain(100);
}

WaylandTestClient::~WaylandTestClient() {
    m_process.kill();
    m_process.waitForFinished();
}

std::optional<QSize> WaylandTestClient::size(int number, const std::function<bool(QSize)>& fits,
                                             std::chrono::milliseconds within) {
    QElapsedTimer timer;
    timer.start();
    while (!(m_sizes.count(number) && fits(m_sizes[number])) && timer.elapsed() < within.count())
        drain(50);
    return m_sizes.count(number) ? std::optional<QSize>(m_sizes[number]) : std::nullopt;
}

void WaylandTestClient::drain(int waitMs) {
    if (!m_process.canReadLine())
        m_process.waitForReadyRead(waitMs);
    while (m_process.canReadLine()) {
        const QStringList words = QString::fromUtf8(m_process.readLine()).trimmed().split(' ');
        if (words.value(0) == QLatin1String("ready"))
            m_ready = true;
        else if (words.value(0) == QLatin1String("size") && words.size() == 4)
            m_sizes[words[1].toInt()] = QSize(words[2].toInt(), words[3].toInt());
    }
}

} // namespace pellory::test
