#pragma once

#include "model/AutomationTriggerKind.h"
#include "model/RestoreBehavior.h"

#include <QUuid>
#include <vector>

namespace pellory {

/** One trigger rule of a workspace. */
struct AutomationRule {
    QUuid id;
    AutomationTriggerKind kind = AutomationTriggerKind::displayConnected;
    bool isEnabled = false;
    RestoreBehavior behavior = RestoreBehavior::layoutOnly;

    /** Four new disabled rules, one per kind in case order, with fresh ids. */
    static std::vector<AutomationRule> defaults();
    /** A new disabled rule of `kind` with its default behaviour and a fresh id. */
    static AutomationRule makeDefault(AutomationTriggerKind kind);
    /** `full` for wakeFromSleep, `layoutOnly` for every other kind. */
    static RestoreBehavior defaultBehavior(AutomationTriggerKind kind);

    bool operator==(const AutomationRule&) const = default;
};

} // namespace pellory
