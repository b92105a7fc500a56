#pragma once

#include <QString>

namespace pellory {

/** How far a browser's tabs can be reached by the browser scripts. */
enum class BrowserAccess {
    notInstalled, ///< no application with this identifier
    notRunning,   ///< installed, not running, and its tabs cannot be read now
    unreadable,   ///< running, but its tabs cannot be read
    readable,     ///< its tabs can be read
};

/** Finds out whether a browser's tabs can be read. Blocks briefly (file reads); main thread. */
class BrowserAccessProbe {
public:
    virtual ~BrowserAccessProbe() = default;
    virtual BrowserAccess access(const QString& bundleIdentifier) = 0;
};

} // namespace pellory
