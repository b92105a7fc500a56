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
    /**
     * The longest wait for a starting browser's first window before the rest of
     * its pages are handed over anyway. A browser starts in a few seconds; the
     * window placement gives up on an app 1.2 s + 8 s after the restore, so a
     * window shown later is not placed anyway, and a command that forwarded the
     * restore waits for this before it answers.
     */
    static constexpr Duration browserStartTimeout = std::chrono::seconds(10);
    static constexpr Duration browserStartPollingInterval = std::chrono::milliseconds(250);
    /** The option both browser families take for opening a URL in a window of its own. */
    static constexpr const char* newWindowOption = "--new-window";

    /** The references must outlive the bridge. */
    BrowserScriptBridge(AppLauncher& launcher, const BrowserSessionReader& sessions,
                        const PlatformProfile& profile, WindowServer& windows, Scheduler& scheduler,
                        const Clock& clock);

    /**
     * Reading: the selected tab's URL of each window, one per line (nullopt when
     * none can be read or the browser has no window). Restore: each saved URL
     * that no open window of the browser shows, in a new window of its own; a
     * browser that is not running starts with the first of them and gets the
     * rest once it shows a window (waiting at most browserStartTimeout). "ok"
     * once every one was handed over; nullopt at once when the browser is not
     * installed, and as soon as its start fails. Name queries: the app's name
     * when installed.
     */
    std::optional<QString> run(const QString& source) override;

    /**
     * `saved` without the URLs that `open` already shows, each open page
     * standing for one saved URL; order kept. Spelling differences that mean
     * the same URL (an encoded space or not) do not count.
     */
    static QStringList notYetOpen(const QStringList& saved, const QStringList& open);

private:
    bool isShowingWindow(const QString& bundleIdentifier) const;
    /** False when the program ended in failure before the browser showed a window. */
    bool waitUntilShowingWindow(const QString& bundleIdentifier, const LaunchedProgram& program) const;
    std::optional<QString> readTabs(const QString& bundleIdentifier);
    std::optional<QString> restoreURLs(const QString& bundleIdentifier, const QStringList& urls);
    std::optional<QString> nameByID(const QString& bundleIdentifier);
    std::optional<QString> nameByAppName(const QString& name);

    AppLauncher& m_launcher;
    const BrowserSessionReader& m_sessions;
    const PlatformProfile& m_profile;
    WindowServer& m_windows;
    Scheduler& m_scheduler;
    const Clock& m_clock;
};

} // namespace pellory
