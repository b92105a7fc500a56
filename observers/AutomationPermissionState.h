#pragma once

#include <QtGlobal>

namespace pellory {

/** Whether the application may drive one browser's tabs. */
class AutomationPermissionState {
public:
    enum class Kind {
        unknown,       ///< the query ended with an unexpected status, kept in statusCode()
        granted,       ///< the browser's tabs can be read and reopened
        notDetermined, ///< the user has not decided yet
        denied,        ///< refused, or the browser's data cannot be reached
        appNotRunning, ///< installed but not running, so it cannot be checked now
        unavailable,   ///< not installed
    };

    static AutomationPermissionState unknown(qint32 statusCode) { return {Kind::unknown, statusCode}; }
    static AutomationPermissionState granted() { return {Kind::granted, 0}; }
    static AutomationPermissionState notDetermined() { return {Kind::notDetermined, 0}; }
    static AutomationPermissionState denied() { return {Kind::denied, 0}; }
    static AutomationPermissionState appNotRunning() { return {Kind::appNotRunning, 0}; }
    static AutomationPermissionState unavailable() { return {Kind::unavailable, 0}; }

    Kind kind() const { return m_kind; }
    /** The platform status of an unknown state; 0 for every other kind. */
    qint32 statusCode() const { return m_statusCode; }

    /** Equal kinds, and for unknown also equal status codes. */
    bool operator==(const AutomationPermissionState&) const = default;

private:
    AutomationPermissionState(Kind kind, qint32 statusCode) : m_kind(kind), m_statusCode(statusCode) {}

    Kind m_kind;
    qint32 m_statusCode;
};

} // namespace pellory
