#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace pellory {

/** Why a restore did nothing; thrown by WorkspaceRestoreService. */
class WorkspaceRestoreError : public std::exception {
public:
    enum class Kind { accessibilityRequired };

    explicit WorkspaceRestoreError(Kind kind);

    Kind kind() const { return m_kind; }
    /** The text shown to the user. */
    QString description() const;
    const char* what() const noexcept override;

    bool operator==(const WorkspaceRestoreError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
    QByteArray m_what;
};

} // namespace pellory
