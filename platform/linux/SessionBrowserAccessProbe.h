#pragma once

#include "platform/AppLauncher.h"
#include "platform/BrowserAccessProbe.h"
#include "platform/WindowServer.h"
#include "platform/linux/BrowserSessionReader.h"

namespace pellory {

/**
 * Browser access on the Linux desktop, where no consent exists: a browser is
 * reachable when its session files can be read.
 */
class SessionBrowserAccessProbe : public BrowserAccessProbe {
public:
    /** The references must outlive the probe. */
    SessionBrowserAccessProbe(AppLauncher& launcher, WindowServer& windows,
                              const BrowserSessionReader& sessions);

    /**
     * notInstalled without a desktop entry; readable when the session can be
     * read; otherwise notRunning when no instance runs, else unreadable.
     */
    BrowserAccess access(const QString& bundleIdentifier) override;

private:
    AppLauncher& m_launcher;
    WindowServer& m_windows;
    const BrowserSessionReader& m_sessions;
};

} // namespace pellory
