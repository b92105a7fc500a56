#pragma once

#include <QRect>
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

/** What KWin tells of an Xwayland window, enough to find it among the X server's windows. */
struct XwaylandWindowClue {
    qint64 pid = 0;
    QString title;
    QRect frame; ///< KWin's outer frame, in the layout's logical pixels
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

    /**
     * The X window of each clue, for a KWin that does not tell it (KWin 6):
     * among the windows the manager lists on Xwayland's root, those of the
     * clue's process; of several, the one with the clue's title; of several
     * still, the one whose client area lies inside the clue's frame. 0 where
     * none is found; no X window is given to two clues. One round trip.
     */
    std::vector<uint32_t> locate(const std::vector<XwaylandWindowClue>& clues);

private:
    bool connectLocked();

    std::mutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    uint32_t m_gtkId = 0, m_kdeFile = 0, m_protocols = 0, m_deleteWindow = 0;
    uint32_t m_clientList = 0, m_pid = 0, m_name = 0, m_utf8 = 0;
};

} // namespace pellory
