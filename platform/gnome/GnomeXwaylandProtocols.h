#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

struct xcb_connection_t;

namespace pellory {

/**
 * Which Xwayland windows can be asked to close: Mutter answers a close request
 * for an X11 window that does not list WM_DELETE_WINDOW in WM_PROTOCOLS by
 * killing its client, which is no polite quit. Read straight from Xwayland
 * ($DISPLAY) in one round trip. Thread-safe.
 */
class GnomeXwaylandProtocols {
public:
    GnomeXwaylandProtocols() = default;
    ~GnomeXwaylandProtocols();
    GnomeXwaylandProtocols(const GnomeXwaylandProtocols&) = delete;
    GnomeXwaylandProtocols& operator=(const GnomeXwaylandProtocols&) = delete;

    /** The windows among these that accept WM_DELETE_WINDOW; none when there is no X server. */
    std::unordered_set<uint32_t> acceptingDelete(const std::vector<uint32_t>& windows);

private:
    bool connectLocked();

    std::mutex m_mutex;
    xcb_connection_t* m_connection = nullptr; // guarded by m_mutex
    uint32_t m_protocols = 0;
    uint32_t m_deleteWindow = 0;
};

} // namespace pellory
