#pragma once

#include "platform/LoginItem.h"

namespace pellory {

/**
 * Starting at login through the XDG autostart entry
 * $XDG_CONFIG_HOME/autostart/com.pellory.Pellory.desktop, which every Linux
 * desktop honours. The entry starts the given executable (by default the
 * running binary).
 *
 * Earlier versions wrote autostart/pellory.desktop. Such an entry, when Pellory
 * wrote it, moves to the current name the first time the item is used, so that
 * the setting stays as the user left it and Pellory never starts twice; an entry
 * of that name the user wrote is left alone.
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
    /** Where earlier versions kept the entry. */
    QString legacyEntryPath() const { return m_legacyEntryPath; }

    /** The Exec value that runs `program` with no arguments (before the key file's own escaping). */
    static QString execValue(const QString& program);

private:
    /**
     * Moves Pellory's entry from the legacy path to the current one. The path
     * that then holds Pellory's entry: the legacy one while it could not move.
     */
    QString migrateLegacyEntry();

    QString m_executablePath;
    QString m_entryPath;
    QString m_legacyEntryPath;
};

} // namespace pellory
