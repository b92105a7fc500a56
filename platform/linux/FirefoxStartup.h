#pragma once

#include <QByteArray>
#include <QString>

/** What Firefox brings back by itself when it starts, by the settings of a profile. */
namespace pellory::FirefoxStartup {

/** The settings of a profile that decide whether Firefox restores its last session as it starts. */
struct Settings {
    bool restoresAfterCrash = true; ///< browser.sessionstore.resume_from_crash
    bool opensLastSession = false;  ///< browser.startup.page is 3
    bool resumesOnce = false;       ///< browser.sessionstore.resume_session_once

    /** Whether the next start restores the last session, also after Firefox quit normally. */
    bool restoresAlways() const { return opensLastSession || resumesOnce; }
};

/**
 * The settings from a profile's prefs.js and user.js texts (user.js wins, as
 * Firefox reads it last); Firefox's defaults for those not set. Only the lines
 * `user_pref("name", value);` are read; anything else is passed over.
 */
Settings parse(const QByteArray& prefsJs, const QByteArray& userJs);

/** parse() of the profile folder's files; the defaults for a missing file. */
Settings read(const QString& profileFolder);

} // namespace pellory::FirefoxStartup
