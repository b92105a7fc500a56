#include "platform/x11/X11WindowCommands.h"

#include <cstring>

namespace pellory {

namespace {

constexpr uint32_t kSourcePager = 2;
constexpr uint32_t kStateRemove = 0;
constexpr uint32_t kIconicState = 3;
constexpr uint32_t kStackAbove = 0;

} // namespace

void X11WindowCommands::sendToRoot(xcb_window_t window, xcb_atom_t type,
                                   const std::array<uint32_t, 5>& data) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data.data(), sizeof event.data.data32);
    xcb_send_event(m_connection.get(), 0, m_connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void X11WindowCommands::moveResize(xcb_window_t window, std::optional<QPoint> frameTopLeft,
                                   std::optional<QSize> clientSize, bool ewmh) {
    if (!frameTopLeft && !clientSize)
        return;
    if (ewmh) {
        // NorthWest gravity: x/y name the frame's corner, width/height the client
        // area; flags bits 8-11 say which of the four are meant.
        uint32_t flags = XCB_GRAVITY_NORTH_WEST | (kSourcePager << 12);
        std::array<uint32_t, 5> data{};
        if (frameTopLeft) {
            flags |= (1u << 8) | (1u << 9);
            data[1] = uint32_t(frameTopLeft->x());
            data[2] = uint32_t(frameTopLeft->y());
        }
        if (clientSize) {
            flags |= (1u << 10) | (1u << 11);
            data[3] = uint32_t(clientSize->width());
            data[4] = uint32_t(clientSize->height());
        }
        data[0] = flags;
        sendToRoot(window, m_connection.atoms()._NET_MOVERESIZE_WINDOW, data);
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
    const X11Atoms& a = m_connection.atoms();
    sendToRoot(
        window, a._NET_WM_STATE,
        {kStateRemove, a._NET_WM_STATE_MAXIMIZED_VERT, a._NET_WM_STATE_MAXIMIZED_HORZ, kSourcePager, 0});
    sendToRoot(window, a._NET_WM_STATE, {kStateRemove, a._NET_WM_STATE_FULLSCREEN, 0, kSourcePager, 0});
    m_connection.flush();
}

void X11WindowCommands::raise(xcb_window_t window, bool ewmh) {
    if (ewmh) {
        sendToRoot(window, m_connection.atoms()._NET_RESTACK_WINDOW,
                   {kSourcePager, XCB_WINDOW_NONE, kStackAbove, 0, 0});
    } else {
        const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(m_connection.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    m_connection.flush();
}

void X11WindowCommands::activate(xcb_window_t window) {
    sendToRoot(window, m_connection.atoms()._NET_ACTIVE_WINDOW,
               {kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0});
    m_connection.flush();
}

void X11WindowCommands::iconify(xcb_window_t window) {
    sendToRoot(window, m_connection.atoms().WM_CHANGE_STATE, {kIconicState, 0, 0, 0, 0});
    m_connection.flush();
}

void X11WindowCommands::unminimise(xcb_window_t window) {
    // Not a map request: ICCCM lets the client itself de-iconify by mapping, and
    // window managers answer a map request from anyone else by activating the
    // window, which would hand the focus to each window in turn.
    const X11Atoms& a = m_connection.atoms();
    sendToRoot(window, a._NET_WM_STATE, {kStateRemove, a._NET_WM_STATE_HIDDEN, 0, kSourcePager, 0});
    m_connection.flush();
}

void X11WindowCommands::moveToDesktop(xcb_window_t window, uint32_t desktop) {
    sendToRoot(window, m_connection.atoms()._NET_WM_DESKTOP, {desktop, kSourcePager, 0, 0, 0});
    m_connection.flush();
}

void X11WindowCommands::close(xcb_window_t window, bool ewmh) {
    const X11Atoms& a = m_connection.atoms();
    if (ewmh) {
        sendToRoot(window, a._NET_CLOSE_WINDOW, {XCB_CURRENT_TIME, kSourcePager, 0, 0, 0});
    } else {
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
    xcb_warp_pointer(m_connection.get(), XCB_WINDOW_NONE, m_connection.root(), 0, 0, 0, 0,
                     int16_t(rootPosition.x()), int16_t(rootPosition.y()));
    m_connection.flush();
}

} // namespace pellory
