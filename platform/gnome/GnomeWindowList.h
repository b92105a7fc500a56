#pragma once

#include "platform/AppIdentityResolver.h"
#include "platform/WindowServer.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace pellory {

/** One window as Pellory's GNOME Shell extension describes it. */
struct GnomeWindow {
    WindowId id = 0; ///< Mutter's window id: the same for the window's whole life
    QString title;
    std::optional<ProcessId> pid;
    QString app;                 ///< the desktop-entry id GNOME matched, without ".desktop"
    QString gtkApplicationId;
    QString sandboxedAppId;
    QString wmClass;             ///< for a Wayland window, its app id
    QString wmInstance;
    bool xwayland = false;
    quint32 x11Window = 0; ///< an Xwayland window's X window; 0 when unknown
    QString type; ///< normal, dialog, utility, dock, desktop, popup, notification, splash, toolbar, menu, other
    QRect frame;  ///< Mutter's stage coordinates
    bool minimized = false;
    bool onCurrentWorkspace = true;
    bool skipTaskbar = false;
    bool above = false;

    /** Dock, desktop, toolbar, menu, splash, notification and popup windows. */
    bool isAuxiliary() const;
    /** Makes its owner an app the user works in (as a taskbar entry would). */
    bool isRegular() const;
    /** 0 for ordinary windows; the same numbers as the other backends'. */
    int layer() const;
    /** What the window tells about its app, for the shared desktop-entry rules. */
    WindowOwnerHints ownerHints() const;
};

/** One answer of the extension's GetWindows. */
struct GnomeWindowSnapshot {
    QPoint origin;                   ///< the primary monitor's top-left: window coordinates' (0, 0)
    std::optional<WindowId> active;
    std::vector<GnomeWindow> windows; ///< front to back

    const GnomeWindow* find(WindowId id) const;
    /** A frame in window coordinates. */
    QRectF relative(const QRect& frame) const { return QRectF(frame.translated(-origin)); }

    /**
     * Reads GetWindows' two answers; a window without an id is dropped. Values
     * of another type than expected read as absent.
     */
    static GnomeWindowSnapshot fromReply(const QVariantMap& info, const QList<QVariantMap>& windows);
};

} // namespace pellory
