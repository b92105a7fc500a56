/*
 * Reads the monitor list over the xcb connection Qt already has, and reports when the server
 * reconfigures the root window. The constructor looks up the connection and root once; without
 * them monitors() gives nullopt and a handler is stored but never called. The Private object holds
 * this shared state and is itself the native event filter. A change callback carries no data, so
 * its receiver has to call monitors() again to get the new list.
 */
#include "platform/x11/gui/X11MonitorReader.h"

#include "platform/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace pellory {

class X11MonitorReader::Private : public QAbstractNativeEventFilter {
public:
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::function<void()> handler;
    bool filterInstalled = false;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client through SendEvent; masking it lets 150
        // count as 22, ConfigureNotify, too.
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
            return false;
        // User-defined monitors change without any RandR event; the server only reconfigures the root.
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window == root && handler) {
            // The handler may call setChangeHandler() and so replace the stored function; the copy
            // keeps the running one alive.
            auto copy = handler;
            copy();
        }
        return false; // Qt needs the event as well
    }
};

X11MonitorReader::X11MonitorReader() : d(std::make_unique<Private>()) {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    d->connection = x11->connection();
    // Qt's screens live on the first root; Qt already announced its RandR version on this connection, and
    // asking again could lower it.
    d->root = rootWindow(d->connection, 0);
}

X11MonitorReader::~X11MonitorReader() {
    // Clearing the handler also takes the filter out of Qt while Private still exists.
    setChangeHandler({});
}

bool X11MonitorReader::isAvailable() const {
    return d->connection != nullptr;
}

std::optional<std::vector<X11Monitor>> X11MonitorReader::monitors() {
    if (!d->connection)
        return std::nullopt;
    xcb_generic_error_t* rawError = nullptr;
    // The last argument, 1, asks for active monitors only.
    XcbReply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
        d->connection, xcb_randr_get_monitors(d->connection, d->root, 1), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!reply)
        return std::nullopt;

    struct Pending {
        X11Monitor monitor;
        xcb_get_atom_name_cookie_t nameCookie;
    };
    // Every name request goes out before the first reply is awaited, so three monitors cost about
    // one round trip instead of three.
    std::vector<Pending> pending;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        Pending entry;
        entry.monitor.geometry = QRect(info->x, info->y, info->width, info->height);
        entry.monitor.isPrimary = info->primary != 0;
        entry.nameCookie = xcb_get_atom_name(d->connection, info->name);
        pending.push_back(entry);
    }
    std::vector<X11Monitor> result;
    for (Pending& entry : pending) {
        XcbReply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(d->connection, entry.nameCookie, nullptr));
        // The name is not null-terminated, hence the explicit length. If the lookup fails, the
        // monitor stays in the list with an empty name.
        if (name)
            entry.monitor.name = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                   xcb_get_atom_name_name_length(name.get()));
        result.push_back(entry.monitor);
    }
    return result;
}

// The filter is installed only while a handler is set, and replacing one handler with another does
// not install it twice.
void X11MonitorReader::setChangeHandler(std::function<void()> handler) {
    d->handler = std::move(handler);
    if (d->handler && d->connection && !d->filterInstalled) {
        qGuiApp->installNativeEventFilter(d.get());
        d->filterInstalled = true;
    } else if (!d->handler && d->filterInstalled) {
        // The application object may already be gone when the reader is destroyed.
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(d.get());
        d->filterInstalled = false;
    }
}

} // namespace pellory
