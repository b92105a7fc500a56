/*
 * Takes a snapshot of two environment variables and judges the session from that snapshot alone.
 */
#include "app/SessionEnvironment.h"

namespace pellory {

SessionEnvironment SessionEnvironment::current() {
    return {qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("XDG_SESSION_TYPE")};
}

bool isWaylandSession(const SessionEnvironment& session) {
    // Either sign is enough: with no display set, a type of "Wayland" still counts, since case is
    // ignored.
    return !session.waylandDisplay.isEmpty() ||
           session.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

} // namespace pellory
