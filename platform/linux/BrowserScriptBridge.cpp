#include "platform/linux/BrowserScriptBridge.h"

#include "platform/linux/BrowserScriptParser.h"
#include "platform/linux/ProcessStartTime.h"

#include <QLoggingCategory>
#include <QUrl>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(bridge, "pellory.browsers", QtWarningMsg)

// The URLs become launch arguments of the browser: a string without a scheme
// (for example "--profile=/tmp/x") could be taken for an option. Tolerant, as
// browsers are: a saved address may hold a space that was never encoded.
bool isAbsoluteURL(const QString& text) {
    const QUrl url(text, QUrl::TolerantMode);
    return url.isValid() && !url.isRelative();
}

ScriptOutcome answered(std::optional<QString> answer) {
    return {std::move(answer), {}, {}, false};
}

} // namespace

BrowserScriptBridge::BrowserScriptBridge(AppLauncher& launcher, const BrowserSessionReader& sessions,
                                         const PlatformProfile& profile, WindowServer& windows,
                                         Scheduler& scheduler, const Clock& clock,
                                         const QString& handedOverRecord,
                                         BrowserSessionFreshness::ProcessStart processStart)
    : m_launcher(launcher), m_profile(profile),
      m_freshness(sessions, windows, scheduler, clock,
                  processStart ? std::move(processStart)
                               : BrowserSessionFreshness::ProcessStart(processStartTime)),
      m_handedOver(handedOverRecord),
      m_opener(launcher, sessions, m_freshness, m_handedOver, windows, scheduler, clock) {}

std::optional<QString> BrowserScriptBridge::run(const QString& source) {
    return runWithOutcome(source).answer;
}

ScriptOutcome BrowserScriptBridge::runWithOutcome(const QString& source) {
    const std::optional<BrowserScript> script = parseBrowserScript(source);
    if (!script)
        return answered(std::nullopt);
    switch (script->kind) {
    case BrowserScript::Kind::readTabs:
        return readTabs(script->target);
    case BrowserScript::Kind::restoreURLs:
        return restoreURLs(script->target, script->urls);
    case BrowserScript::Kind::nameByID:
        return answered(nameByID(script->target));
    case BrowserScript::Kind::nameByAppName:
        return answered(nameByAppName(script->target));
    }
    return answered(std::nullopt);
}

ScriptOutcome BrowserScriptBridge::readTabs(const QString& bundleIdentifier) {
    if (!m_profile.isSupportedBrowser(bundleIdentifier))
        return answered(std::nullopt);
    const BrowserSessionFreshness::Reading reading = m_freshness.read(bundleIdentifier);
    // A file from before the browser started lists the windows of an earlier
    // run: saving its pages would save pages nobody sees.
    QStringList urls;
    QStringList titles;
    if (reading.session && !reading.isFromEarlierRun) {
        urls = reading.session->windows.urls;
        titles = reading.session->windows.titles;
    }
    if (!reading.isFresh) {
        qCInfo(bridge) << bundleIdentifier << "shows windows its session file does not list yet";
        // Pages this application gave the browser (a restore just before) stand
        // for windows the file does not list, as many as it misses.
        const int listed =
            reading.session && !reading.isFromEarlierRun ? reading.session->windows.windowCount : 0;
        const int missing = reading.windowsShown - listed;
        const QStringList noted =
            BrowserPageOpener::notYetOpen(m_opener.notedPages(bundleIdentifier, reading), urls);
        for (qsizetype i = 0; i < noted.size() && i < missing; ++i) {
            urls.push_back(noted[i]);
            titles.push_back(QString());
        }
    }
    ScriptOutcome outcome = answered(std::nullopt);
    outcome.isIncomplete = !reading.isFresh && urls.size() < reading.windowsShown;
    if (urls.isEmpty())
        return outcome;
    outcome.answer = urls.join(QLatin1Char('\n'));
    outcome.pageTitles = titles;
    return outcome;
}

ScriptOutcome BrowserScriptBridge::restoreURLs(const QString& bundleIdentifier, const QStringList& urls) {
    if (!m_profile.isSupportedBrowser(bundleIdentifier))
        return answered(std::nullopt);
    for (const QString& url : urls) {
        if (!isAbsoluteURL(url))
            return answered(std::nullopt);
    }
    if (urls.isEmpty())
        return answered(m_launcher.openApplication(bundleIdentifier, true)
                            ? std::optional<QString>(QStringLiteral("ok"))
                            : std::nullopt);
    if (!m_launcher.isInstalled(bundleIdentifier))
        return answered(std::nullopt);
    // Answered whatever came of it: a page handed to the browser may have
    // opened even when the browser said otherwise, so nothing may open it again.
    ScriptOutcome outcome = answered(QStringLiteral("ok"));
    outcome.unopenedPages = m_opener.open(bundleIdentifier, urls);
    return outcome;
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
