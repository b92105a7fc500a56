/*
 * Runs the client program as a child process and turns the lines it prints into a ready flag and
 * each window's last reported size. Output is read only in drain(), which the constructor and
 * size() call in blocking loops, so nothing is updated between such calls.
 */
#include "WaylandTestClient.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStringList>

namespace pellory::test {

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
    // Ends at the ready line, after about 15 s or once the process stopped, so isReady() may still
    // be false.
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
    // The count check goes first because operator[] would insert an empty size for a window that
    // has not reported.
    while (!(m_sizes.count(number) && fits(m_sizes[number])) && timer.elapsed() < within.count())
        drain(50);
    return m_sizes.count(number) ? std::optional<QSize>(m_sizes[number]) : std::nullopt;
}

void WaylandTestClient::drain(int waitMs) {
    if (!m_process.canReadLine())
        m_process.waitForReadyRead(waitMs);
    // A partial line stays buffered for the next call. The line "size 2 560 350" stores 560x350
    // for window 2, replacing its earlier size.
    while (m_process.canReadLine()) {
        const QStringList words = QString::fromUtf8(m_process.readLine()).trimmed().split(' ');
        if (words.value(0) == QLatin1String("ready"))
            m_ready = true;
        else if (words.value(0) == QLatin1String("size") && words.size() == 4)
            m_sizes[words[1].toInt()] = QSize(words[2].toInt(), words[3].toInt());
    }
}

} // namespace pellory::test
