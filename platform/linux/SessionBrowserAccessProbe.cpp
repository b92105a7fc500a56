#include "platform/linux/SessionBrowserAccessProbe.h"

#include <algorithm>

namespace pellory {

SessionBrowserAccessProbe::SessionBrowserAccessProbe(AppLauncher& launcher, WindowServer& windows,
                                                     const BrowserSessionReader& sessions)
    : m_launcher(launcher), m_windows(windows), m_sessions(sessions) {}

BrowserAccess SessionBrowserAccessProbe::access(const QString& bundleIdentifier) {
    if (!m_launcher.isInstalled(bundleIdentifier))
        return BrowserAccess::notInstalled;
    // A readable session counts even while the browser is closed: the next
    // capture will read the same files once it runs.
    if (m_sessions.currentURLs(bundleIdentifier))
        return BrowserAccess::readable;
    const std::vector<RunningApplication> running = m_windows.runningApplications();
    const bool isRunning = std::any_of(running.begin(), running.end(), [&](const RunningApplication& app) {
        return app.bundleIdentifier == bundleIdentifier;
    });
    return isRunning ? BrowserAccess::unreadable : BrowserAccess::notRunning;
}

} // namespace pellory
