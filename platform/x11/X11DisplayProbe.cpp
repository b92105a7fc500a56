#include "platform/x11/X11DisplayProbe.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>

namespace pellory {

namespace {

struct Attempt {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int error = 0;
};

} // namespace

std::optional<QString> x11DisplayProblem(std::chrono::milliseconds timeout) {
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("no X display: DISPLAY is not set");
    const QString name = QString::fromLocal8Bit(display);

    // xcb_connect waits without limit for the server's greeting; a stopped or
    // wedged server would hang us, so the attempt runs aside and is abandoned
    // (left to finish or to end with the process) when it takes too long.
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt, display] {
        int screen = 0;
        xcb_connection_t* connection = xcb_connect(display.constData(), &screen);
        const int error = xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        const std::lock_guard<std::mutex> lock(attempt->mutex);
        attempt->error = error;
        attempt->done = true;
        attempt->finished.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock, timeout, [&] { return attempt->done; }))
        return QStringLiteral("the X display %1 does not answer").arg(name);
    switch (attempt->error) {
    case 0:
        return std::nullopt;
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

} // namespace pellory
