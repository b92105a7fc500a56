#pragma once

#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>
#include <vector>

namespace pellory {

/** The parts of an installed desktop entry that identify a running program. */
struct DesktopEntry {
    QString id;             ///< desktop-file ID without ".desktop", e.g. "org.gnome.Nautilus"
    QString name;           ///< localized Name
    QString startupWMClass; ///< empty when the entry sets none
    QString executable;     ///< canonical path of the Exec program; empty when it cannot be found
    bool operator==(const DesktopEntry&) const = default;
};

/**
 * The application desktop entries of $XDG_DATA_HOME/applications and
 * $XDG_DATA_DIRS/applications, with the freedesktop precedence (the first
 * folder holding an ID wins; a Hidden entry hides that ID). Entries are parsed
 * by GIO, so TryExec and localisation follow the same rules as launching.
 * The index is rebuilt when one of the folders changed. Thread-safe.
 */
class DesktopEntryIndex {
public:
    /** The entry with this ID (without ".desktop"), if installed. */
    std::optional<DesktopEntry> byId(const QString& id);
    /** The first entry, by ID, whose StartupWMClass equals `wmClass` exactly. */
    std::optional<DesktopEntry> byStartupWMClass(const QString& wmClass);
    /** The one entry whose Exec program is this file (canonical path); none when several share it. */
    std::optional<DesktopEntry> byExecutable(const QString& canonicalPath);

    /** The applications folders in precedence order. */
    static QStringList applicationFolders();

private:
    /** An entry whose executable is found only when asked for: that takes a PATH search and a stat per entry. */
    struct Indexed {
        DesktopEntry entry;
        QByteArray program; ///< the Exec program as written
        bool resolved = false;
    };

    void refreshLocked();
    const DesktopEntry& resolvedLocked(Indexed& indexed);
    template <typename Pred> std::optional<DesktopEntry> findFirstLocked(Pred pred);

    std::mutex m_mutex;
    QStringList m_folderStamps;
    std::vector<Indexed> m_entries; // sorted by id
};

} // namespace pellory
