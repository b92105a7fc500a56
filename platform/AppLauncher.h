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
    /**
     * Opens each URL with this app in a launch of its own, `options` (fixed
     * texts such as a browser's "--new-window", never outside input) placed just
     * before the URL; false if it is not installed or no launch started. A
     * launcher that cannot pass options opens the URLs as openURLs() does.
     */
    virtual bool openEachURL(const QStringList& urls, const QString& bundleIdentifier,
                             const QStringList& options) {
        static_cast<void>(options);
        return openURLs(urls, bundleIdentifier);
    }
    /** Opens one URL with its default application; false on failure. */
    virtual bool openURL(const QString& url) = 0;
};

} // namespace pellory
