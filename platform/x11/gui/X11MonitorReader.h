#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellory {

/** One RandR 1.5 monitor: a RandR output or a user-defined monitor (xrandr --setmonitor). */
struct X11Monitor {
    QString name;
    QRect geometry; ///< root pixels
    bool isPrimary = false;
};

/**
 * The monitors as the X server lists them, read on Qt's own xcb connection.
 * Qt 6.4 keeps a stale geometry when a monitor is replaced by one of the same
 * name in a single request batch (xrandr --delmonitor X --setmonitor X ...),
 * and then reports no change at all; the server's list and its root
 * ConfigureNotify events are always right.
 */
class X11MonitorReader {
public:
    /** Unavailable without a QGuiApplication on the xcb platform. */
    X11MonitorReader();
    ~X11MonitorReader();
    X11MonitorReader(const X11MonitorReader&) = delete;
    X11MonitorReader& operator=(const X11MonitorReader&) = delete;

    bool isAvailable() const;
    /** The active monitors in the server's order; nullopt when they cannot be read (no RandR 1.5). */
    std::optional<std::vector<X11Monitor>> monitors();
    /** Called on the main thread whenever the root window was reconfigured (monitors added, removed, moved).
     */
    void setChangeHandler(std::function<void()> handler);

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace pellory
