#include "platform/linux/BrowserScriptBridge.h"

#include "platform/linux/BrowserScriptParser.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QUrl>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(bridge, "pellory.browsers")

// The URLs become launch arguments of the browser: a string without a scheme
// (for example "--profile=/tmp/x") could be taken for an option. Tolerant, as
// browsers are: a saved address may hold a space that was never encoded.
bool isAbsoluteURL(const QString& text) {
    const QUrl url(text, QUrl::TolerantMode);
    return url.isValid() && !url.isRelative();
}

} // namespace

BrowserScriptBridge::BrowserScriptBridge(AppLauncher& launcher, const BrowserSessionReader& sessions,
                                         const PlatformProfile& profile, WindowServer& windows,
                                         Scheduler& scheduler, const Clock& clock)
    : m_launcher(launcher), m_sessions(sessions), m_profile(profile), m_windows(windows),
      m_scheduler(scheduler), m_clock(clock) {}

QStringList BrowserScriptBridge::notYetOpen(const QStringList& saved, const QStringList& open) {
    const auto canonical = [](const QString& text) {
        return QUrl(text, QUrl::TolerantMode).toString(QUrl::FullyEncoded);
    };
    QStringList unmatched;
    for (const QString& url : open)
        unmatched.push_back(canonical(url));
    QStringList result;
    for (const QString& url : saved) {
        const qsizetype shown = unmatched.indexOf(canonical(url));
        if (shown >= 0)
            unmatched.removeAt(shown);
        else
            result.push_back(url);
    }
    return result;
}

std::optional<QString> BrowserScriptBridge::run(const QString& source) {
    const std::optional<BrowserScript> script = parseBrowserScript(source);
    if (!script)
        return std::nullopt;
    switch (script->kind) {
    case BrowserScript::Kind::readTabs:
        return readTabs(script->target);
    case BrowserScript::Kind::restoreURLs:
        return restoreURLs(script->target, script->urls);
    case BrowserScript::Kind::nameByID:
        return nameByID(script->target);
    case BrowserScript::Kind::nameByAppName:
        return nameByAppName(script->target);
    }
    return std::nullopt;
}

std::optional<QString> BrowserScriptBridge::readTabs(const QString& bundleIdentifier) {
    if (!m_profile.isSupportedBrowser(bundleIdentifier))
        return std::nullopt;
    const std::optional<QStringList> urls = m_sessions.currentURLs(bundleIdentifier);
    if (!urls || urls->isEmpty())
        return std::nullopt;
    return urls->join(QLatin1Char('\n'));
}

std::optional<QString> BrowserScriptBridge::restoreURLs(const QString& bundleIdentifier,
                                                        const QStringList& urls) {
    if (!m_profile.isSupportedBrowser(bundleIdentifier))
        return std::nullopt;
    for (const QString& url : urls) {
        if (!isAbsoluteURL(url))
            return std::nullopt;
    }
    if (urls.isEmpty())
        return m_launcher.openApplication(bundleIdentifier, true)
                   ? std::optional<QString>(QStringLiteral("ok"))
                   : std::nullopt;
    if (!m_launcher.isInstalled(bundleIdentifier))
        return std::nullopt;
    const QStringList options = {QString::fromLatin1(newWindowOption)};
    const bool running = isShowingWindow(bundleIdentifier);
    // Every restore would otherwise add the same pages again. A browser that is
    // not running shows nothing, whatever its last session file still lists.
    QStringList missing = urls;
    if (running) {
        if (const std::optional<QStringList> open = m_sessions.currentURLs(bundleIdentifier))
            missing = notYetOpen(urls, *open);
    }
    if (missing.isEmpty())
        return QStringLiteral("ok");
    if (!running) {
        // Started with a page of its own, the browser shows no blank window besides
        // the saved ones. The rest waits for its first window: a second copy started
        // before the first one listens finds the profile locked and says "already
        // running" instead of opening anything.
        const std::shared_ptr<LaunchedProgram> program =
            m_launcher.startWithURL(missing.takeFirst(), bundleIdentifier, options);
        if (!program)
            return std::nullopt;
        if (missing.isEmpty())
            return QStringLiteral("ok");
        if (!waitUntilShowingWindow(bundleIdentifier, *program))
            return std::nullopt;
    }
    // Every saved URL stood for a window of its own, and windows (not tabs) are
    // what the layout puts back in place.
    return m_launcher.openEachURL(missing, bundleIdentifier, options)
               ? std::optional<QString>(QStringLiteral("ok"))
               : std::nullopt;
}

bool BrowserScriptBridge::isShowingWindow(const QString& bundleIdentifier) const {
    for (const RunningApplication& app : m_windows.runningApplications()) {
        if (app.bundleIdentifier == bundleIdentifier)
            return true;
    }
    return false;
}

bool BrowserScriptBridge::waitUntilShowingWindow(const QString& bundleIdentifier,
                                                 const LaunchedProgram& program) const {
    const QDateTime deadline = m_clock.now().addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(browserStartTimeout).count());
    while (!isShowingWindow(bundleIdentifier)) {
        switch (program.state()) {
        case LaunchedProgram::State::failed:
            qCWarning(bridge) << bundleIdentifier << "ended without showing a window";
            return false;
        case LaunchedProgram::State::exitedCleanly:
            // A launcher script that started the browser in the background, or a
            // copy that passed the page on to a running one: the window follows.
            return true;
        case LaunchedProgram::State::running:
            break;
        }
        // Past the deadline the rest goes out anyway: handing it over is all that is left to try.
        if (m_clock.now() >= deadline)
            return true;
        m_scheduler.sleepFor(browserStartPollingInterval);
    }
    return true;
}

std::optional<QString> BrowserScriptBridge::nameByID(const QString& bundleIdentifier) {
    if (!m_profile.isSupportedBrowser(bundleIdentifier) && !m_profile.permissionBrowser(bundleIdentifier))
        return std::nullopt;
    if (!m_launcher.isInstalled(bundleIdentifier))
        return std::nullopt;
    return m_profile.applicationName(bundleIdentifier).value_or(bundleIdentifier);
}

std::optional<QString> BrowserScriptBridge::nameByAppName(const QString& name) {
    for (const PermissionBrowser& browser : m_profile.permissionBrowsers) {
        if (browser.applicationName != name)
            continue;
        for (const QString& identifier : browser.bundleIdentifiers) {
            if (m_launcher.isInstalled(identifier))
                return name;
        }
    }
    return std::nullopt;
}

} // namespace pellory
