#pragma once

#include <QString>
#include <QStringList>

namespace pellory {

/** Installed applications: lookup, launch and URL opening. Any thread; returns at once. */
class AppLauncher {
public:
    virtual ~AppLauncher() = default;
    /** Whether an application with this identifier is installed. */
    virtual bool isInstalled(const QString& bundleIdentifier) = 0;
    /** Launches the app, or activates it when an instance runs already; false if not installed. */
    virtual bool openApplication(const QString& bundleIdentifier, bool activates) = 0;
    /** Opens the URLs with this app; false if it is not installed or refused them. */
    virtual bool openURLs(const QStringList& urls, const QString& bundleIdentifier) = 0;
    /** Opens one URL with its default application; false on failure. */
    virtual bool openURL(const QString& url) = 0;
};

} // namespace pellory
