#include "platform/linux/BrowserScriptBridge.h"

#include "platform/linux/BrowserScriptParser.h"

#include <QDateTime>
#include <QUrl>

namespace pellory {

namespace {

// The URLs become launch arguments of the browser: a string without a scheme
// (for example "--profile=/tmp/x") could be taken for an option.
bool isAbsoluteURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative();
}

} // namespace

BrowserScriptBridge::BrowserScriptBridge(AppLauncher& launcher, const BrowserSessionReader& sessions,
                                         const PlatformProfile& profile)
    : m_launcher(launcher), m_sessions(sessions), m_profile(profile) {}

BrowserScriptBridge::BrowserScriptBridge(AppLauncher& launcher, const BrowserSessionReader& sessions,
                                         const PlatformProfile& profile, WindowServer& windows,
                                         Scheduler& scheduler, const Clock& clock)
    : m_launcher(launcher), m_sessions(sessions), m_profile(profile), m_windows(&windows),
      m_scheduler(&scheduler), m_clock(&clock) {}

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
    // A restore has just launched the browser when it was not running. A second
    // copy started with URLs before the first one listens for them finds the
    // profile locked and shows "already running" instead of opening anything.
    waitUntilShowingWindow(bundleIdentifier);
    // Every saved URL stood for a window of its own, and windows (not tabs) are
    // what the layout puts back in place.
    const bool opened =
        m_launcher.openEachURL(urls, bundleIdentifier, {QString::fromLatin1(newWindowOption)});
    return opened ? std::optional<QString>(QStringLiteral("ok")) : std::nullopt;
}

bool BrowserScriptBridge::isShowingWindow(const QString& bundleIdentifier) const {
    for (const RunningApplication& app : m_windows->runningApplications()) {
        if (app.bundleIdentifier == bundleIdentifier)
            return true;
    }
    return false;
}

void BrowserScriptBridge::waitUntilShowingWindow(const QString& bundleIdentifier) const {
    if (!m_windows)
        return;
    const QDateTime deadline = m_clock->now().addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(browserStartTimeout).count());
    // Past the deadline the URLs go out anyway: launching them is all that is left to try.
    while (!isShowingWindow(bundleIdentifier) && m_clock->now() < deadline)
        m_scheduler->sleepFor(browserStartPollingInterval);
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
