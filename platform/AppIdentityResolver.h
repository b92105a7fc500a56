#pragma once

#include "platform/WindowServer.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pellory {

/** What a window tells about the application that owns it; any field may be empty. */
struct WindowOwnerHints {
    /**
     * Application ids the window declares itself, strongest first: on X11
     * _GTK_APPLICATION_ID and _KDE_NET_WM_DESKTOP_FILE, on Wayland the app id.
     * A trailing ".desktop" is allowed.
     */
    QStringList declaredIds;
    QString wmClass;    ///< WM_CLASS class (X11 and Xwayland windows)
    QString wmInstance; ///< WM_CLASS instance
    std::optional<ProcessId> pid;
};

/** Which application a window belongs to. */
struct AppIdentity {
    std::optional<QString> bundleIdentifier; ///< desktop-entry ID, else the best name the window gives
    std::optional<QString> localizedName;    ///< the entry's Name, else the WM_CLASS class
    bool installed = false;                  ///< a desktop entry was found
    bool operator==(const AppIdentity&) const = default;
};

/**
 * Names the application behind a window from the installed desktop entries.
 * Shared by every desktop backend, so that a window gets the same identifier
 * whichever session shows it. Thread-safe.
 */
class AppIdentityResolver {
public:
    virtual ~AppIdentityResolver() = default;
    virtual AppIdentity resolve(const WindowOwnerHints& hints) = 0;
};

} // namespace pellory
