#pragma once

#include <QString>

namespace pellory {

/** What the environment tells about the desktop session this process runs in. */
struct SessionEnvironment {
    QString waylandDisplay; ///< WAYLAND_DISPLAY
    QString sessionType;    ///< XDG_SESSION_TYPE
    /** This process's environment. */
    static SessionEnvironment current();
};

/** Whether this is a Wayland session: WAYLAND_DISPLAY set or XDG_SESSION_TYPE "wayland". */
bool isWaylandSession(const SessionEnvironment& session);

} // namespace pellory
