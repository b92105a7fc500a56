#include "platform/kwin/KWinXwaylandProperties.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace pellory {

namespace {

constexpr uint32_t kTextLength = 2048; // in 32-bit units

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeDeleter>;

PropertyReply takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    PropertyReply reply(xcb_get_property_reply(c, cookie, &error));
    std::free(error); // a vanished window: the property simply is not there
    if (reply && (reply->type == XCB_ATOM_NONE || reply->format != 8))
        return nullptr;
    return reply;
}

QByteArray bytesOf(const PropertyReply& reply) {
    if (!reply)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QString textOf(const PropertyReply& reply) {
    QByteArray raw = bytesOf(reply);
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

bool KWinXwaylandProperties::connectLocked() {
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
    if (!std::getenv("DISPLAY"))
        return false;
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return false;
    auto intern = [&](const char* name) {
        return xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
    };
    const auto gtkId = intern("_GTK_APPLICATION_ID");
    const auto kdeFile = intern("_KDE_NET_WM_DESKTOP_FILE");
    const auto protocols = intern("WM_PROTOCOLS");
    const auto deleteWindow = intern("WM_DELETE_WINDOW");
    auto take = [&](xcb_intern_atom_cookie_t cookie) {
        std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr));
        return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    };
    m_gtkId = take(gtkId);
    m_kdeFile = take(kdeFile);
    m_protocols = take(protocols);
    m_deleteWindow = take(deleteWindow);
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
        cookies.push_back({xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kTextLength),
                           xcb_get_property(c, 0, w, m_gtkId, XCB_GET_PROPERTY_TYPE_ANY, 0, kTextLength),
                           xcb_get_property(c, 0, w, m_kdeFile, XCB_GET_PROPERTY_TYPE_ANY, 0, kTextLength),
                           xcb_get_property(c, 0, w, m_protocols, XCB_ATOM_ATOM, 0, 64)});
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        const PropertyReply wmClass = takeProperty(c, cookies[i].wmClass);
        XwaylandOwnerProperties p;
        const QList<QByteArray> parts = bytesOf(wmClass).split('\0');
        p.instance = parts.size() > 0 ? QString::fromLocal8Bit(parts[0]) : QString();
        p.wmClass = parts.size() > 1 ? QString::fromLocal8Bit(parts[1]) : QString();
        p.gtkApplicationId = textOf(takeProperty(c, cookies[i].gtkId));
        p.kdeDesktopFile = textOf(takeProperty(c, cookies[i].kdeFile));
        xcb_generic_error_t* error = nullptr;
        const PropertyReply protocols(xcb_get_property_reply(c, cookies[i].protocols, &error));
        std::free(error);
        if (protocols && protocols->format == 32) {
            const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(protocols.get()));
            const int count = xcb_get_property_value_length(protocols.get()) / 4;
            p.acceptsDelete = std::find(atoms, atoms + count, m_deleteWindow) != atoms + count;
        }
        if (wmClass)
            result.emplace(windows[i], std::move(p));
    }
    return result;
}

} // namespace pellory
