/*
 * Opens the X display named by DISPLAY without letting a silent server hold the caller for ever,
 * in two ways. openX11Display connects on a detached thread and waits on a condition variable,
 * while openX11DisplayOrExit connects on the calling thread under a SIGALRM timer whose handler
 * ends the process. Both pass the finished connection to checked(), which either hands over
 * ownership or turns xcb's error code into a sentence. x11DisplayProblem goes the first way and
 * keeps just the sentence.
 */
#include "platform/x11/X11DisplayProbe.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace pellory {

namespace {

/** Shared by the caller and the thread that connects, whichever ends last frees it. */
struct Attempt {
    // Guards the fields below. done and abandoned are never both set, so exactly one side ends up
    // owning the connection.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    xcb_connection_t* connection = nullptr;
};

QString problemText(int error, const QString& name) {
    switch (error) {
    case XCB_CONN_CLOSED_PARSE_ERR:
        return QStringLiteral("DISPLAY=%1 does not name an X display").arg(name);
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("the X display %1 has no such screen").arg(name);
    default:
        return QStringLiteral("cannot open the X display %1: no X server answers there, or it refused "
                              "this connection")
            .arg(name);
    }
}

QString notAnswering(const QString& name) {
    return QStringLiteral("the X display %1 does not answer").arg(name);
}

OpenedX11Display checked(xcb_connection_t* opened, const QString& name) {
    XcbConnectionPtr connection(opened);
    // xcb_connect returns an object even when it fails, so the error has to be asked for; the
    // owner above frees the failed connection on return.
    if (const int error = xcb_connection_has_error(connection.get()))
        return {nullptr, problemText(error, name)};
    return {std::move(connection), {}};
}

// What the watchdog of openX11DisplayOrExit writes and returns, set before it is armed:
// a signal handler may only read plain memory.
std::array<char, 512> watchdogMessage{};
size_t watchdogMessageLength = 0;
int watchdogStatus = 1;

// Keeps to write and _exit, which are async-signal-safe; exit handlers and destructors do not run.
extern "C" void onDisplaySilent(int) {
    const ssize_t written = ::write(STDERR_FILENO, watchdogMessage.data(), watchdogMessageLength);
    static_cast<void>(written);
    ::_exit(watchdogStatus);
}

itimerval timerOf(std::chrono::milliseconds timeout) {
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    // 1500 ms becomes 1 s and 500000 us; the remainder keeps tv_usec below one million, as
    // setitimer requires.
    timer.it_value.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    return timer;
}

} // namespace

OpenedX11Display openX11Display(std::chrono::milliseconds timeout) {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return {nullptr, QStringLiteral("no X display: DISPLAY is not set")};
    const QString name = QString::fromLocal8Bit(display);

    // xcb_connect waits without limit for the server's greeting; a stopped or
    // wedged server would hang us, so the attempt runs aside. When it takes too
    // long it is abandoned, and the thread hangs up whenever it gets through.
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt, display] {
        xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
        // The caller sets abandoned under this same lock, so either it receives the connection or
        // this thread closes it.
        std::unique_lock<std::mutex> lock(attempt->mutex);
        if (attempt->abandoned) {
            lock.unlock();
            xcb_disconnect(connection);
            return;
        }
        attempt->connection = connection;
        attempt->done = true;
        attempt->finished.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(attempt->mutex);
    // The wait releases the lock and tests done once more at the deadline, so a connection that
    // arrives just in time is still used.
    if (!attempt->finished.wait_for(lock, timeout, [&] { return attempt->done; })) {
        attempt->abandoned = true;
        return {nullptr, notAnswering(name)};
    }
    return checked(attempt->connection, name);
}

OpenedX11Display openX11DisplayOrExit(std::chrono::milliseconds timeout, const QString& prefix, int exitStatus) {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return {nullptr, QStringLiteral("no X display: DISPLAY is not set")};
    const QString name = QString::fromLocal8Bit(display);

    const QByteArray message = (prefix + notAnswering(name) + QLatin1Char('\n')).toLocal8Bit();
    watchdogMessageLength = std::min(message.size(), qsizetype(watchdogMessage.size()));
    std::memcpy(watchdogMessage.data(), message.constData(), watchdogMessageLength);
    watchdogStatus = exitStatus;
    struct sigaction watchdog {};
    struct sigaction previousAction {};
    watchdog.sa_handler = onDisplaySilent;
    sigemptyset(&watchdog.sa_mask);
    ::sigaction(SIGALRM, &watchdog, &previousAction);
    const itimerval deadline = timerOf(timeout);
    ::setitimer(ITIMER_REAL, &deadline, nullptr);

    xcb_connection_t* opened = xcb_connect(display.constData(), nullptr);

    // A zero timer disarms the alarm. This comes before the old action is restored, since a late
    // SIGALRM would otherwise reach that action, which by default ends the process.
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previousAction, nullptr);
    return checked(opened, name);
}

std::optional<QString> x11DisplayProblem(std::chrono::milliseconds timeout) {
    OpenedX11Display opened = openX11Display(timeout);
    if (opened.connection)
        return std::nullopt;
    return opened.problem;
}

} // namespace pellory
