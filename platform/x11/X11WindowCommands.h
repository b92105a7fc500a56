#pragma once

#include "platform/x11/X11Connection.h"

#include <QPoint>
#include <QSize>
#include <optional>
#include <xcb/xcb_ewmh.h>

namespace pellory {

/**
 * Requests to the window manager about client windows, sent the EWMH way
 * (client messages to the root window, source indication 2: a pager acting
 * for the user, which window managers obey without focus-stealing checks).
 * Nothing here waits for the manager to act. Not thread-safe.
 */
class X11WindowCommands {
public:
    explicit X11WindowCommands(X11Connection& connection);
    X11WindowCommands(const X11WindowCommands&) = delete;
    X11WindowCommands& operator=(const X11WindowCommands&) = delete;

    /**
     * Puts the outer frame's top-left corner on `frameTopLeft` and/or gives the
     * client area `clientSize` (root pixels), NorthWest gravity. Without
     * `ewmh` a configure request does the same.
     */
    void moveResize(xcb_window_t window, std::optional<QPoint> frameTopLeft, std::optional<QSize> clientSize,
                    bool ewmh);
    /** Leaves the maximised and fullscreen states. */
    void clearMaximized(xcb_window_t window);
    /** Top of the stack: _NET_RESTACK_WINDOW, else a configure request with stack mode Above. */
    void raise(xcb_window_t window, bool ewmh);
    /** _NET_ACTIVE_WINDOW: the manager raises, un-minimises and focuses it. */
    void activate(xcb_window_t window);
    /** ICCCM WM_CHANGE_STATE to IconicState: minimise. */
    void iconify(xcb_window_t window);
    /** Leaves the minimised state (_NET_WM_STATE_HIDDEN) without focusing the window. */
    void unminimise(xcb_window_t window);
    /** _NET_WM_DESKTOP: moves the window onto virtual desktop `desktop`. */
    void moveToDesktop(xcb_window_t window, uint32_t desktop);
    /** Polite close: _NET_CLOSE_WINDOW, else WM_DELETE_WINDOW straight to the client. */
    void close(xcb_window_t window, bool ewmh);
    /** Moves the pointer to a root position. */
    void warpPointer(QPoint rootPosition);

private:
    X11Connection& m_connection;
    xcb_screen_t* m_screen = nullptr;
    /** The library's view of the connection: enough for its request packers. */
    xcb_ewmh_connection_t m_ewmh{};
};

} // namespace pellory
