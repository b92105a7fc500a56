/*
 * Converts trigger kinds to their stored and displayed texts and reads the stored text back. The
 * reverse lookup goes through rawValue(), so both directions share one set of strings.
 */
#include "model/AutomationTriggerKind.h"

namespace pellory {

QString rawValue(AutomationTriggerKind kind) {
    switch (kind) {
    case AutomationTriggerKind::displayConnected:
        return QStringLiteral("displayConnected");
    case AutomationTriggerKind::displayDisconnected:
        return QStringLiteral("displayDisconnected");
    case AutomationTriggerKind::matchingDisplayLayout:
        return QStringLiteral("matchingDisplayLayout");
    case AutomationTriggerKind::wakeFromSleep:
        return QStringLiteral("wakeFromSleep");
    }
    // Reached only with a value outside the enumerators; the result is then a null string.
    return {};
}

QString title(AutomationTriggerKind kind) {
    switch (kind) {
    case AutomationTriggerKind::displayConnected:
        return QStringLiteral("Display Connected");
    case AutomationTriggerKind::displayDisconnected:
        return QStringLiteral("Display Disconnected");
    case AutomationTriggerKind::matchingDisplayLayout:
        return QStringLiteral("Matching Layout");
    case AutomationTriggerKind::wakeFromSleep:
        return QStringLiteral("Wake from Sleep");
    }
    return {};
}

std::optional<AutomationTriggerKind> automationTriggerKindFromRaw(const QString& raw) {
    // A kind left out of allAutomationTriggerKinds could be written but not read back. The
    // comparison is case-sensitive, so "WakeFromSleep" gives nullopt.
    for (AutomationTriggerKind kind : allAutomationTriggerKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

} // namespace pellory
