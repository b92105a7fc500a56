#include "workspace/WorkspaceRestoreService.h"

#include "displays/DisplayRemapper.h"
#include "displays/DisplaySignatureReader.h"
#include "workspace/AppleScriptRunner.h"
#include "workspace/BrowserRestoreScript.h"
#include "workspace/WindowFrameRestorer.h"

#include <QUrl>
#include <algorithm>

namespace pellory {

namespace {

/**
 * The fallback for a browser that could not be scripted at all: the runner
 * handed it none of the pages, so each goes to the browser once, directly.
 * The pages that did not open.
 */
std::vector<UnopenedPage> openThroughLauncher(AppLauncher& launcher, const QString& bundleIdentifier,
                                              const QStringList& urls) {
    QStringList openable;
    for (const QString& text : urls) {
        if (WorkspaceRestoreService::isOpenableURL(text))
            openable.push_back(text);
    }
    QString reason;
    if (!launcher.isInstalled(bundleIdentifier))
        reason = QStringLiteral("the browser is not installed");
    else if (!launcher.openURLs(openable, bundleIdentifier))
        reason = QStringLiteral("the browser could not be started");
    std::vector<UnopenedPage> unopened;
    if (!reason.isEmpty()) {
        for (const QString& url : openable)
            unopened.push_back({url, reason});
    }
    return unopened;
}

} // namespace

WorkspaceRestoreService::WorkspaceRestoreService(WindowServer& windows, AppLauncher& launcher,
                                                 ScriptRunner& scripts, Scheduler& scheduler,
                                                 const Clock& clock, ScreenSource& screens,
                                                 const PlatformProfile& profile)
    : m_windows(windows), m_launcher(launcher), m_scripts(scripts), m_scheduler(scheduler), m_clock(clock),
      m_screens(screens), m_profile(profile) {}

bool WorkspaceRestoreService::isOpenableURL(const QString& text) {
    // A saved URL ends up as a launch argument of another program; requiring a
    // scheme keeps a string such as "--new-instance" from being read as an option.
    // Tolerant, as browsers are: a saved address may hold a space never encoded.
    const QUrl url(text, QUrl::TolerantMode);
    return url.isValid() && !url.isRelative();
}

void WorkspaceRestoreService::restore(const WorkspaceState& state, RestoreBehavior behavior) {
    const bool placesWindows = behavior != RestoreBehavior::launchOnly;
    const bool launchesApps = behavior != RestoreBehavior::layoutOnly;

    if (placesWindows && !m_windows.isTrusted(true))
        throw WorkspaceRestoreError(WorkspaceRestoreError::Kind::accessibilityRequired);
    const std::uint64_t number = ++m_restoresStarted;

    // One reading of what runs serves every step of this phase (each reading
    // resolves every window's app anew). Hiding and showing windows changes no
    // app's processes, so it stays true until the launches.
    const QStringList shown = appsWithWindows(state);
    std::vector<RunningApplication> running;
    if (launchesApps || !shown.isEmpty())
        running = m_windows.runningApplications();

    QSet<QString> coldStarted;
    if (launchesApps)
        m_windows.hideOtherApplications(workspaceApps(state), running);
    // Placing or activating a window the user cannot see restores nothing: every
    // window of an app the workspace shows comes back into view, on this desktop,
    // whether its app was launched through a desktop entry or not.
    if (!shown.isEmpty())
        m_windows.showApplicationWindows(shown, running);
    if (launchesApps) {
        coldStarted = appsToStart(state.launches, running);
        restoreLaunchTargets(state.launches, running);
        closeApps(state.closedBundleIdentifiers, running);
    }

    if (placesWindows) {
        std::vector<WindowSnapshot> remapped = DisplayRemapper::remapWindows(
            state.windows, state.displaySignature, DisplaySignatureReader::current(m_screens));
        // The work owns its copies and refers to no service: it may outlive this one.
        WindowFrameRestorer restorer(m_windows, m_scheduler, m_clock, windowPollingTimeout,
                                     windowPollingInterval, raiseWindowInterval);
        runCounted(appLaunchSettlingDelay, [restorer, windows = std::move(remapped), coldStarted,
                                            problems = m_problems, number, name = state.name] {
            const std::vector<WindowSnapshot> unplaced = restorer.restoreWindowFrames(windows, coldStarted);
            if (!unplaced.empty())
                problems->note(number, unplacedText(name, unplaced));
        });
    }
}

QString WorkspaceRestoreService::unplacedText(const QString& workspace,
                                              const std::vector<WindowSnapshot>& windows) {
    QStringList named;
    for (const WindowSnapshot& window : windows) {
        const QString app = window.appName.isEmpty() ? window.bundleIdentifier : window.appName;
        named << (window.title.isEmpty() ? app : QStringLiteral("%1 \u201c%2\u201d").arg(app, window.title));
    }
    return QStringLiteral("Windows of \u201c%1\u201d not placed: %2.")
        .arg(workspace, named.join(QStringLiteral(", ")));
}

QStringList WorkspaceRestoreService::appsWithWindows(const WorkspaceState& state) {
    QStringList apps;
    for (const WindowSnapshot& window : state.windows) {
        if (!apps.contains(window.bundleIdentifier))
            apps.push_back(window.bundleIdentifier);
    }
    return apps;
}

QStringList WorkspaceRestoreService::workspaceApps(const WorkspaceState& state) {
    QStringList apps = appsWithWindows(state);
    for (const LaunchTarget& target : state.launches) {
        if (!apps.contains(target.bundleIdentifier))
            apps.push_back(target.bundleIdentifier);
    }
    return apps;
}

void WorkspaceRestoreService::restoreLaunchTargets(const std::vector<LaunchTarget>& targets,
                                                   const std::vector<RunningApplication>& running) {
    for (const LaunchTarget& target : targets) {
        QStringList urls;
        for (const QString& text : target.urls) {
            if (isOpenableURL(text))
                urls.push_back(text);
        }
        if (urls.isEmpty()) {
            if (m_launcher.isInstalled(target.bundleIdentifier))
                m_launcher.activateOrLaunch(target.bundleIdentifier, running);
            continue;
        }
        if (restoreBrowserURLs(urls, target.bundleIdentifier, target.appName, running))
            continue;
        if (m_launcher.isInstalled(target.bundleIdentifier)) {
            m_launcher.openURLs(urls, target.bundleIdentifier);
        } else {
            for (const QString& url : urls)
                m_launcher.openURL(url);
        }
    }
}

bool WorkspaceRestoreService::restoreBrowserURLs(const QStringList& urls, const QString& bundleIdentifier,
                                                 const QString& appName,
                                                 const std::vector<RunningApplication>& running) {
    QStringList strings;
    for (const QString& url : urls) {
        if (!url.isEmpty())
            strings.push_back(url);
    }
    if (strings.isEmpty() || !m_profile.isSupportedBrowser(bundleIdentifier))
        return false;

    // A running browser comes forward now. One that is not running is left to the
    // script, which starts it with a saved page: started bare, it would show a
    // blank or home window besides the saved ones.
    if (isRunning(bundleIdentifier, running) && m_launcher.isInstalled(bundleIdentifier))
        m_launcher.activateOrLaunch(bundleIdentifier, running);

    const QString script = BrowserRestoreScript::script(bundleIdentifier, strings);
    runCounted(browserURLRestoreDelay,
               [scripts = &m_scripts, launcher = &m_launcher, script, strings, bundleIdentifier, appName,
                problems = m_problems, number = m_restoresStarted] {
                   const ScriptOutcome outcome = AppleScriptRunner(*scripts).runWithOutcome(script);
                   // An answered script handed the browser every page it does not list as
                   // unopened: the browser may have opened even those, so none goes out twice.
                   const std::vector<UnopenedPage> unopened =
                       outcome.answer ? outcome.unopenedPages
                                      : openThroughLauncher(*launcher, bundleIdentifier, strings);
                   for (const UnopenedPage& page : unopened)
                       problems->note(number, unopenedPageText(appName, page));
               });
    return true;
}

QString WorkspaceRestoreService::unopenedPageText(const QString& appName, const UnopenedPage& page) {
    return QStringLiteral("%1 did not open %2: %3.").arg(appName, page.url, page.reason);
}

bool WorkspaceRestoreService::isRunning(const QString& bundleIdentifier,
                                        const std::vector<RunningApplication>& running) {
    return std::any_of(running.begin(), running.end(), [&](const RunningApplication& app) {
        return app.bundleIdentifier == bundleIdentifier;
    });
}

void WorkspaceRestoreService::runCounted(Duration delay, std::function<void()> task) {
    m_pendingWork->fetch_add(1);
    m_scheduler.runInBackground(delay, [pending = m_pendingWork, task = std::move(task)] {
        // Counted down however the task ends, so a waiting command never hangs.
        struct Done {
            std::atomic<int>& count;
            ~Done() { count.fetch_sub(1); }
        } done{*pending};
        task();
    });
}

QSet<QString> WorkspaceRestoreService::appsToStart(const std::vector<LaunchTarget>& targets,
                                                   const std::vector<RunningApplication>& running) {
    QSet<QString> starting;
    for (const LaunchTarget& target : targets) {
        if (!isRunning(target.bundleIdentifier, running) && m_launcher.isInstalled(target.bundleIdentifier))
            starting.insert(target.bundleIdentifier);
    }
    return starting;
}

void WorkspaceRestoreService::closeApps(const QStringList& bundleIdentifiers,
                                        const std::vector<RunningApplication>& running) {
    for (const QString& bundleIdentifier : bundleIdentifiers) {
        for (const RunningApplication& app : running) {
            if (app.bundleIdentifier == bundleIdentifier)
                m_windows.terminateApplication(app.pid);
        }
    }
}

} // namespace pellory
