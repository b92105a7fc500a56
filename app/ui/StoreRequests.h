#pragma once

#include "model/AutomationRule.h"
#include "model/WorkspaceState.h"

#include <QString>
#include <QUuid>

namespace pellory::StoreRequests {

// The views ask for captures, restores and trigger changes by signal; these forward each request
// to the store operation of the same meaning. An operation the store does not offer is a request
// that goes nowhere, and the matching available*() says so.

template <class Store> constexpr bool availableCapture = requires(Store& store, const QString& text) {
    store.captureState(text, text, text, text);
};
template <class Store> constexpr bool availableRestore = requires(Store& store, const WorkspaceState& state) {
    store.restore(state, RestoreBehavior::full);
};
template <class Store> constexpr bool availableRuleChanges = requires(Store& store, const QUuid& id) {
    store.setAutomationRule(id, AutomationTriggerKind::wakeFromSleep, true);
    store.setAutomationBehavior(id, AutomationTriggerKind::wakeFromSleep, RestoreBehavior::full);
};

template <class Store>
void capture(Store& store, const QString& name, const QString& icon, const QString& accentHex,
             const QString& notes) {
    if constexpr (availableCapture<Store>)
        store.captureState(name, icon, accentHex, notes);
}

template <class Store> void restore(Store& store, const WorkspaceState& state, RestoreBehavior behavior) {
    if constexpr (availableRestore<Store>)
        store.restore(state, behavior);
}

template <class Store>
void setAutomationRule(Store& store, const QUuid& workspaceID, AutomationTriggerKind kind, bool isEnabled) {
    if constexpr (availableRuleChanges<Store>)
        store.setAutomationRule(workspaceID, kind, isEnabled);
}

template <class Store>
void setAutomationBehavior(Store& store, const QUuid& workspaceID, AutomationTriggerKind kind,
                           RestoreBehavior behavior) {
    if constexpr (availableRuleChanges<Store>)
        store.setAutomationBehavior(workspaceID, kind, behavior);
}

} // namespace pellory::StoreRequests
