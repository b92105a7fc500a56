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
 * Whether the X display named by $DISPLAY answers: opens it as openX11Display
 * does and hangs up. nullopt when it does, otherwise why not. Call it before
 * anything that would abort on a missing display.
 */
std::optional<QString> x11DisplayProblem(std::chrono::milliseconds timeout);

} // namespace pellory
