#pragma once

#include <QLoggingCategory>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace pellory {

Q_DECLARE_LOGGING_CATEGORY(lcX11)

/** Frees memory that xcb handed out (replies, errors, events). */
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

/** The root window of screen `screenNumber` of the connection; none when the server has no such screen. */
xcb_window_t rootWindow(xcb_connection_t* connection, int screenNumber);

/** The screen a display name such as ":0.1" selects (0 when it names none or cannot be parsed). */
int screenNumberOf(const char* display);

// Every atom the backend uses, interned together when connecting.
#define PELLORY_X11_ATOMS(X)                                                                                 \
    X(UTF8_STRING)                                                                                           \
    X(WM_PROTOCOLS)                                                                                          \
    X(WM_DELETE_WINDOW)                                                                                      \
    X(WM_CHANGE_STATE)                                                                                       \
    X(_NET_SUPPORTED)                                                                                        \
    X(_NET_SUPPORTING_WM_CHECK)                                                                              \
    X(_NET_CLIENT_LIST)                                                                                      \
    X(_NET_CLIENT_LIST_STACKING)                                                                             \
    X(_NET_ACTIVE_WINDOW)                                                                                    \
    X(_NET_CURRENT_DESKTOP)                                                                                  \
    X(_NET_CLOSE_WINDOW)                                                                                     \
    X(_NET_MOVERESIZE_WINDOW)                                                                                \
    X(_NET_RESTACK_WINDOW)                                                                                   \
    X(_NET_WM_NAME)                                                                                          \
    X(_NET_WM_PID)                                                                                           \
    X(_NET_WM_DESKTOP)                                                                                       \
    X(_NET_FRAME_EXTENTS)                                                                                    \
    X(_NET_WM_STATE)                                                                                         \
    X(_NET_WM_STATE_HIDDEN)                                                                                  \
    X(_NET_WM_STATE_STICKY)                                                                                  \
    X(_NET_WM_STATE_ABOVE)                                                                                   \
    X(_NET_WM_STATE_BELOW)                                                                                   \
    X(_NET_WM_STATE_SKIP_TASKBAR)                                                                            \
    X(_NET_WM_STATE_MAXIMIZED_VERT)                                                                          \
    X(_NET_WM_STATE_MAXIMIZED_HORZ)                                                                          \
    X(_NET_WM_STATE_FULLSCREEN)                                                                              \
    X(_NET_WM_WINDOW_TYPE)                                                                                   \
    X(_NET_WM_WINDOW_TYPE_NORMAL)                                                                            \
    X(_NET_WM_WINDOW_TYPE_DIALOG)                                                                            \
    X(_NET_WM_WINDOW_TYPE_DOCK)                                                                              \
    X(_NET_WM_WINDOW_TYPE_DESKTOP)                                                                           \
    X(_NET_WM_WINDOW_TYPE_TOOLBAR)                                                                           \
    X(_NET_WM_WINDOW_TYPE_MENU)                                                                              \
    X(_NET_WM_WINDOW_TYPE_SPLASH)                                                                            \
    X(_NET_WM_WINDOW_TYPE_NOTIFICATION)                                                                      \
    X(_NET_WM_WINDOW_TYPE_UTILITY)                                                                           \
    X(_GTK_APPLICATION_ID)                                                                                   \
    X(_KDE_NET_WM_DESKTOP_FILE)

struct X11Atoms {
#define PELLORY_X11_ATOM_FIELD(name) xcb_atom_t name = XCB_ATOM_NONE;
    PELLORY_X11_ATOMS(PELLORY_X11_ATOM_FIELD)
#undef PELLORY_X11_ATOM_FIELD
};

/**
 * One xcb connection of this backend's own (never Qt's, so its round trips
 * never wait behind the interface's event traffic), with the atoms interned
 * and the extensions the backend uses probed once.
 */
class X11Connection {
public:
    /** Connects to `display` (nullptr: $DISPLAY). Check isValid() afterwards. */
    explicit X11Connection(const char* display = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    /** False when the display could not be opened or the connection broke since. */
    bool isValid() const;
    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    const X11Atoms& atoms() const { return m_atoms; }
    bool hasRandrMonitors() const { return m_randrMonitors; }
    bool hasXRes() const { return m_xres; }

    /**
     * Reads and logs the errors of earlier unchecked requests. They arrive as
     * events with response type 0; a window vanishing between a read and a
     * request is ordinary and logged at debug level only.
     */
    void drainErrors();

    /** Sends pending requests and drains errors. */
    void flush();

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    X11Atoms m_atoms;
    bool m_randrMonitors = false;
    bool m_xres = false;
};

} // namespace pellory
