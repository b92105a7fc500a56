/*
 * Gives each kind of snapshot failure its message text.
 */
#include "workspace/WorkspaceSnapshotError.h"

namespace pellory {

// description() reads m_kind, so m_kind must be declared before m_what in the class.
WorkspaceSnapshotError::WorkspaceSnapshotError(Kind kind) : m_kind(kind), m_what(description().toUtf8()) {}

QString WorkspaceSnapshotError::description() const {
    switch (m_kind) {
    case Kind::accessibilityRequired:
        return QStringLiteral("Pellory needs Accessibility permission to read and restore window positions.");
    case Kind::noLaunchTargets:
        return QStringLiteral("There were no regular app windows or launchable apps to save.");
    }
    return {};
}

const char* WorkspaceSnapshotError::what() const noexcept {
    // The pointer lives only as long as this exception.
    return m_what.constData();
}

} // namespace pellory
