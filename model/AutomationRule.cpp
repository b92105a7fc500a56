/*
 * Builds new automation rules: defaults() calls makeDefault() for each trigger kind, which
 * combines a random id with the behaviour from defaultBehavior().
 */
#include "model/AutomationRule.h"

namespace pellory {

RestoreBehavior AutomationRule::defaultBehavior(AutomationTriggerKind kind) {
    return kind == AutomationTriggerKind::wakeFromSleep ? RestoreBehavior::full : RestoreBehavior::layoutOnly;
}

AutomationRule AutomationRule::makeDefault(AutomationTriggerKind kind) {
    // The values follow the field order of the struct; reordering its fields means changing this
    // line.
    return AutomationRule{QUuid::createUuid(), kind, false, defaultBehavior(kind)};
}

std::vector<AutomationRule> AutomationRule::defaults() {
    std::vector<AutomationRule> rules;
    for (AutomationTriggerKind kind : allAutomationTriggerKinds)
        rules.push_back(makeDefault(kind));
    return rules;
}

} // namespace pellory
