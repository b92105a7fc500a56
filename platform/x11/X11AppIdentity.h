#pragma once

#include "platform/x11/X11WindowReader.h"

#include <QString>
#include <optional>

namespace pellory {

class DesktopEntryIndex;

/** Which installed application a window belongs to. */
struct X11AppIdentity {
    std::optional<QString> bundleIdentifier; ///< desktop-entry ID, else the WM_CLASS class
    std::optional<QString> localizedName;    ///< the entry's Name, else the WM_CLASS class
    bool installed = false;                  ///< a desktop entry was found
};

/**
 * Resolves a window's application, first rule that answers wins:
 * _GTK_APPLICATION_ID; _KDE_NET_WM_DESKTOP_FILE; an entry whose StartupWMClass
 * is the WM_CLASS class, then the instance; an entry whose ID is the lower-cased
 * class, then instance; an entry whose Exec program is the owner's executable.
 * Without an entry the class stands in (not installed). Needs the Class,
 * Identity and Pid fields of the window.
 */
X11AppIdentity resolveAppIdentity(const X11WindowInfo& window, DesktopEntryIndex& entries);

} // namespace pellory
