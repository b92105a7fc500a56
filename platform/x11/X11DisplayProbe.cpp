#include "platform/x11/X11DisplayProbe.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellory {

namespace {

/** Shared by the caller and the thread that connects, whichever ends last frees it. */
struct Attempt {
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
    if (!attempt->finished.wait_for(lock, timeout, [&] { return attempt->done; })) {
        attempt->abandoned = true;
        return {nullptr, QStringLiteral("the X display %1 does not answer").arg(name)};
    }
    XcbConnectionPtr connection(attempt->connection);
    if (const int error = xcb_connection_has_error(connection.get()))
        return {nullptr, problemText(error, name)};
    return {std::move(connection), {}};
}

std::optional<QString> x11DisplayProblem(std::chrono::milliseconds timeout) {
    OpenedX11Display opened = openX11Display(timeout);
    if (opened.connection)
        return std::nullopt;
    return opened.problem;
}

} // namespace pellory
