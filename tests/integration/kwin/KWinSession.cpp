/*
 * Runs the helper programs that rearrange the session's outputs and send input, and provides the
 * waits the tests use. Every helper goes through run, which waits with spinUntil and so keeps Qt's
 * event loop turning; handlers of the code under test can therefore fire before kscreenDoctor or
 * pressKeys returns.
 */
#include "KWinSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

namespace pellory::test {

// The condition is tested before the deadline, so one that already holds succeeds at once, even
// with a timeout of zero. It is called many times and must bear that.
bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        // One last look: the condition may have come true between the test above and the expiry.
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as nothing is pending, so without this pause the loop
        // would keep a core busy.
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
        // kill only sends the signal; the wait collects the child before the QProcess object is
        // destroyed.
        process.waitForFinished();
        return -1;
    }
    // The exit code means something only after a normal exit, so a crash is reported as -1, like a
    // timeout.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int kscreenDoctor(const QStringList& arguments) {
    // Any other platform makes kscreen-doctor report a made-up screen instead of KWin's outputs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return run(QStringLiteral("kscreen-doctor"), arguments, environment);
}

// Positions are in logical pixels, so the scales are reset along with them: at scale 1 the first
// output is 1920 wide, and 1920,0 puts the second flush against its right edge.
bool restoreOutputs() {
    return kscreenDoctor({QStringLiteral("output.1.enable"), QStringLiteral("output.2.enable"),
                          QStringLiteral("output.1.scale.1"), QStringLiteral("output.2.scale.1"),
                          QStringLiteral("output.1.position.0,0"), QStringLiteral("output.2.position.1920,0"),
                          QStringLiteral("output.1.primary")}) == 0;
}

// Passes all codes to a single helper process, in the given order: {29, 125, 2} becomes the
// arguments 29 125 2, the chord Ctrl+Meta+1.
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

} // namespace pellory::test
