#pragma once

#include "platform/x11/X11Connection.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>
#include <xcb/randr.h>

namespace pellory {

/** What the root window tells about the desktop at one moment. */
struct X11RootState {
    std::optional<std::vector<xcb_window_t>> clientList;         ///< managed windows, mapping order
    std::optional<std::vector<xcb_window_t>> clientListStacking; ///< managed windows, bottom to top
    std::optional<uint32_t> currentDesktop;
    xcb_window_t activeWindow = XCB_WINDOW_NONE;
    QPoint primaryOrigin; ///< root position of the reference monitor's top-left corner (see MonitorOrder.h)
};

/** Root requests sent but not yet answered (see X11WindowReader::requestRoot). */
struct X11RootRequest {
    unsigned fields = 0;
    xcb_get_property_cookie_t clientList{}, stacking{}, desktop{}, active{};
    xcb_randr_get_monitors_cookie_t monitors{};
};

/** What one client window tells about itself. Absent fields could not be read. */
struct X11WindowInfo {
    xcb_window_t id = XCB_WINDOW_NONE;
    bool exists = false; ///< false once the window is gone
    bool viewable = false;
    std::optional<uint32_t> pid;
    std::optional<QRect> frame; ///< outer frame in root coordinates
    QRect client;               ///< client area in root coordinates (valid when frame is)
    int extentLeft = 0, extentRight = 0, extentTop = 0, extentBottom = 0, borderWidth = 0;
    std::optional<QString> name;
    QString instance;
    QString windowClass;
    std::vector<xcb_atom_t> types;
    std::vector<xcb_atom_t> states;
    std::optional<uint32_t> desktop;
    QString gtkApplicationId;
    QString kdeDesktopFile;
    bool acceptsDelete = false; ///< lists WM_DELETE_WINDOW in WM_PROTOCOLS

    bool hasState(xcb_atom_t atom) const;
    bool hasType(xcb_atom_t atom) const;
};

/**
 * Pipelined reads of the root window and of client windows: every request of
 * a call is sent before the first reply is read, so a call costs one round
 * trip (two when a window's owner has to be asked of the X-Resource extension).
 * Not thread-safe; the caller serialises.
 */
class X11WindowReader {
public:
    enum RootField : unsigned {
        ClientList = 1,
        ClientListStacking = 2,
        CurrentDesktop = 4,
        ActiveWindow = 8,
        PrimaryOrigin = 16,
    };
    enum WindowField : unsigned {
        Geometry = 1, ///< viewable, frame, client, extents
        Name = 2,
        Pid = 4,
        Class = 8,
        Type = 16,
        State = 32,
        Desktop = 64,
        Identity = 128, ///< _GTK_APPLICATION_ID and _KDE_NET_WM_DESKTOP_FILE
        Protocols = 256,
    };

    explicit X11WindowReader(X11Connection& connection) : m_connection(connection) {}

    X11RootState readRoot(unsigned fields);
    /**
     * The two halves of readRoot, so that window reads can ride the same round
     * trip: request, then readWindows, then take. Every request must be taken.
     */
    X11RootRequest requestRoot(unsigned fields);
    X11RootState takeRoot(const X11RootRequest& request);
    /** One entry per window, in the same order; vanished windows have exists == false. */
    std::vector<X11WindowInfo> readWindows(const std::vector<xcb_window_t>& windows, unsigned fields);
    /** Window manager check: the advertised EWMH atoms, empty without a live EWMH manager. */
    std::vector<xcb_atom_t> supportedAtoms();

private:
    void readOwnersFromXRes(std::vector<X11WindowInfo>& infos);

    X11Connection& m_connection;
};

} // namespace pellory
