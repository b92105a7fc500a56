/*
 * Encodes the message once at construction, so what() only returns a pointer, valid while the
 * exception lives.
 */
#include "workspace/WorkspaceRestoreError.h"

namespace pellory {

// description() reads m_kind, which must therefore stay declared before m_what.
WorkspaceRestoreError::WorkspaceRestoreError(Kind kind) : m_kind(kind), m_what(description().toUtf8()) {}

QString WorkspaceRestoreError::description() const {
    switch (m_kind) {
    case Kind::accessibilityRequired:
        return QStringLiteral("Accessibility permission is required to reposition windows.");
    }
    return {};
}

const char* WorkspaceRestoreError::what() const noexcept {
    return m_what.constData();
}

} // namespace pellory
