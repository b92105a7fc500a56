#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace pellory {

/**
 * Reads the open windows of an installed browser from the session files it
 * keeps in the user's home, for the browsers of the Linux desktop profile:
 * the Firefox family (recovery.jsonlz4 of the default profile; the browser
 * rewrites it about every 15 seconds) and the Chromium family (the newest
 * complete session file of the last used profile). Reads files only; any thread.
 */
class BrowserSessionReader {
public:
    /** `homeDirectory` holds the dot folders; `configHome` is $XDG_CONFIG_HOME (usually ~/.config). */
    BrowserSessionReader(QString homeDirectory, QString configHome);
    /** The reader for the current user's $HOME and $XDG_CONFIG_HOME. */
    static BrowserSessionReader forCurrentUser();

    /** Whether this browser identifier has a known session location. */
    bool knows(const QString& bundleIdentifier) const;
    /**
     * The URL of each open window's selected tab, in the browser's window order
     * (an empty list when it has no window). nullopt when the identifier is
     * unknown or no session file can be read.
     */
    std::optional<QStringList> currentURLs(const QString& bundleIdentifier) const;

    /** The folders that may hold this browser's profiles.ini or Local State, most usual first. */
    QStringList dataRoots(const QString& bundleIdentifier) const;

private:
    std::optional<QStringList> readFirefox(const QStringList& roots) const;
    std::optional<QStringList> readChromium(const QStringList& roots) const;

    QString m_home;
    QString m_configHome;
};

} // namespace pellory
