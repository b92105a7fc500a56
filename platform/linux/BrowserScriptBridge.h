#pragma once

#include "platform/AppLauncher.h"
#include "platform/Clock.h"
#include "platform/PlatformProfile.h"
#include "platform/Scheduler.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowServer.h"
#include "platform/linux/BrowserSessionReader.h"

#include <chrono>

namespace pellory {

/**
 * The script runner of the Linux desktop. It understands only the browser
 * scripts this application writes and carries them out itself: reading tabs
 * from the browser's session files, reopening URLs through the app launcher,
 * and answering the permission prompt's name queries. Every other text gets
 * no answer. No script text is ever handed to a shell or an interpreter.
 * Any thread, as long as the launcher allows it; a restore may wait for the
 * browser's start, so it belongs on a background worker.
 */
class BrowserScriptBridge : public ScriptRunner {
public:
    /** The longest wait for a starting browser's first window before its URLs are handed over anyway. */
    static constexpr Duration browserStartTimeout = std::chrono::seconds(60);
    static constexpr Duration browserStartPollingInterval = std::chrono::milliseconds(250);
    /** The option both browser families take for opening a URL in a window of its own. */
    static constexpr const char* newWindowOption = "--new-window";

    /** Hands URLs over at once, even to a browser still starting. The references must outlive the bridge. */
    BrowserScriptBridge(AppLauncher& launcher, const BrowserSessionReader& sessions,
                        const PlatformProfile& profile);
    /**
     * Before handing URLs to a browser that shows no window yet, waits (at most
     * browserStartTimeout) until it does. The references must outlive the bridge.
     */
    BrowserScriptBridge(AppLauncher& launcher, const BrowserSessionReader& sessions,
                        const PlatformProfile& profile, WindowServer& windows, Scheduler& scheduler,
                        const Clock& clock);

    /**
     * Reading: the selected tab's URL of each window, one per line (nullopt when
     * none can be read or the browser has no window). Restore: each URL in a new
     * window of its own, "ok" once the launcher accepted them; may block while
     * the browser starts. Name queries: the app's name when installed.
     */
    std::optional<QString> run(const QString& source) override;

private:
    bool isShowingWindow(const QString& bundleIdentifier) const;
    void waitUntilShowingWindow(const QString& bundleIdentifier) const;
    std::optional<QString> readTabs(const QString& bundleIdentifier);
    std::optional<QString> restoreURLs(const QString& bundleIdentifier, const QStringList& urls);
    std::optional<QString> nameByID(const QString& bundleIdentifier);
    std::optional<QString> nameByAppName(const QString& name);

    AppLauncher& m_launcher;
    const BrowserSessionReader& m_sessions;
    const PlatformProfile& m_profile;
    WindowServer* m_windows = nullptr;
    Scheduler* m_scheduler = nullptr;
    const Clock* m_clock = nullptr;
};

} // namespace pellory
