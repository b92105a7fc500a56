#pragma once

#include "platform/ScreenLayout.h"

#include <QDBusMessage>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace pellory {

/** One physical monitor of Mutter's DisplayConfig state. */
struct DisplayConfigMonitor {
    QString connector; ///< e.g. "DP-1", "Meta-0"
    QString vendor;
    QString product;
    QString serial;
    std::optional<QSize> currentMode; ///< in device pixels, before rotation; none when off
    bool operator==(const DisplayConfigMonitor&) const = default;
};

/** One logical monitor: a place in the layout that one or more monitors show. */
struct DisplayConfigLogicalMonitor {
    QPoint position;
    double scale = 1.0;
    quint32 transform = 0; ///< odd values turn by 90 or 270 degrees
    bool primary = false;
    QStringList connectors;
    bool operator==(const DisplayConfigLogicalMonitor&) const = default;
};

/** What org.gnome.Mutter.DisplayConfig.GetCurrentState tells. */
struct DisplayConfigState {
    enum class LayoutMode : quint32 { logical = 1, physical = 2 };
    std::vector<DisplayConfigMonitor> monitors;
    std::vector<DisplayConfigLogicalMonitor> logicalMonitors;
    LayoutMode layoutMode = LayoutMode::physical;

    /**
     * The logical monitors as the screens the rest of Pellory compares: the
     * rectangle windows are placed in (Mutter's stage coordinates, the unit
     * of window frames), the scale, the primary flag and the identity of the
     * first monitor shown there. A logical monitor whose monitors have no
     * current mode is left out.
     */
    std::vector<RawScreen> rawScreens() const;

    /** Reads GetCurrentState's reply; nullopt when it has not that shape. */
    static std::optional<DisplayConfigState> fromReply(const QDBusMessage& reply);
};

} // namespace pellory
