#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/** Finding Firefox's default profile from a profiles.ini. */
namespace pellory::FirefoxProfiles {

/**
 * The profile directories that may be the default one, most likely first: the
 * Default of each [Install…] section in file order, then the profile marked
 * Default=1, then the only profile when there is exactly one. Relative paths
 * are resolved against `rootDirectory` (the folder holding profiles.ini).
 * Duplicates are removed; unreadable text gives an empty list.
 */
QStringList defaultProfileDirectories(const QByteArray& profilesIni, const QString& rootDirectory);

} // namespace pellory::FirefoxProfiles
