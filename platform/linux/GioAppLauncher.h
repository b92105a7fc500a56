#pragma once

#include "platform/AppLauncher.h"

namespace pellory {

class WindowServer;

/**
 * Applications as desktop entries, through GIO: an identifier is a desktop-entry
 * ID without ".desktop". Launches never go through a shell, and launched
 * programs write to /dev/null rather than to our standard output.
 */
class GioAppLauncher : public AppLauncher {
public:
    /** `windows` tells which applications run already; it must outlive the launcher. */
    explicit GioAppLauncher(WindowServer& windows);

    bool isInstalled(const QString& bundleIdentifier) override;
    /** Activates a running instance (un-minimising it) instead of starting a second one. */
    bool openApplication(const QString& bundleIdentifier, bool activates) override;
    /** Strings that are not URIs with a scheme are left out; false when none is left. */
    bool openURLs(const QStringList& urls, const QString& bundleIdentifier) override;
    /**
     * The options go into the entry's own Exec line before its URL field code, so
     * wrappers and the rest of the entry still apply; an entry that takes no URL
     * gets the URLs without options. Launches one program per URL.
     */
    bool openEachURL(const QStringList& urls, const QString& bundleIdentifier,
                     const QStringList& options) override;
    bool openURL(const QString& url) override;

private:
    WindowServer& m_windows;
};

} // namespace pellory
