/*
 * Drives the desktop from the tests by running command-line tools and reading what they print, and
 * supplies the waits that keep the test's own Qt events moving. The window queries all go through
 * runCommand, which blocks without running the event loop, so a test that needs events after a
 * command follows it with spinUntil or spinFor. Failures come back as values, exit code -1 or
 * empty output, and the caller has to check them.
 */
#include "DesktopSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace pellory::test {

bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is tried once more on timeout, since the last round of events may just
        // have made it true.
        if (timer.elapsed() > timeout.count())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending, so this pause keeps the wait from
        // occupying a whole core.
        QThread::msleep(2);
    }
    return true;
}

void spinFor(std::chrono::milliseconds duration) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

CommandResult runCommand(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    CommandResult result;
    // A program that cannot be started also ends up here and yields the default result.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return result;
}

QStringList windowsOfClass(const QString& wmClass) {
    const CommandResult result = runCommand(QStringLiteral("xdotool"),
                                            {QStringLiteral("search"), QStringLiteral("--classname"),
                                             QStringLiteral("--class"), QStringLiteral("^%1$").arg(wmClass)});
    return result.output.split(u'\n', Qt::SkipEmptyParts);
}

QString windowTitle(const QString& window) {
    return runCommand(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}).output;
}

QString activeWindow() {
    return runCommand(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).output;
}

bool isMinimised(const QString& window) {
    const CommandResult result =
        runCommand(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
    return result.output.contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
}

QString testClientPath() {
    const QString fromEnvironment = qEnvironmentVariable("PELLORY_TEST_CLIENT");
    return fromEnvironment.isEmpty() ? QStringLiteral(PELLORY_TEST_CLIENT) : fromEnvironment;
}

} // namespace pellory::test
