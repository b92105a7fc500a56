#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct xcb_connection_t;

namespace pellory {

/** What an Xwayland window tells about its application, exactly as the client set it. */
struct XwaylandOwnerProperties {
    QString instance; ///< WM_CLASS instance
    QString wmClass;  ///< WM_CLASS class
    QString gtkApplicationId;
    QString kdeDesktopFile;
    bool acceptsDelete = false; ///< lists WM_DELETE_WINDOW in WM_PROTOCOLS
};

/**
 * Reads the application properties of Xwayland windows straight from the X
 * server ($DISPLAY): KWin reports WM_CLASS lower-cased and leaves out the
 * toolkit's declared ids, so the desktop-entry rules would name the app
 * otherwise than on X11; and KWin kills the client of a window that cannot
 * be asked to close, which the protocols tell beforehand. One round trip for any number of windows.
 * Thread-safe.
 */
class KWinXwaylandProperties {
public:
    KWinXwaylandProperties();
    ~KWinXwaylandProperties();
    KWinXwaylandProperties(const KWinXwaylandProperties&) = delete;
    KWinXwaylandProperties& operator=(const KWinXwaylandProperties&) = delete;

    /** The properties of the windows that exist; empty when there is no X server. */
    std::unordered_map<uint32_t, XwaylandOwnerProperties> read(const std::vector<uint32_t>& windows);

private:
    bool connectLocked();

    std::mutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_gtkId = 0, m_kdeFile = 0, m_protocols = 0, m_deleteWindow = 0;
};

} // namespace pellory
