#pragma once

#include "platform/AppLauncher.h"
#include "platform/linux/DesktopExec.h"

#include <functional>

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
    bool activateOrLaunch(const QString& bundleIdentifier,
                          const std::vector<RunningApplication>& running) override;
    /** Strings that are not URIs with a scheme are left out; false when none is left. */
    bool openURLs(const QStringList& urls, const QString& bundleIdentifier) override;
    /**
     * Runs the entry's own Exec line (so wrappers and the rest of the entry still
     * apply) with the URL as one argument and the options before it, without a
     * shell and without GIO's rewriting of the line. An entry whose Exec line
     * takes no URL gets none: nullptr.
     */
    std::shared_ptr<LaunchedProgram> startWithURL(const QString& url, const QString& bundleIdentifier,
                                                  const QStringList& options) override;
    /** The entry's own Exec line without a URL, run as startWithURL() runs it. */
    std::shared_ptr<LaunchedProgram> startApplication(const QString& bundleIdentifier) override;
    /** One startWithURL() per URL; false when any of them failed. */
    bool openEachURL(const QStringList& urls, const QString& bundleIdentifier,
                     const QStringList& options) override;
    bool openURL(const QString& url) override;

private:
    /** Runs the entry's Exec line made into a command by `build`; nullptr when it cannot be. */
    std::shared_ptr<LaunchedProgram> spawn(
        const QString& bundleIdentifier,
        const std::function<std::optional<QStringList>(const QStringList&, const DesktopExec::EntryFields&)>&
            build);

    WindowServer& m_windows;
};

} // namespace pellory
