#pragma once

#include <QString>
#include <array>
#include <optional>

namespace pellory {

/** The events that can restore a workspace automatically, in case order. */
enum class AutomationTriggerKind { displayConnected, displayDisconnected, matchingDisplayLayout, wakeFromSleep };

/** Every kind in case order (the order default rules are made and missing rules appended). */
inline constexpr std::array<AutomationTriggerKind, 4> allAutomationTriggerKinds = {
    AutomationTriggerKind::displayConnected, AutomationTriggerKind::displayDisconnected,
    AutomationTriggerKind::matchingDisplayLayout, AutomationTriggerKind::wakeFromSleep};

/** Stored text, also the kind's identity in lists. */
QString rawValue(AutomationTriggerKind kind);
/** Text shown for the kind ("Display Connected", ...). */
QString title(AutomationTriggerKind kind);
/** The kind whose raw value is exactly `raw`; nullopt for any other text. */
std::optional<AutomationTriggerKind> automationTriggerKindFromRaw(const QString& raw);

} // namespace pellory
