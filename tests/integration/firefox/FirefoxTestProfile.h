#pragma once

#include <QString>
#include <QStringList>

namespace pellory::test {

/**
 * A private Firefox profile in a throw-away home: profiles.ini naming it the
 * default, a user.js that makes Firefox quick and quiet on a machine without
 * network (session written every half second, no first-run pages, telemetry,
 * updates, default-browser check or crash-restore prompts, every remote
 * service pointed at a closed local port), and local pages to show.
 */
class FirefoxTestProfile {
public:
    explicit FirefoxTestProfile(QString homeDirectory);

    /**
     * Whether Firefox brings back its windows by itself when it starts after
     * ending without quitting (killed, or SIGTERM), as it does by default.
     * Off unless set: a killed Firefox then starts plain.
     */
    bool restoresSessionAfterCrash = false;

    /** Writes the profile and the pages; false with `error` set on failure. */
    bool write(QString* error) const;

    /** The number of pages written. */
    static constexpr int pageCount = 2;
    /** The file:// URL of page `index` (0-based), as Firefox records it. */
    QString pageURL(int index) const;
    /** The <title> of page `index`; Firefox shows it in the window title. */
    static QString pageTitle(int index);
    /** The file of Firefox's session while it runs. */
    QString recoveryFile() const;

    QString profileDirectory() const;

private:
    QString m_home;
};

} // namespace pellory::test
