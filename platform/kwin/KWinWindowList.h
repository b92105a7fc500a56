#pragma once

#include "platform/WindowServer.h"

#include <QJsonValue>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace pellory {

/** One managed window as KWin's list script reports it. */
struct KWinWindow {
    QString uuid; ///< KWin's internalId
    WindowId id = 0;
    QString caption;
    QString resourceClass;
    QString resourceName;
    QString desktopFileName;
    std::optional<ProcessId> pid;
    bool x11 = false;  ///< an Xwayland window
    quint32 x11Id = 0; ///< its X window, for an Xwayland window
    bool minimized = false;
    QRectF frame; ///< KWin's logical pixels of the whole layout
    double stacking = 0;
    bool onCurrentDesktop = true;
    QString
        type; ///< normal, dialog, utility, dock, desktop, popup, notification, splash, toolbar, menu, other
    bool keepAbove = false;
    bool keepBelow = false;
    bool skipTaskbar = false;

    /** Dock, desktop, toolbar, menu, splash, notification and popup windows. */
    bool isAuxiliary() const;
    /** Makes its owner an app the user works in (as a taskbar entry would). */
    bool isRegular() const;
    /** 0 for ordinary windows; other layers only need to differ from 0. */
    int layer() const;
};

/** Everything one run of the list script tells. */
struct KWinWindowSnapshot {
    QPointF origin;                  ///< where window coordinates have their (0, 0)
    std::vector<KWinWindow> windows; ///< creation order
    std::optional<WindowId> active;

    /** The windows front to back. */
    std::vector<const KWinWindow*> frontToBack() const;
    const KWinWindow* find(WindowId id) const;
    /** A frame in window coordinates. */
    QRectF relative(const QRectF& frame) const { return frame.translated(-origin); }

    /** Parses the list script's answer; nullopt when it has not that shape. */
    static std::optional<KWinWindowSnapshot> fromJson(const QJsonValue& answer);
};

/**
 * The WindowId of a KWin internalId: the UUID's first 64 bits, so that a window
 * keeps its id for its whole life and across every reader. 0 for no UUID.
 */
WindowId windowIdOf(const QString& uuid);

} // namespace pellory
