/*
 * Turns the permission monitor's states into checklist rows and sends a chosen row's action back
 * to the monitor. browsersOf() copies the states out, rows() maps them to texts and an Action
 * without touching the monitor, and perform() dispatches that Action. Nothing is kept between
 * calls, so a caller sees the effect of perform() only after taking the states and building the
 * rows again.
 */
#include "app/ui/PermissionRows.h"

#include "observers/PermissionMonitor.h"

#include <algorithm>

namespace pellory::PermissionRows {

namespace {

using Kind = AutomationPermissionState::Kind;

Row browserRow(const Browser& browser) {
    Row row;
    row.title = browser.row.title;
    row.subtitle = browser.row.subtitle;
    row.isGranted = browser.state.kind() == Kind::granted;
    row.bundleIdentifier = browser.bundleIdentifier;
    // Default for the states below that set no action of their own: notDetermined, appNotRunning,
    // unknown and unavailable. Granted and denied replace it.
    row.action = Action::requestAutomation;
    switch (browser.state.kind()) {
    case Kind::granted:
        row.statusLabel = QStringLiteral("Allowed");
        row.actionTitle = QStringLiteral("Refresh");
        row.action = Action::refresh;
        break;
    case Kind::notDetermined:
        row.statusLabel = QStringLiteral("Needs Permission");
        row.actionTitle = QStringLiteral("Enable");
        break;
    case Kind::denied:
        row.statusLabel = QStringLiteral("Denied");
        row.actionTitle = QStringLiteral("Open Settings");
        row.action = Action::openAutomationSettings;
        break;
    case Kind::appNotRunning:
        row.statusLabel = QStringLiteral("Open App to Check");
        row.actionTitle = QStringLiteral("Enable");
        break;
    case Kind::unavailable:
        row.statusLabel = QStringLiteral("Not Installed");
        // PermissionStatusRow disables its button when the title is exactly this text, which keeps
        // the requestAutomation default from being clicked. Changing the wording here means
        // changing that comparison too.
        row.actionTitle = QStringLiteral("Unavailable");
        break;
    case Kind::unknown:
        row.statusLabel = QStringLiteral("Unknown");
        row.actionTitle = QStringLiteral("Enable");
        break;
    }
    return row;
}

QString sentence(QString text) {
    // Index 0 does not exist in an empty string, so empty text is returned as it is.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

std::vector<Row> rows(bool accessibilityTrusted, const std::vector<Browser>& browsers,
                      const std::optional<QString>& windowControlUnavailable, const QString& accessibilityProblem) {
    std::vector<Row> result;
    Row accessibility;
    accessibility.title = QStringLiteral("Accessibility");
    accessibility.subtitle = QStringLiteral("Needed to read and move windows");
    accessibility.isGranted = accessibilityTrusted;
    accessibility.statusLabel =
        accessibilityTrusted ? QStringLiteral("Allowed") : QStringLiteral("Needs Permission");
    accessibility.actionTitle = accessibilityTrusted ? QStringLiteral("Refresh") : QStringLiteral("Enable");
    accessibility.action = accessibilityTrusted ? Action::refresh : Action::requestAccessibility;
    // Branch order sets the precedence: if access is not trusted and both reasons are given, the
    // missing backend wins and the other problem is not shown. Once access is trusted, neither
    // reason replaces the normal texts.
    if (windowControlUnavailable && !accessibilityTrusted) {
        accessibility.subtitle = sentence(*windowControlUnavailable);
        accessibility.statusLabel = QStringLiteral("Unavailable");
        accessibility.actionTitle = QStringLiteral("Unavailable");
        accessibility.action = Action::refresh;
    } else if (!accessibilityTrusted && !accessibilityProblem.isEmpty()) {
        // Just the subtitle changes, so the label stays "Needs Permission" and the "Enable" button
        // still requests accessibility.
        accessibility.subtitle = sentence(accessibilityProblem);
    }
    result.push_back(accessibility);
    for (size_t i = 0; i < browsers.size(); ++i) {
        // For browsers that are unavailable, granted and unavailable, in that order, the result is
        // the Accessibility row plus the first two.
        if (i > 0 && browsers[i].state.kind() == Kind::unavailable)
            continue;
        result.push_back(browserRow(browsers[i]));
    }
    return result;
}

// With no browsers, std::all_of is true and accessibility alone decides the result.
bool allGranted(bool accessibilityTrusted, const std::vector<Browser>& browsers) {
    if (!accessibilityTrusted)
        return false;
    // A browser that is not installed cannot be asked and needs nothing.
    return std::all_of(browsers.begin(), browsers.end(), [](const Browser& browser) {
        return browser.state.kind() == Kind::granted || browser.state.kind() == Kind::unavailable;
    });
}

std::vector<Browser> browsersOf(const PermissionMonitor& monitor) {
    std::vector<Browser> browsers;
    const std::vector<PermissionBrowser>& profileRows = monitor.browserRows();
    // One index links all three monitor calls, so the row, identifier and automation state at i
    // must belong to the same browser.
    for (size_t i = 0; i < profileRows.size(); ++i)
        browsers.push_back(
            {profileRows[i], monitor.browserBundleIdentifier(i), monitor.browserAutomation(i)});
    return browsers;
}

void perform(const Row& row, PermissionMonitor& monitor) {
    switch (row.action) {
    case Action::refresh:
        monitor.refresh();
        break;
    case Action::requestAccessibility:
        monitor.requestAccessibilityPermission();
        break;
    case Action::requestAutomation:
        monitor.requestAutomationPermission(row.bundleIdentifier);
        break;
    case Action::openAutomationSettings:
        monitor.openAutomationPrivacySettings();
        break;
    }
}

} // namespace pellory::PermissionRows
