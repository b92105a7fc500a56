#pragma once

#include "platform/LoginItem.h"

namespace pellory {

/**
 * Starting at login through the XDG autostart entry
 * $XDG_CONFIG_HOME/autostart/pellory.desktop, which every Linux desktop honours.
 * The entry starts the given executable (by default the running binary).
 */
class XdgAutostartLoginItem : public LoginItem {
public:
    explicit XdgAutostartLoginItem(QString executablePath = {}, QString configHome = {});

    /** True while the entry exists and does not say Hidden=true. */
    bool isEnabled() override;
    /** Writes the entry atomically. */
    std::optional<QString> enable() override;
    /** Removes the entry; an entry that is already gone counts as success. */
    std::optional<QString> disable() override;

    QString entryPath() const { return m_entryPath; }

    /** The Exec value that runs `program` with no arguments (before the key file's own escaping). */
    static QString execValue(const QString& program);

private:
    QString m_executablePath;
    QString m_entryPath;
};

} // namespace pellory
