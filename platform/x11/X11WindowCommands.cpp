#include "platform/x11/X11WindowCommands.h"

#include <cstring>

namespace pellory {

namespace {

// A pager acting for the user: window managers obey it without focus-stealing checks.
constexpr auto kSourcePager = XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;
constexpr uint32_t kIconicState = 3;

} // namespace

X11WindowCommands::X11WindowCommands(X11Connection& connection) : m_connection(connection) {
    // Commands are made per request, so xcb_ewmh_init_atoms (a round trip for
    // some eighty atoms) is not used: the request packers read only the
    // connection, the screen's root and the atom they send, all of which the
    // connection already holds.
    if (xcb_connection_t* c = m_connection.get(); c && m_connection.isValid()) {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
            if (it.data->root == m_connection.root()) {
                m_screen = it.data;
                break;
            }
        }
    }
    const X11Atoms& a = m_connection.atoms();
    m_ewmh.connection = m_connection.get();
    m_ewmh.screens = &m_screen;
    m_ewmh.nb_screens = m_screen ? 1 : 0;
    m_ewmh._NET_ACTIVE_WINDOW = a._NET_ACTIVE_WINDOW;
    m_ewmh._NET_CLOSE_WINDOW = a._NET_CLOSE_WINDOW;
    m_ewmh._NET_MOVERESIZE_WINDOW = a._NET_MOVERESIZE_WINDOW;
    m_ewmh._NET_RESTACK_WINDOW = a._NET_RESTACK_WINDOW;
    m_ewmh._NET_WM_DESKTOP = a._NET_WM_DESKTOP;
    m_ewmh._NET_WM_STATE = a._NET_WM_STATE;
}

void X11WindowCommands::moveResize(xcb_window_t window, std::optional<QPoint> frameTopLeft,
                                   std::optional<QSize> clientSize, bool ewmh) {
    if (!m_screen || (!frameTopLeft && !clientSize))
        return;
    if (ewmh) {
        // NorthWest gravity: x/y name the frame's corner, width/height the client area.
        unsigned flags = 0;
        uint32_t x = 0, y = 0, width = 0, height = 0;
        if (frameTopLeft) {
            flags |= XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y;
            x = uint32_t(frameTopLeft->x());
            y = uint32_t(frameTopLeft->y());
        }
        if (clientSize) {
            flags |= XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT;
            width = uint32_t(clientSize->width());
            height = uint32_t(clientSize->height());
        }
        xcb_ewmh_request_moveresize_window(&m_ewmh, 0, window, XCB_GRAVITY_NORTH_WEST, kSourcePager,
                                           xcb_ewmh_moveresize_window_opt_flags_t(flags), x, y, width,
                                           height);
    } else {
        // A reparenting manager reads the request's position with the client's
        // gravity, which ours is NorthWest: the frame's corner, as above.
        uint16_t mask = 0;
        uint32_t values[4];
        int n = 0;
        if (frameTopLeft) {
            mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
            values[n++] = uint32_t(frameTopLeft->x());
            values[n++] = uint32_t(frameTopLeft->y());
        }
        if (clientSize) {
            mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
            values[n++] = uint32_t(clientSize->width());
            values[n++] = uint32_t(clientSize->height());
        }
        xcb_configure_window(m_connection.get(), window, mask, values);
    }
    m_connection.flush();
}

void X11WindowCommands::clearMaximized(xcb_window_t window) {
    if (!m_screen)
        return;
    const X11Atoms& a = m_connection.atoms();
    xcb_ewmh_request_change_wm_state(&m_ewmh, 0, window, XCB_EWMH_WM_STATE_REMOVE,
                                     a._NET_WM_STATE_MAXIMIZED_VERT, a._NET_WM_STATE_MAXIMIZED_HORZ,
                                     kSourcePager);
    xcb_ewmh_request_change_wm_state(&m_ewmh, 0, window, XCB_EWMH_WM_STATE_REMOVE, a._NET_WM_STATE_FULLSCREEN,
                                     XCB_ATOM_NONE, kSourcePager);
    m_connection.flush();
}

void X11WindowCommands::raise(xcb_window_t window, bool ewmh) {
    if (!m_screen)
        return;
    if (ewmh) {
        // The library sends it as a pager, like every other request here.
        xcb_ewmh_request_restack_window(&m_ewmh, 0, window, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE);
    } else {
        const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(m_connection.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    m_connection.flush();
}

void X11WindowCommands::activate(xcb_window_t window) {
    if (!m_screen)
        return;
    xcb_ewmh_request_change_active_window(&m_ewmh, 0, window, kSourcePager, XCB_CURRENT_TIME,
                                          XCB_WINDOW_NONE);
    m_connection.flush();
}

void X11WindowCommands::iconify(xcb_window_t window) {
    if (!m_screen)
        return;
    // An ICCCM message, which the EWMH library has no packer for; its generic
    // sender addresses the root the way ICCCM asks.
    const uint32_t data[] = {kIconicState};
    xcb_ewmh_send_client_message(m_connection.get(), window, m_connection.root(),
                                 m_connection.atoms().WM_CHANGE_STATE, sizeof data, data);
    m_connection.flush();
}

void X11WindowCommands::unminimise(xcb_window_t window) {
    if (!m_screen)
        return;
    // Not a map request: ICCCM lets the client itself de-iconify by mapping, and
    // window managers answer a map request from anyone else by activating the
    // window, which would hand the focus to each window in turn.
    xcb_ewmh_request_change_wm_state(&m_ewmh, 0, window, XCB_EWMH_WM_STATE_REMOVE,
                                     m_connection.atoms()._NET_WM_STATE_HIDDEN, XCB_ATOM_NONE, kSourcePager);
    m_connection.flush();
}

void X11WindowCommands::moveToDesktop(xcb_window_t window, uint32_t desktop) {
    if (!m_screen)
        return;
    xcb_ewmh_request_change_wm_desktop(&m_ewmh, 0, window, desktop, kSourcePager);
    m_connection.flush();
}

void X11WindowCommands::close(xcb_window_t window, bool ewmh) {
    if (!m_screen)
        return;
    const X11Atoms& a = m_connection.atoms();
    if (ewmh) {
        xcb_ewmh_request_close_window(&m_ewmh, 0, window, XCB_CURRENT_TIME, kSourcePager);
    } else {
        // WM_DELETE_WINDOW goes to the client itself with no event mask, which
        // neither library offers (the EWMH sender always addresses the
        // manager's substructure masks).
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = a.WM_PROTOCOLS;
        event.data.data32[0] = a.WM_DELETE_WINDOW;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
    }
    m_connection.flush();
}

void X11WindowCommands::warpPointer(QPoint rootPosition) {
    if (!m_screen)
        return;
    xcb_warp_pointer(m_connection.get(), XCB_WINDOW_NONE, m_connection.root(), 0, 0, 0, 0,
                     int16_t(rootPosition.x()), int16_t(rootPosition.y()));
    m_connection.flush();
}

} // namespace pellory
