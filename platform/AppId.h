#pragma once

#include <QString>

namespace pellory {

/**
 * The one name Pellory goes by on the desktop: its desktop entry (with
 * ".desktop"), icon, AppStream id, D-Bus name and Wayland app id. GNOME ties
 * a window, its menu entry and its D-Bus activation together only when they
 * all agree.
 */
inline QString appId() {
    return QStringLiteral("com.pellory.Pellory");
}

} // namespace pellory
