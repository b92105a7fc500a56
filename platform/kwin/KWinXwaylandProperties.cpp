/*
 * Asks the X server about windows in two ways: which application declarations a given window
 * carries, and which X window fits a process, title and frame. Both public calls take the mutex,
 * make sure of a live connection and its atoms, send their per-window requests in a batch and only
 * then collect the replies, so the wait does not grow by a round trip per window. The connection
 * is opened on first need, kept between calls and replaced once it reports an error. Failures come
 * back as empty maps, zeros or empty strings rather than as errors.
 */
#include "platform/kwin/KWinXwaylandProperties.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <xcb/xcb.h>

namespace pellory {

namespace {

// The protocol counts property lengths in four-byte units, so this allows 2048 * 4 = 8192 bytes; a
// longer value arrives cut off there.
constexpr uint32_t kTextLength = 2048; // in 32-bit units

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeDeleter>;

// Waits for the reply and owns it from then on. Null stands for a failed request, a property that
// is not set (type NONE) and one not made of 8-bit items, so callers need a single check.
PropertyReply takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    PropertyReply reply(xcb_get_property_reply(c, cookie, &error));
    std::free(error); // a vanished window: the property simply is not there
    if (reply && (reply->type == XCB_ATOM_NONE || reply->format != 8))
        return nullptr;
    return reply;
}

// Copies the bytes, so the result may outlive the reply; a null reply gives an empty array.
QByteArray bytesOf(const PropertyReply& reply) {
    if (!reply)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

/** The 32-bit values of a property (atoms, windows, cardinals); empty when it is missing or of another format. */
std::vector<uint32_t> valuesOf(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    const PropertyReply reply(xcb_get_property_reply(c, cookie, &error));
    std::free(error); // a vanished window: the property simply is not there
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes whatever the format: three atoms report 12, and 12 / 4 gives three
    // values.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

QString textOf(const PropertyReply& reply) {
    QByteArray raw = bytesOf(reply);
    // Text ends at the first NUL, so a terminator or further strings after it do not get into the
    // result.
    if (const auto nul = raw.indexOf('\0'); nul >= 0)
        raw.truncate(nul);
    return QString::fromUtf8(raw);
}

} // namespace

KWinXwaylandProperties::KWinXwaylandProperties() = default;

KWinXwaylandProperties::~KWinXwaylandProperties() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

// The caller must hold m_mutex. True means that the connection works and the atoms belong to it;
// they are looked up again after each reconnect, since atom numbers are valid only for the server
// that gave them out.
bool KWinXwaylandProperties::connectLocked() {
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    if (!std::getenv("DISPLAY"))
        return false;
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even when it fails. It stays in m_connection, and the next
    // call or the destructor releases it.
    if (xcb_connection_has_error(m_connection))
        return false;
    auto intern = [&](const char* name) {
        return xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
    };
    // All eight requests go out before the first reply is awaited, so the lookups share one round
    // trip.
    const auto gtkId = intern("_GTK_APPLICATION_ID");
    const auto kdeFile = intern("_KDE_NET_WM_DESKTOP_FILE");
    const auto protocols = intern("WM_PROTOCOLS");
    const auto deleteWindow = intern("WM_DELETE_WINDOW");
    const auto clientList = intern("_NET_CLIENT_LIST");
    const auto pid = intern("_NET_WM_PID");
    const auto name = intern("_NET_WM_NAME");
    const auto utf8 = intern("UTF8_STRING");
    auto take = [&](xcb_intern_atom_cookie_t cookie) {
        std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr));
        return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    };
    m_gtkId = take(gtkId);
    m_kdeFile = take(kdeFile);
    m_protocols = take(protocols);
    m_deleteWindow = take(deleteWindow);
    m_clientList = take(clientList);
    m_pid = take(pid);
    m_name = take(name);
    m_utf8 = take(utf8);
    return true;
}

std::unordered_map<uint32_t, XwaylandOwnerProperties>
KWinXwaylandProperties::read(const std::vector<uint32_t>& windows) {
    std::unordered_map<uint32_t, XwaylandOwnerProperties> result;
    if (windows.empty())
        return result;
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return result;
    xcb_connection_t* c = m_connection;
    struct Cookies {
        xcb_get_property_cookie_t wmClass, gtkId, kdeFile, protocols;
    };
    std::vector<Cookies> cookies;
    for (uint32_t w : windows) {
        // Each cookie set has the same index as its window, which is how the second loop pairs
        // replies with windows. The 0 after the connection leaves the property in place instead of
        // deleting it.
        cookies.push_back({xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kTextLength),
                           xcb_get_property(c, 0, w, m_gtkId, XCB_GET_PROPERTY_TYPE_ANY, 0, kTextLength),
                           xcb_get_property(c, 0, w, m_kdeFile, XCB_GET_PROPERTY_TYPE_ANY, 0, kTextLength),
                           xcb_get_property(c, 0, w, m_protocols, XCB_ATOM_ATOM, 0, 64)});
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        const PropertyReply wmClass = takeProperty(c, cookies[i].wmClass);
        XwaylandOwnerProperties p;
        // WM_CLASS holds two NUL-terminated strings: "navigator\0Firefox\0" splits into
        // "navigator", "Firefox" and an empty tail. A missing property yields one empty part,
        // hence the size checks.
        const QList<QByteArray> parts = bytesOf(wmClass).split('\0');
        p.instance = parts.size() > 0 ? QString::fromLocal8Bit(parts[0]) : QString();
        p.wmClass = parts.size() > 1 ? QString::fromLocal8Bit(parts[1]) : QString();
        p.gtkApplicationId = textOf(takeProperty(c, cookies[i].gtkId));
        p.kdeDesktopFile = textOf(takeProperty(c, cookies[i].kdeFile));
        const std::vector<uint32_t> protocols = valuesOf(c, cookies[i].protocols);
        p.acceptsDelete = std::find(protocols.begin(), protocols.end(), m_deleteWindow) != protocols.end();
        // A window without a readable WM_CLASS gets no entry, whatever else it declares. Its other
        // replies have been collected by then, so none stay queued on the connection.
        if (wmClass)
            result.emplace(windows[i], std::move(p));
    }
    return result;
}

// The result runs parallel to the clues, and entries keep their initial 0 unless a window is
// matched.
std::vector<uint32_t> KWinXwaylandProperties::locate(const std::vector<XwaylandWindowClue>& clues) {
    std::vector<uint32_t> found(clues.size(), 0);
    if (clues.empty())
        return found;
    std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return found;
    xcb_connection_t* c = m_connection;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // This reply has to be awaited first, because it names the windows that the batch below asks
    // about.
    const std::vector<xcb_window_t> clients =
        valuesOf(c, xcb_get_property(c, 0, root, m_clientList, XCB_ATOM_WINDOW, 0, 1 << 16));

    struct Cookies {
        xcb_get_property_cookie_t pid, name;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Cookies> cookies;
    // Translating the window's own (0, 0) to the root gives the client area's position on the root
    // even when the window sits inside another one, where its plain geometry would be relative to
    // that parent.
    for (xcb_window_t w : clients)
        cookies.push_back({xcb_get_property(c, 0, w, m_pid, XCB_ATOM_CARDINAL, 0, 1),
                           xcb_get_property(c, 0, w, m_name, m_utf8, 0, kTextLength),
                           xcb_translate_coordinates(c, w, root, 0, 0)});
    struct Client {
        xcb_window_t id;
        qint64 pid = 0;
        QString title;
        QPoint origin;
    };
    std::vector<Client> known;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        Client client{clients[i], 0, {}, {}};
        if (const std::vector<uint32_t> pid = valuesOf(c, cookies[i].pid); pid.size() == 1)
            client.pid = pid.front();
        client.title = textOf(takeProperty(c, cookies[i].name));
        xcb_generic_error_t* originError = nullptr;
        std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> origin(
            xcb_translate_coordinates_reply(c, cookies[i].origin, &originError));
        std::free(originError);
        if (origin)
            client.origin = QPoint(origin->dst_x, origin->dst_y);
        known.push_back(std::move(client));
    }

    // Clues are served in order and a matched window is out of reach for later ones, so two clues
    // with the same process and title get different windows.
    std::vector<bool> taken(known.size(), false);
    for (std::size_t k = 0; k < clues.size(); ++k) {
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < known.size(); ++i) {
            if (!taken[i] && known[i].pid == clues[k].pid)
                candidates.push_back(i);
        }
        // A test that no candidate passes is ignored instead of emptying the list. With titles
        // "A", "A" and "B" in one process, a clue titled "A" keeps two, while one titled "C" keeps
        // all three for the frame test.
        const auto narrow = [&](auto&& keep) {
            std::vector<std::size_t> kept;
            std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept), keep);
            if (!kept.empty())
                candidates = std::move(kept);
        };
        if (candidates.size() > 1)
            narrow([&](std::size_t i) { return known[i].title == clues[k].title; });
        if (candidates.size() > 1)
            narrow([&](std::size_t i) { return clues[k].frame.contains(known[i].origin); });
        if (candidates.empty())
            continue;
        // If several candidates are still left, the one earliest in the client list wins.
        taken[candidates.front()] = true;
        found[k] = known[candidates.front()].id;
    }
    return found;
}

} // namespace pellory
