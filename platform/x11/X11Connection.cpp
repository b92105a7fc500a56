/*
 * Opens an xcb connection, finds its root window, and learns the atoms and extension versions
 * other code relies on. The constructor sends its requests in batches before reading replies, so
 * setup costs few round trips. A failed connection is kept as an object that isValid() rejects.
 * Errors of requests whose replies nobody reads arrive in the event queue, which flush() empties
 * through drainErrors().
 */
#include "platform/x11/X11Connection.h"

#include <cstring>
#include <xcb/randr.h>
#include <xcb/res.h>

namespace pellory {

Q_LOGGING_CATEGORY(lcX11, "pellory.x11", QtInfoMsg)

namespace {

constexpr uint8_t kBadWindow = 3;
constexpr uint8_t kBadDrawable = 9;

} // namespace

// Steps over screenNumber screens: 1 yields the second screen's root. A number past the last
// screen yields XCB_WINDOW_NONE.
xcb_window_t rootWindow(xcb_connection_t* connection, int screenNumber) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return screens.rem > 0 && screens.data ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// ":0.1" gives 1 and ":0" gives 0; a null or unparsable display also gives 0. The host string is
// allocated by xcb and must be freed here.
int screenNumberOf(const char* display) {
    int screenNumber = 0;
    int displayNumber = 0;
    char* host = nullptr;
    if (!display || !xcb_parse_display(display, &host, &displayNumber, &screenNumber))
        screenNumber = 0;
    std::free(host);
    return screenNumber;
}

X11Connection::X11Connection(const char* display) {
    int screenNumber = 0;
    m_connection = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even on failure, so the destructor still has to disconnect it.
    if (xcb_connection_has_error(m_connection)) {
        qCInfo(lcX11) << "cannot open the X display" << (display ? display : qgetenv("DISPLAY").constData());
        return;
    }
    m_root = rootWindow(m_connection, screenNumber);

    // Prefetch the extensions so their queries below ride the same round trip as the atoms.
    xcb_prefetch_extension_data(m_connection, &xcb_randr_id);
    xcb_prefetch_extension_data(m_connection, &xcb_res_id);

    struct Pending {
        xcb_atom_t* slot;
        xcb_intern_atom_cookie_t cookie;
    };
    std::vector<Pending> pending;
#define PELLORY_X11_INTERN(name)                                                                             \
    pending.push_back({&m_atoms.name, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(#name)), #name)});
    PELLORY_X11_ATOMS(PELLORY_X11_INTERN)
#undef PELLORY_X11_INTERN

    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(m_connection, &xcb_randr_id);
    // Waits for the prefetched answer. The data belongs to xcb's cache and must not be freed,
    // unlike the replies below.
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_connection, &xcb_res_id);
    std::optional<xcb_randr_query_version_cookie_t> randrVersionCookie;
    std::optional<xcb_res_query_version_cookie_t> resVersionCookie;
    if (randr && randr->present)
        randrVersionCookie = xcb_randr_query_version(m_connection, 1, 5);
    if (res && res->present)
        resVersionCookie = xcb_res_query_version(m_connection, 1, 2);

    // Replies are collected only after every request is out; reading each one inside the macro
    // would cost a round trip per atom.
    for (const Pending& p : pending) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, p.cookie, nullptr));
        if (reply)
            *p.slot = reply->atom;
    }
    if (randrVersionCookie) {
        XcbReply<xcb_randr_query_version_reply_t> v(
            xcb_randr_query_version_reply(m_connection, *randrVersionCookie, nullptr));
        // Monitor objects came with RandR 1.5: 1.4 fails this test, 1.5 and 2.0 pass.
        m_randrMonitors = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
    }
    if (resVersionCookie) {
        // Client id queries (the pid of a window's owner) arrived with version 1.2.
        XcbReply<xcb_res_query_version_reply_t> v(
            xcb_res_query_version_reply(m_connection, *resVersionCookie, nullptr));
        m_xres = v && (v->server_major > 1 || (v->server_major == 1 && v->server_minor >= 2));
    }
}

X11Connection::~X11Connection() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Can turn false later, since xcb records a connection that breaks while in use.
bool X11Connection::isValid() const {
    return m_connection && !xcb_connection_has_error(m_connection) && m_root != XCB_WINDOW_NONE;
}

void X11Connection::drainErrors() {
    if (!m_connection)
        return;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
        XcbReply<xcb_generic_event_t> event(raw);
        if (event->response_type != 0)
            continue; // this connection selects no events; anything else is of no interest
        const auto* error = reinterpret_cast<const xcb_generic_error_t*>(raw);
        // A window may close between being looked up and being used, so these two errors are
        // expected and logged only for debugging.
        if (error->error_code == kBadWindow || error->error_code == kBadDrawable) {
            qCDebug(lcX11) << "window" << Qt::hex << error->resource_id << "vanished (request" << Qt::dec
                           << error->major_code << ")";
        } else {
            qCWarning(lcX11) << "X error" << error->error_code << "for request" << error->major_code
                             << "minor" << error->minor_code << "resource" << Qt::hex << error->resource_id;
        }
    }
}

void X11Connection::flush() {
    if (!m_connection)
        return;
    // Polling does not wait for the server, so an error caused by the requests just sent may only
    // show up at a later call.
    xcb_flush(m_connection);
    drainErrors();
}

} // namespace pellory
