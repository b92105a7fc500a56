/*
 * Reads properties and geometry of the root window and of client windows over XCB and turns the
 * raw replies into plain structs. The work runs in two passes: requests go out and their cookies
 * are kept, then the replies are collected by those cookies, and the same field bits must steer
 * both passes. Small helpers check a reply's format and turn an absent property or a vanished
 * window into an empty result, so one bad window does not spoil the rest. Process ids the
 * properties leave unknown are filled in last, through the X-Resource extension where the
 * connection has it.
 */
#include "platform/x11/X11WindowReader.h"

#include "platform/MonitorOrder.h"

#include <algorithm>
#include <unistd.h>
#include <utility>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb_icccm.h>

namespace pellory {

namespace {

// Upper bounds in 32-bit units; the server sends only what the property holds.
constexpr uint32_t kListLength = 1u << 16;
// 2048 units are 8192 bytes; a longer text comes back cut at that length.
constexpr uint32_t kTextLength = 2048;

using PropertyReply = XcbReply<xcb_get_property_reply_t>;

// Only queues the request; nothing waits until takeProperty. With type ANY the server returns the
// value whatever its type, so the readers below must check the format themselves.
xcb_get_property_cookie_t requestProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                          uint32_t length) {
    return xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, length);
}

// Blocks until the reply is there and must be called once per cookie. An X error and a missing
// property both become null, which the converters below accept.
PropertyReply takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    PropertyReply reply(xcb_get_property_reply(c, cookie, &error));
    std::free(error); // a vanished window: the property simply is not there
    // Asking for a property that is not set is no error in X11: a reply arrives all the same, with
    // type None and no value.
    if (reply && reply->type == XCB_ATOM_NONE)
        return nullptr;
    return reply;
}

// Keeps "not there" and "empty" apart: a missing or wrongly formatted property gives nullopt, one
// holding no items gives an empty vector.
std::optional<std::vector<uint32_t>> values32(const PropertyReply& reply) {
    if (!reply || reply->format != 32)
        return std::nullopt;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The library reports the length in bytes: 12 bytes make 3 values. The copy lets the result
    // outlive the reply.
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// For properties holding a single number; unlike values32, an empty property counts as absent
// here.
std::optional<uint32_t> value32(const PropertyReply& reply) {
    auto values = values32(reply);
    if (!values || values->empty())
        return std::nullopt;
    return values->front();
}

// Copies the raw bytes with embedded NULs intact, which the WM_CLASS parsing in readWindows relies
// on.
QByteArray bytes(const PropertyReply& reply) {
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// An absent property gives nullopt, a present but empty one an empty string; readWindows uses the
// difference when it chooses between the two window names.
std::optional<QString> text(const PropertyReply& reply, xcb_atom_t utf8) {
    if (!reply || reply->format != 8)
        return std::nullopt;
    QByteArray raw = bytes(reply);
    // Some clients store the terminating NUL as part of the value. Left in, it would make a host
    // name differ from localHostName() although the visible text is equal.
    if (const auto nul = raw.indexOf('\0'); nul >= 0)
        raw.truncate(nul);
    // STRING is Latin-1 by definition; COMPOUND_TEXT is read the same way,
    // which is right for its ASCII/Latin-1 subset (what titles nearly always use).
    return reply->type == utf8 ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
}

// Looked up once per process, so a later change of the host name goes unnoticed.
const QString& localHostName() {
    static const QString name = [] {
        char host[256] = {};
        // The last byte of the zeroed buffer is held back, so the string stays terminated even
        // when a long name is cut.
        gethostname(host, sizeof host - 1);
        return QString::fromLocal8Bit(host);
    }();
    return name;
}

} // namespace

// Also false when the State field was not requested or could not be read, since the list is then
// empty.
bool X11WindowInfo::hasState(xcb_atom_t atom) const {
    return std::find(states.begin(), states.end(), atom) != states.end();
}

bool X11WindowInfo::hasType(xcb_atom_t atom) const {
    return std::find(types.begin(), types.end(), atom) != types.end();
}

X11RootState X11WindowReader::readRoot(unsigned fields) {
    return takeRoot(requestRoot(fields));
}

// Sends without waiting. The returned `fields` names the requests really sent, and takeRoot goes
// by it; on an invalid connection it stays 0 and takeRoot returns a default state.
X11RootRequest X11WindowReader::requestRoot(unsigned fields) {
    X11RootRequest request;
    if (!m_connection.isValid())
        return request;
    request.fields = fields;
    xcb_connection_t* c = m_connection.get();
    const xcb_window_t root = m_connection.root();
    const X11Atoms& a = m_connection.atoms();
    if (fields & ClientList)
        request.clientList = requestProperty(c, root, a._NET_CLIENT_LIST, kListLength);
    if (fields & ClientListStacking)
        request.stacking = requestProperty(c, root, a._NET_CLIENT_LIST_STACKING, kListLength);
    if (fields & CurrentDesktop)
        request.desktop = requestProperty(c, root, a._NET_CURRENT_DESKTOP, 1);
    if (fields & ActiveWindow)
        request.active = requestProperty(c, root, a._NET_ACTIVE_WINDOW, 1);
    // Without monitor support the bit is cleared again, otherwise takeRoot would wait on a cookie
    // that was never issued. The last argument, 1, asks for active monitors only.
    if ((fields & PrimaryOrigin) && m_connection.hasRandrMonitors())
        request.monitors = xcb_randr_get_monitors(c, root, 1);
    else
        request.fields &= ~unsigned(PrimaryOrigin);
    return request;
}

// Replies are matched by cookie, so other requests may be sent and read between requestRoot and
// this call.
X11RootState X11WindowReader::takeRoot(const X11RootRequest& request) {
    X11RootState state;
    const unsigned fields = request.fields;
    if (!fields || !m_connection.isValid())
        return state;
    xcb_connection_t* c = m_connection.get();
    if (fields & ClientList)
        state.clientList = values32(takeProperty(c, request.clientList));
    if (fields & ClientListStacking)
        state.clientListStacking = values32(takeProperty(c, request.stacking));
    if (fields & CurrentDesktop)
        state.currentDesktop = value32(takeProperty(c, request.desktop));
    // No property, an unreadable one and "no window is active" all end up as XCB_WINDOW_NONE.
    if (fields & ActiveWindow)
        state.activeWindow = value32(takeProperty(c, request.active)).value_or(XCB_WINDOW_NONE);
    if (fields & PrimaryOrigin) {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_randr_get_monitors_reply_t> monitors(
            xcb_randr_get_monitors_reply(c, request.monitors, &error));
        std::free(error);
        if (monitors) {
            // The first monitor of the screen list: the server's own order would
            // measure windows from another monitor than the displays when none
            // is marked primary.
            std::optional<std::pair<QRect, bool>> first;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const QRect geometry(it.data->x, it.data->y, it.data->width, it.data->height);
                const bool primary = it.data->primary != 0;
                // Keeps the best monitor seen so far, so the result follows monitorPrecedes and
                // not the order of the reply.
                if (!first || monitorPrecedes(geometry, primary, first->first, first->second))
                    first = {geometry, primary};
            }
            // With no monitor listed the origin is (0, 0), the same as when the reply fails, and
            // frames then stay in root coordinates.
            state.primaryOrigin = first ? first->first.topLeft() : QPoint();
        }
    }
    return state;
}

// The result has as many entries as `windows`, even on an invalid connection, where they keep
// their defaults (exists == false). Callers that pass one window may therefore use front()
// unchecked.
std::vector<X11WindowInfo> X11WindowReader::readWindows(const std::vector<xcb_window_t>& windows,
                                                        unsigned fields) {
    std::vector<X11WindowInfo> infos(windows.size());
    if (!m_connection.isValid())
        return infos;
    xcb_connection_t* c = m_connection.get();
    const xcb_window_t root = m_connection.root();
    const X11Atoms& a = m_connection.atoms();

    struct Cookies {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t extents, netName, wmName, pid, machine, wmClass, type, state, desktop,
            gtkId, kdeFile, protocols;
    };
    // Value-initialised: cookies of fields not requested stay zero and must not be waited on, so
    // the tests of `fields` in the two loops below have to match.
    std::vector<Cookies> cookies(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        const xcb_window_t w = windows[i];
        Cookies& k = cookies[i];
        // The attributes double as the existence check, so they are always asked.
        k.attributes = xcb_get_window_attributes(c, w);
        if (fields & Geometry) {
            k.geometry = xcb_get_geometry(c, w);
            // xcb_get_geometry gives a position relative to the parent, which is usually the
            // manager's frame window. Translating the window's own (0, 0) gives the client area's
            // corner on the root instead.
            k.origin = xcb_translate_coordinates(c, w, root, 0, 0);
            k.extents = requestProperty(c, w, a._NET_FRAME_EXTENTS, 4);
        }
        if (fields & Name) {
            k.netName = requestProperty(c, w, a._NET_WM_NAME, kTextLength);
            k.wmName = requestProperty(c, w, XCB_ATOM_WM_NAME, kTextLength);
        }
        if (fields & Pid) {
            k.pid = requestProperty(c, w, a._NET_WM_PID, 1);
            // 64 units leave room for a host name of 256 bytes.
            k.machine = requestProperty(c, w, XCB_ATOM_WM_CLIENT_MACHINE, 64);
        }
        if (fields & Class)
            k.wmClass = xcb_icccm_get_wm_class(c, w);
        if (fields & Type)
            k.type = requestProperty(c, w, a._NET_WM_WINDOW_TYPE, 64);
        if (fields & State)
            k.state = requestProperty(c, w, a._NET_WM_STATE, 64);
        if (fields & Desktop)
            k.desktop = requestProperty(c, w, a._NET_WM_DESKTOP, 1);
        if (fields & Identity) {
            k.gtkId = requestProperty(c, w, a._GTK_APPLICATION_ID, kTextLength);
            k.kdeFile = requestProperty(c, w, a._KDE_NET_WM_DESKTOP_FILE, kTextLength);
        }
        if (fields & Protocols)
            k.protocols = requestProperty(c, w, a.WM_PROTOCOLS, 64);
    }

    // A vanished window is not skipped early: its remaining cookies still have replies or errors
    // to be collected, and each of those reads copes with null.
    for (size_t i = 0; i < windows.size(); ++i) {
        X11WindowInfo& info = infos[i];
        Cookies& k = cookies[i];
        info.id = windows[i];
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, k.attributes, &error));
        // The variable serves several calls, so it is reset as it is freed and no dangling pointer
        // stays behind.
        std::free(std::exchange(error, nullptr));
        info.exists = attributes != nullptr;
        // Viewable means that the window and all its ancestors are mapped.
        info.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;

        if (fields & Geometry) {
            XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, k.geometry, &error));
            std::free(std::exchange(error, nullptr));
            XcbReply<xcb_translate_coordinates_reply_t> origin(
                xcb_translate_coordinates_reply(c, k.origin, &error));
            std::free(std::exchange(error, nullptr));
            const auto extents = values32(takeProperty(c, k.extents));
            // The window may vanish between two requests, so both replies are needed; otherwise
            // `frame` stays unset.
            if (geometry && origin) {
                // The order is left, right, top, bottom. Without exactly four values the extents
                // stay 0 and the frame is the client area plus the X border.
                if (extents && extents->size() == 4) {
                    info.extentLeft = int((*extents)[0]);
                    info.extentRight = int((*extents)[1]);
                    info.extentTop = int((*extents)[2]);
                    info.extentBottom = int((*extents)[3]);
                }
                info.borderWidth = geometry->border_width;
                info.client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
                const int b = info.borderWidth;
                // The translated origin lies inside the X border, so border and extents are both
                // subtracted. Example: client 800x600 at (105, 130), border 1, extents 4, 4, 24, 4
                // give a frame at (100, 105) of 810x630.
                info.frame = QRect(origin->dst_x - b - info.extentLeft, origin->dst_y - b - info.extentTop,
                                   geometry->width + 2 * b + info.extentLeft + info.extentRight,
                                   geometry->height + 2 * b + info.extentTop + info.extentBottom);
            }
        }
        if (fields & Name) {
            auto netName = text(takeProperty(c, k.netName), a.UTF8_STRING);
            auto wmName = text(takeProperty(c, k.wmName), a.UTF8_STRING);
            // WM_NAME steps in only when _NET_WM_NAME is absent; an empty _NET_WM_NAME still wins.
            info.name = netName ? netName : wmName;
        }
        if (fields & Pid) {
            info.pid = value32(takeProperty(c, k.pid));
            // A pid names a process on the client's machine; a client of this
            // display running elsewhere is asked of the server instead (which
            // knows local clients only).
            const auto machine = text(takeProperty(c, k.machine), a.UTF8_STRING);
            // A missing or empty machine name counts as local. The comparison is exact, so "desk"
            // against "desk.lan" drops the pid too; readOwnersFromXRes may then restore it for a
            // local client.
            if (machine && !machine->isEmpty() && *machine != localHostName())
                info.pid.reset();
        }
        if (fields & Class) {
            // Held in a variable because the parsed names point into the reply's memory until they
            // are converted.
            const PropertyReply reply = takeProperty(c, k.wmClass);
            const QByteArray raw = bytes(reply);
            xcb_icccm_get_wm_class_reply_t wmClass{};
            // The library's parser reads past the value when it lacks the
            // terminated second string (an empty or instance-only WM_CLASS), so
            // it is handed only well-formed values; the rest are split here.
            // The reply keeps owning the memory: no _reply_wipe.
            if (raw.endsWith('\0') && raw.indexOf('\0') < raw.size() - 1 &&
                xcb_icccm_get_wm_class_from_reply(&wmClass, reply.get())) {
                info.instance = QString::fromLocal8Bit(wmClass.instance_name);
                info.windowClass = QString::fromLocal8Bit(wmClass.class_name);
            } else {
                // Example: "xterm", NUL, "XTerm" without a final NUL still gives both names;
                // "xterm" with one NUL gives the instance and an empty class.
                const QList<QByteArray> parts = raw.split('\0');
                info.instance = parts.size() > 0 ? QString::fromLocal8Bit(parts[0]) : QString();
                info.windowClass = parts.size() > 1 ? QString::fromLocal8Bit(parts[1]) : QString();
            }
        }
        if (fields & Type)
            info.types = values32(takeProperty(c, k.type)).value_or(std::vector<uint32_t>{});
        if (fields & State)
            info.states = values32(takeProperty(c, k.state)).value_or(std::vector<uint32_t>{});
        if (fields & Desktop)
            info.desktop = value32(takeProperty(c, k.desktop));
        if (fields & Identity) {
            info.gtkApplicationId = text(takeProperty(c, k.gtkId), a.UTF8_STRING).value_or(QString());
            info.kdeDesktopFile = text(takeProperty(c, k.kdeFile), a.UTF8_STRING).value_or(QString());
        }
        if (fields & Protocols) {
            // Without a readable WM_PROTOCOLS the list is empty and acceptsDelete false, so
            // terminateApplication leaves the window alone.
            const auto protocols = values32(takeProperty(c, k.protocols)).value_or(std::vector<uint32_t>{});
            info.acceptsDelete =
                std::find(protocols.begin(), protocols.end(), a.WM_DELETE_WINDOW) != protocols.end();
        }
    }
    // Has to follow the loop, which settles which windows exist and which still lack a pid.
    if (fields & Pid)
        readOwnersFromXRes(infos);
    m_connection.drainErrors();
    return infos;
}

// Fills in missing pids only. It sends all its queries before reading a reply, so it adds one
// round trip at most, and none when no window needs asking.
void X11WindowReader::readOwnersFromXRes(std::vector<X11WindowInfo>& infos) {
    if (!m_connection.hasXRes())
        return;
    xcb_connection_t* c = m_connection.get();
    // Skipped windows leave gaps, so each cookie carries the index of its window in `infos`.
    std::vector<std::pair<size_t, xcb_res_query_client_ids_cookie_t>> pending;
    for (size_t i = 0; i < infos.size(); ++i) {
        if (infos[i].pid || !infos[i].exists)
            continue;
        // The server knows the process of every local client; a window names its client.
        xcb_res_client_id_spec_t spec{infos[i].id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        pending.emplace_back(i, xcb_res_query_client_ids(c, 1, &spec));
    }
    for (auto& [index, cookie] : pending) {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(c, cookie, &error));
        std::free(error);
        // A failed query leaves the pid unset; the owner is then simply unknown.
        if (!reply)
            continue;
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
             xcb_res_client_id_value_next(&it)) {
            // The length check guards the read of the first word: an entry may come without a
            // value.
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                xcb_res_client_id_value_value_length(it.data) >= 1) {
                infos[index].pid = *xcb_res_client_id_value_value(it.data);
                break;
            }
        }
    }
}

// Costs two round trips, because the second check needs the window id from the first.
std::vector<xcb_atom_t> X11WindowReader::supportedAtoms() {
    if (!m_connection.isValid())
        return {};
    xcb_connection_t* c = m_connection.get();
    const X11Atoms& a = m_connection.atoms();
    const xcb_window_t root = m_connection.root();
    auto checkCookie = requestProperty(c, root, a._NET_SUPPORTING_WM_CHECK, 1);
    auto supportedCookie = requestProperty(c, root, a._NET_SUPPORTED, kListLength);
    const auto check = value32(takeProperty(c, checkCookie));
    auto supported = values32(takeProperty(c, supportedCookie));
    // Tested only after both replies were taken, so that this return leaves none uncollected.
    if (!check || !supported)
        return {};
    // A manager that died leaves its root properties behind; the check window
    // must still exist and point at itself.
    const auto self = value32(takeProperty(c, requestProperty(c, *check, a._NET_SUPPORTING_WM_CHECK, 1)));
    m_connection.drainErrors();
    // If the check window is gone, its property cannot be read and `self` is empty; an id since
    // reused by an ordinary window fails as well, as that window does not name itself.
    if (!self || *self != *check)
        return {};
    return *supported;
}

} // namespace pellory
