/*
 * Keeps a snapshot of window-control trust and of one row per profile browser, filled at
 * construction and renewed by refresh(). The const readers answer from that snapshot, while
 * automationPermissionStatus() asks the probe afresh. Rows share their index with
 * m_profile.permissionBrowsers, and the lookups depend on that. Later updates run inside
 * notifyingChanges(), which compares the state before and after.
 */
#include "observers/PermissionMonitor.h"

namespace pellory {

PermissionMonitor::PermissionMonitor(WindowServer& windows, BrowserAccessProbe& probe, AppLauncher& launcher,
                                     ScriptRunner& scripts, Scheduler& scheduler,
                                     const PlatformProfile& profile, QObject* parent)
    : QObject(parent), m_windows(windows), m_probe(probe), m_launcher(launcher), m_scripts(scripts),
      m_scheduler(scheduler), m_profile(profile) {
    // Called directly rather than through refresh(), because nothing can be connected to changed()
    // yet.
    readAll();
}

AutomationPermissionState PermissionMonitor::browserAutomation(std::size_t row) const {
    return row < m_rows.size() ? m_rows[row].state : AutomationPermissionState::unavailable();
}

QString PermissionMonitor::browserBundleIdentifier(std::size_t row) const {
    return row < m_rows.size() ? m_rows[row].bundleIdentifier : QString();
}

std::optional<AutomationPermissionState>
PermissionMonitor::automationState(const QString& bundleIdentifier) const {
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        // Any packaging listed for the row matches, so the state returned may have been read for a
        // different identifier of the same browser.
        if (m_profile.permissionBrowsers[row].bundleIdentifiers.contains(bundleIdentifier))
            return m_rows[row].state;
    }
    return std::nullopt;
}

AutomationPermissionState PermissionMonitor::automationPermissionStatus(const QString& bundleIdentifier,
                                                                        bool) {
    switch (m_probe.access(bundleIdentifier)) {
    case BrowserAccess::notInstalled:
        return AutomationPermissionState::unavailable();
    case BrowserAccess::notRunning:
        return AutomationPermissionState::appNotRunning();
    case BrowserAccess::unreadable:
        return AutomationPermissionState::denied();
    case BrowserAccess::readable:
        return AutomationPermissionState::granted();
    }
    // Reached only when the probe returns a value outside the cases above.
    return AutomationPermissionState::unknown(-1);
}

PermissionMonitor::Row PermissionMonitor::readRow(const PermissionBrowser& browser) {
    // The row stands for the first packaging of the browser that is installed.
    for (const QString& identifier : browser.bundleIdentifiers) {
        const AutomationPermissionState state = automationPermissionStatus(identifier, false);
        // Not running or denied still counts as installed: if A is unavailable and B is not
        // running, the row becomes B with appNotRunning.
        if (state != AutomationPermissionState::unavailable())
            return {identifier, state};
    }
    return {browser.bundleIdentifiers.value(0), AutomationPermissionState::unavailable()};
}

void PermissionMonitor::readAll() {
    m_accessibilityTrusted = m_windows.isTrusted(false);
    m_accessibilityProblem = m_accessibilityTrusted ? QString() : m_windows.untrustedReason();
    // Built aside so that m_rows is replaced as a whole and a repeated read does not append
    // duplicate rows.
    std::vector<Row> rows;
    for (const PermissionBrowser& browser : m_profile.permissionBrowsers)
        rows.push_back(readRow(browser));
    m_rows = std::move(rows);
}

void PermissionMonitor::notifyingChanges(const std::function<void()>& change) {
    const bool trustedBefore = m_accessibilityTrusted;
    const QString problemBefore = m_accessibilityProblem;
    const std::vector<Row> rowsBefore = m_rows;
    change();
    // Compared after the change is complete, so slots see the new state, and several differences
    // still give one signal.
    if (trustedBefore != m_accessibilityTrusted || problemBefore != m_accessibilityProblem || rowsBefore != m_rows)
        Q_EMIT changed();
}

void PermissionMonitor::refresh() {
    notifyingChanges([this] { readAll(); });
}

void PermissionMonitor::requestAccessibilityPermission() {
    const bool answer = m_windows.isTrusted(true);
    refresh();
    // Either a positive answer to the request or a positive re-read makes the delayed check
    // unnecessary.
    if (answer || m_accessibilityTrusted)
        return;
    m_scheduler.runOnMain(accessibilityRecheckDelay, m_lifetime.guard([this] {
        refresh();
        if (!m_accessibilityTrusted && openAccessibilitySettings)
            openAccessibilitySettings();
    }));
}

void PermissionMonitor::requestAutomationPermission(const QString& bundleIdentifier) {
    if (m_launcher.isInstalled(bundleIdentifier))
        m_launcher.openApplication(bundleIdentifier, true);
    // Each delay counts from this request, not from the previous attempt. A successful attempt
    // does not cancel the later ones.
    for (Duration delay : automationPromptDelays) {
        m_scheduler.runOnMain(
            delay, m_lifetime.guard([this, bundleIdentifier] { triggerAutomationPrompt(bundleIdentifier); }));
    }
}

void PermissionMonitor::triggerAutomationPrompt(const QString& bundleIdentifier) {
    const std::optional<QString> name = m_profile.applicationName(bundleIdentifier);
    // The answers do not matter: asking is what makes a platform with consent
    // prompts show one.
    (void)m_scripts.run(QStringLiteral("tell application id \"%1\" to get name").arg(bundleIdentifier));
    if (name)
        (void)m_scripts.run(QStringLiteral("tell application \"%1\" to get name").arg(*name));
    (void)automationPermissionStatus(bundleIdentifier, true);
    // Read after the requests above, so that a decision already in effect is picked up.
    const AutomationPermissionState state = automationPermissionStatus(bundleIdentifier, false);

    notifyingChanges([&] {
        // If a row stands for A and B turns out readable, it becomes B with granted; a later
        // readAll() returns it to A if A is installed and listed first.
        for (std::size_t row = 0; row < m_rows.size(); ++row) {
            if (!m_profile.permissionBrowsers[row].bundleIdentifiers.contains(bundleIdentifier))
                continue;
            // Another packaging of the row's browser takes the row over only once it is installed.
            if (m_rows[row].bundleIdentifier == bundleIdentifier ||
                state != AutomationPermissionState::unavailable())
                m_rows[row] = {bundleIdentifier, state};
        }
    });
}

void PermissionMonitor::openAutomationPrivacySettings() {
    // Calling an empty std::function would throw, hence the check.
    if (openAutomationSettings)
        openAutomationSettings();
}

} // namespace pellory
