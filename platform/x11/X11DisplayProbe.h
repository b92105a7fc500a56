#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace pellory {

/** Hangs up an xcb connection (also one that failed to open). */
struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const noexcept { xcb_disconnect(connection); }
};
using XcbConnectionPtr = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

/** The X display named by $DISPLAY, open, or why it could not be opened. */
struct OpenedX11Display {
    XcbConnectionPtr connection; ///< set when the display answered
    QString problem;             ///< otherwise a sentence for the user
};

/**
 * Opens the X display named by $DISPLAY, giving up after `timeout`: unset,
 * refused or gone, or no answer in time (a server that accepts but is
 * stopped) come back as the problem instead of a hang or an abort.
 */
OpenedX11Display openX11Display(std::chrono::milliseconds timeout);

/**
 * Opens the display as openX11Display does, but on the calling thread, for a
 * process that runs one short command: starting a thread would cost it more
 * than its whole work. A server that accepts but does not greet within
 * `timeout` ends the process, which writes `prefix` and the problem to stderr
 * and exits with `exitStatus`. The process's SIGALRM timer is used meanwhile.
 */
OpenedX11Display openX11DisplayOrExit(std::chrono::milliseconds timeout, const QString& prefix, int exitStatus);

/**
 * Whether the X display named by $DISPLAY answers: opens it as openX11Display
 * does and hangs up. nullopt when it does, otherwise why not. Call it before
 * anything that would abort on a missing display.
 */
std::optional<QString> x11DisplayProblem(std::chrono::milliseconds timeout);

} // namespace pellory
