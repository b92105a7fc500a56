#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace pellory::test {

/**
 * The test's own view of the X server, read with plain xcb requests and no
 * code of the backend under test, so that the two can disagree.
 */
class XProbe {
public:
    XProbe();
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool isConnected() const;
    xcb_atom_t atom(const std::string& name);

    /** _NET_CLIENT_LIST, in mapping order. */
    std::vector<unsigned> clientList();
    /** _NET_CLIENT_LIST_STACKING, front first. */
    std::vector<unsigned> stackingFrontFirst();
    unsigned activeWindow();
    /** Client geometry translated to the root plus _NET_FRAME_EXTENTS. */
    std::optional<QRect> outerFrame(unsigned window);
    /** _NET_FRAME_EXTENTS as margins (zero when unset). */
    QMargins frameExtents(unsigned window);
    bool hasState(unsigned window, const std::string& state);
    /** Mapped and every ancestor mapped: on screen unless covered. */
    bool isViewable(unsigned window);
    QPoint pointer();
    /** A managed window owned by this process (_NET_WM_PID is ours); waits until it is mapped. */
    unsigned createOwnWindow(QRect geometry);
    void destroyWindow(unsigned window);
    std::optional<unsigned> cardinal(unsigned window, const std::string& property);
    std::optional<unsigned> rootCardinal(const std::string& property) { return cardinal(m_root, property); }

private:
    std::vector<unsigned> windowList(xcb_window_t window, const std::string& property);

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
};

/** Polls `condition` every 10 ms until it holds or `timeout` passes; returns its last value. */
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

/** Runs a shell command of the test's own making (xrandr, ...); true on exit status 0. */
bool run(const std::string& command);

} // namespace pellory::test
