#pragma once

#include "platform/linux/SessionWindows.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pellory {

/** A browser's windows as one session file recorded them, and when it was written. */
struct BrowserSession {
    SessionWindows windows;
    QDateTime written; ///< the file's modification time
    /**
     * For a last session: whether the browser brings it back by itself when it
     * starts, as far as its settings tell (nullopt when they do not).
     */
    std::optional<bool> isRestoredAtStart;
};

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
    /** currentURLs() with the pages' titles, the window count and the file's time. */
    std::optional<BrowserSession> currentSession(const QString& bundleIdentifier) const;
    /**
     * When the file currentSession() reads was last written; nullopt when there
     * is none. Reads no file, so it can be asked often while waiting for a write.
     */
    std::optional<QDateTime> currentSessionWritten(const QString& bundleIdentifier) const;
    /**
     * What the browser brings back if it restores its last session when it
     * starts (after a crash, or because the user asked it to): the session it
     * saved when it quit, else the one it kept while it ran. nullopt when it
     * has none.
     */
    std::optional<BrowserSession> lastSession(const QString& bundleIdentifier) const;

    /** The folders that may hold this browser's profiles.ini or Local State, most usual first. */
    QStringList dataRoots(const QString& bundleIdentifier) const;

private:
    struct Candidate {
        QString path;
        QDateTime modified;
        bool isFirefox = false;
        std::optional<bool> isRestoredAtStart;
    };
    /** The files that may hold the session, newest first. */
    std::vector<Candidate> candidates(const QString& bundleIdentifier, bool lastSaved) const;
    static std::optional<BrowserSession> readFirst(const std::vector<Candidate>& candidates);

    QString m_home;
    QString m_configHome;
};

} // namespace pellory
