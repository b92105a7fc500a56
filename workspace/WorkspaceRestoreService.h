#pragma once

#include "model/LaunchTarget.h"
#include "model/RestoreBehavior.h"
#include "model/WorkspaceState.h"
#include "platform/AppLauncher.h"
#include "platform/Clock.h"
#include "platform/PlatformProfile.h"
#include "platform/Scheduler.h"
#include "platform/ScreenSource.h"
#include "platform/ScriptRunner.h"
#include "platform/WindowServer.h"
#include "workspace/RestoreProblems.h"
#include "workspace/WorkspaceRestoreError.h"

#include <QSet>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace pellory {

/**
 * Brings a saved workspace back: hides the other apps, brings the saved apps'
 * windows into view, launches the saved apps with their URLs, quits the closed
 * ones, and places the windows later on a background worker. Keeps no state
 * between calls.
 */
class WorkspaceRestoreService {
public:
    static constexpr Duration appLaunchSettlingDelay = std::chrono::milliseconds(1200);
    static constexpr Duration browserURLRestoreDelay = std::chrono::milliseconds(350);
    static constexpr Duration windowPollingTimeout = std::chrono::seconds(8);
    static constexpr Duration windowPollingInterval = std::chrono::microseconds(150000);
    static constexpr Duration raiseWindowInterval = std::chrono::microseconds(50000);

    /** The references must outlive the service and every restore's delayed work. */
    WorkspaceRestoreService(WindowServer& windows, AppLauncher& launcher, ScriptRunner& scripts,
                            Scheduler& scheduler, const Clock& clock, ScreenSource& screens,
                            const PlatformProfile& profile);

    /**
     * Runs the immediate steps of `behavior` and schedules the delayed ones, then
     * returns. Main thread. Throws WorkspaceRestoreError (accessibilityRequired)
     * for full and layoutOnly when window control is unavailable; nothing has
     * happened then. launchOnly never throws.
     */
    void restore(const WorkspaceState& state, RestoreBehavior behavior);

    /**
     * How many delayed tasks of earlier restores (browser URLs, window placement)
     * have not finished yet. Any thread; the count stays valid while tasks outlive
     * the service.
     */
    int pendingDelayedWork() const { return m_pendingWork->load(); }

    /** How many restores this service has started; the latest one has this number. Main thread. */
    std::uint64_t restoresStarted() const { return m_restoresStarted; }

    /**
     * The problems the delayed work of the restores numbered after `restore`
     * ran into (windows that did not take their frames, saved pages that did
     * not open), handed over once.
     * Any thread.
     */
    QStringList takeProblemsAfter(std::uint64_t restore) const { return m_problems->takeAfter(restore); }

    /** The line that names the windows of `workspace` that were not placed. */
    static QString unplacedText(const QString& workspace, const std::vector<WindowSnapshot>& windows);

    /** Whether `text` counts as a URL to reopen: a valid absolute URL with a scheme. */
    static bool isOpenableURL(const QString& text);

    /** "<app> did not open <url>: <reason>." */
    static QString unopenedPageText(const QString& appName, const UnopenedPage& page);

private:
    /** The identifiers of the saved windows' apps, in first-seen order. */
    static QStringList appsWithWindows(const WorkspaceState& state);
    /** The apps the workspace shows or launches: never hidden by its restore. */
    static QStringList workspaceApps(const WorkspaceState& state);
    void restoreLaunchTargets(const std::vector<LaunchTarget>& targets,
                              const std::vector<RunningApplication>& running);
    /**
     * A browser that `running` shows is brought forward; one that it does not is
     * started by the script. The pages the browser did not get are the
     * restore's problems.
     */
    bool restoreBrowserURLs(const QStringList& urls, const QString& bundleIdentifier, const QString& appName,
                            const std::vector<RunningApplication>& running);
    static bool isRunning(const QString& bundleIdentifier, const std::vector<RunningApplication>& running);
    /** The installed launch targets that `running` does not show: this restore starts them cold. */
    QSet<QString> appsToStart(const std::vector<LaunchTarget>& targets,
                              const std::vector<RunningApplication>& running);
    void closeApps(const QStringList& bundleIdentifiers, const std::vector<RunningApplication>& running);
    /** Schedules `task` in the background, counted in pendingDelayedWork() until it has run. */
    void runCounted(Duration delay, std::function<void()> task);

    WindowServer& m_windows;
    AppLauncher& m_launcher;
    ScriptRunner& m_scripts;
    Scheduler& m_scheduler;
    const Clock& m_clock;
    ScreenSource& m_screens;
    const PlatformProfile& m_profile;
    std::shared_ptr<std::atomic<int>> m_pendingWork = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<RestoreProblems> m_problems = std::make_shared<RestoreProblems>();
    std::uint64_t m_restoresStarted = 0;
};

} // namespace pellory
