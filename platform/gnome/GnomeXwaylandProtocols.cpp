/*
 * Asks the X server which windows list WM_DELETE_WINDOW among their WM_PROTOCOLS. The connection
 * is opened at the first question, kept for later ones and replaced once it has broken. m_mutex is
 * held for a whole question, because the connection and the two atoms belong together.
 */
#include "platform/gnome/GnomeXwaylandProtocols.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace pellory {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

uint32_t atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

} // namespace

GnomeXwaylandProtocols::~GnomeXwaylandProtocols() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool GnomeXwaylandProtocols::connectLocked() {
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    if (m_connection)
        xcb_disconnect(m_connection);
    // The early return below would otherwise leave a freed connection to be disconnected again
    // later.
    m_connection = nullptr;
    if (!std::getenv("DISPLAY"))
        return false;
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() reports failure through a connection in error state, not through null. It
    // stays in m_connection until the next try or the destructor releases it.
    if (xcb_connection_has_error(m_connection))
        return false;
    m_protocols = atom(m_connection, "WM_PROTOCOLS");
    m_deleteWindow = atom(m_connection, "WM_DELETE_WINDOW");
    return true;
}

std::unordered_set<uint32_t> GnomeXwaylandProtocols::acceptingDelete(const std::vector<uint32_t>& windows) {
    std::unordered_set<uint32_t> accepting;
    if (windows.empty())
        return accepting;
    const std::lock_guard lock(m_mutex);
    if (!connectLocked())
        return accepting;
    std::vector<xcb_get_property_cookie_t> cookies;
    // Sending all requests before reading the first reply is what makes this one round trip. The
    // 64 counts 32-bit units, so up to 64 atoms are read.
    for (uint32_t w : windows)
        cookies.push_back(xcb_get_property(m_connection, 0, w, m_protocols, XCB_ATOM_ATOM, 0, 64));
    for (std::size_t i = 0; i < windows.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        const std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(
            xcb_get_property_reply(m_connection, cookies[i], &error));
        std::free(error); // a vanished window lists nothing
        if (!reply || reply->format != 32)
            continue;
        const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: 8 bytes are 2 atoms.
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int a = 0; a < count; ++a) {
            if (atoms[a] == m_deleteWindow)
                accepting.insert(windows[i]);
        }
    }
    return accepting;
}

} // namespace pellory
