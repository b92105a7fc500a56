/*
 * Derives two summaries from a workspace's stored lists, computed afresh on each call and leaving
 * the workspace unchanged.
 */
#include "model/WorkspaceState.h"

#include <set>

namespace pellory {

int WorkspaceState::appCount() const {
    std::set<QString> identifiers;
    // The set drops repeats, so launches of A, A and B count as 2.
    for (const LaunchTarget& target : launches)
        identifiers.insert(target.bundleIdentifier);
    return static_cast<int>(identifiers.size());
}

std::vector<AutomationRule> WorkspaceState::enabledAutomationRules() const {
    std::vector<AutomationRule> enabled;
    for (const AutomationRule& rule : automationRules) {
        if (rule.isEnabled)
            enabled.push_back(rule);
    }
    return enabled;
}

} // namespace pellory
