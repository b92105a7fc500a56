/*
 * Puts together the sentences that report how captures, restores, display changes and automation
 * rule changes ended. The functions keep no state and do not call one another: each builds its
 * text from its arguments, so the order of calls does not matter. A capture has the most cases;
 * they are tried from the most specific problem down to plain success, and the first match decides
 * the whole text.
 */
#include "store/StoreStatusText.h"

namespace pellory::StoreStatusText {

namespace {

// Space, middle dot, space.
const QString separator = QStringLiteral(" \u00B7 ");

} // namespace

QString captured(const WorkspaceState& state, const QString& action, const QStringList& warningBrowsers,
                 const std::vector<WindowsWithoutPage>& withoutPage) {
    // More to the point than the permission warning: the pages were there to read, but not yet told.
    if (!withoutPage.empty()) {
        // One line has room for one browser, so later entries are not mentioned. A first entry
        // with a count of 3 gives "but 3 ... windows were saved without their pages."
        const WindowsWithoutPage& first = withoutPage.front();
        return first.count == 1 ? QStringLiteral("%1 %2, but 1 %3 window was saved without its page.")
                                      .arg(action, state.name, first.appName)
                                : QStringLiteral("%1 %2, but %3 %4 windows were saved without their pages.")
                                      .arg(action, state.name)
                                      .arg(first.count)
                                      .arg(first.appName);
    }
    // The order of the launches decides which application is named. A listed browser with at least
    // one URL is passed over.
    for (const LaunchTarget& launch : state.launches) {
        if (warningBrowsers.contains(launch.bundleIdentifier) && launch.urls.isEmpty())
            return QStringLiteral("%1 %2, but %3 URLs need Automation permission.")
                .arg(action, state.name, launch.appName);
    }
    // Only exactly 1 takes the singular, so an empty signature reads "0 displays."
    const std::size_t count = state.displaySignature.displays.size();
    return action + QLatin1Char(' ') + state.name + separator + QString::number(count) +
           (count == 1 ? QStringLiteral(" display.") : QStringLiteral(" displays."));
}

QString captureFailed() {
    return QStringLiteral("Capture failed.");
}

QString restored(const QString& name) {
    return QStringLiteral("Restored ") + name + QLatin1Char('.');
}

QString restoreFailed() {
    return QStringLiteral("Restore failed.");
}

QString displayChange(const DisplayChangeEvent& event) {
    const QString& summary = event.current.summary;
    switch (event.kind) {
    case DisplayChangeKind::connected:
        return QStringLiteral("Display connected") + separator + summary;
    case DisplayChangeKind::disconnected:
        return QStringLiteral("Display disconnected") + separator + summary;
    case DisplayChangeKind::rearranged:
        return QStringLiteral("Displays rearranged") + separator + summary;
    // Leaves the switch instead of returning, so the last line also serves a value outside the
    // enumerators. With no default label, the compiler can still warn when a new kind is not
    // handled.
    case DisplayChangeKind::unchanged:
        break;
    }
    return QStringLiteral("Display layout unchanged.");
}

QString automationRestored(const QString& reason, const QString& name, RestoreBehavior behavior) {
    return reason + QStringLiteral(": restored ") + name + QStringLiteral(" (") + shortTitle(behavior) +
           QStringLiteral(").");
}

QString automationFailed(const QString& reason) {
    return reason + QStringLiteral(", but restore failed.");
}

QString ruleChanged(AutomationTriggerKind kind, bool isEnabled, const QString& name) {
    return title(kind) + (isEnabled ? QStringLiteral(" armed for ") : QStringLiteral(" disarmed for ")) +
           name + QLatin1Char('.');
}

} // namespace pellory::StoreStatusText
