// The store's side of automation: display changes, wakes, hotkeys and the
// trigger rules the editor arms and disarms.

#include "automation/AutomationEngine.h"
#include "store/AnalyticsService.h"
#include "store/StoreStatusText.h"
#include "store/WorkspaceStore.h"
#include "workspace/WorkspaceRestoreService.h"

#include <algorithm>

namespace pellory {

namespace {

// Turns display changes, wakes and hotkeys into restores, and edits the rules that decide which
// events do so. For an event, the engine evaluates m_states and may return a request;
// fireAutomation then restores the workspace it names and records the fire on the engine. The two
// rule setters edit a copy of the list, install it through setStates and save afterwards. Arming
// one of the display triggers also disarms it in the other workspaces, so their rules can change
// with an edit elsewhere.
bool isExclusive(AutomationTriggerKind kind) {
    // Several workspaces restoring on one display change would fight over the
    // same windows; waking has no such conflict, so the first armed one wins.
    return kind == AutomationTriggerKind::displayConnected ||
           kind == AutomationTriggerKind::displayDisconnected ||
           kind == AutomationTriggerKind::matchingDisplayLayout;
}

/** Gives a workspace without rules the four default rules; nothing is saved here. */
void ensureAutomationRules(WorkspaceState& state) {
    // Only an empty list is filled. A workspace that holds some rules keeps just those, so callers
    // still have to handle a missing kind.
    if (state.automationRules.empty())
        state.automationRules = AutomationRule::defaults();
}

// The pointer leads into state.automationRules, so adding or removing rules there can invalidate
// it. If a kind occurs twice, the earlier rule is used.
AutomationRule* firstRule(WorkspaceState& state, AutomationTriggerKind kind, bool onlyEnabled = false) {
    const auto found = std::find_if(
        state.automationRules.begin(), state.automationRules.end(),
        [&](const AutomationRule& rule) { return rule.kind == kind && (!onlyEnabled || rule.isEnabled); });
    return found == state.automationRules.end() ? nullptr : &*found;
}

} // namespace

void WorkspaceStore::handleDisplayChange(const DisplayChangeEvent& event) {
    // The event is recorded even while automation is switched off.
    setLastMonitorEvent(event.timestamp);
    setLastDisplayChange(event);
    if (m_automationEnabled) {
        if (const std::optional<AutomationFireRequest> request =
                m_automationEngine->evaluateDisplayChange(event, m_states)) {
            // The request carries an ID, not a position. If no workspace has that ID, the event
            // falls through to the plain display message.
            if (const std::optional<std::size_t> index = indexOf(request->workspaceID)) {
                fireAutomation(*request, m_states[*index]);
                // Returning here keeps the outcome reported by fireAutomation from being
                // overwritten by the message below.
                return;
            }
        }
    }
    setStatusMessage(StoreStatusText::displayChange(event));
}

void WorkspaceStore::handleWakeFromSleep() {
    if (!m_automationEnabled)
        return;
    const std::optional<AutomationFireRequest> request = m_automationEngine->evaluateWake(m_states);
    if (!request)
        return;
    if (const std::optional<std::size_t> index = indexOf(request->workspaceID))
        fireAutomation(*request, m_states[*index]);
}

void WorkspaceStore::fireAutomation(const AutomationFireRequest& request, const WorkspaceState& state) {
    const RestoreBehavior behavior = request.rule.behavior;
    const WorkspaceState workspace =
        state; // `state` lives in m_states, which the signals may let views change
    try {
        m_restoreService->restore(workspace, behavior);
    } catch (const WorkspaceRestoreError& error) {
        // No fire is recorded: the next event is evaluated without a cooldown.
        setRestoreError(error.description());
        setStatusMessage(StoreStatusText::automationFailed(request.reason));
        return;
    }
    AnalyticsService::trackWorkspaceRestored(m_analytics, behavior);
    // Set only after the restore succeeded; this is the state a failed run leaves untouched.
    m_automationEngine->lastFireDate = m_env.clock.now();
    m_automationEngine->lastFiredWorkspaceID = request.workspaceID;
    setStatusMessage(StoreStatusText::automationRestored(request.reason, workspace.name, behavior));
}

void WorkspaceStore::handleHotkey(int number) {
    // Hotkeys address list positions, not shortcut numbers.
    const int index = number - 1;
    // With three workspaces, numbers 1 to 3 give indexes 0 to 2; 0 and 4 are ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= m_states.size())
        return;
    // A copy, because restore() works through a reference and m_states may change while it runs.
    const WorkspaceState state = m_states[static_cast<std::size_t>(index)];
    restore(state, RestoreBehavior::full);
}

AutomationRule WorkspaceStore::automationRule(const WorkspaceState& state, AutomationTriggerKind kind) const {
    for (const AutomationRule& rule : state.automationRules) {
        if (rule.kind == kind)
            return rule;
    }
    // The default is returned but not stored, so asking about a missing rule leaves the workspace
    // unchanged.
    return AutomationRule::makeDefault(kind);
}

void WorkspaceStore::setAutomationRule(const QUuid& workspaceID, AutomationTriggerKind kind, bool isEnabled) {
    const std::optional<std::size_t> index = indexOf(workspaceID);
    if (!index)
        return;
    std::vector<WorkspaceState> states = m_states;
    WorkspaceState& edited = states[*index];
    ensureAutomationRules(edited);
    if (AutomationRule* rule = firstRule(edited, kind)) {
        rule->isEnabled = isEnabled;
    } else {
        AutomationRule added = AutomationRule::makeDefault(kind);
        added.isEnabled = isEnabled;
        edited.automationRules.push_back(added);
    }
    // Arming displayConnected for B switches it off in A, while A's rules of other kinds stay as
    // they were. Disarming never touches another workspace.
    if (isEnabled && isExclusive(kind)) {
        for (std::size_t other = 0; other < states.size(); ++other) {
            if (other == *index)
                continue;
            if (AutomationRule* armed = firstRule(states[other], kind, true))
                armed->isEnabled = false;
        }
    }
    edited.updatedAt = m_env.clock.now();
    // `edited` refers into `states`, which is moved away on the next line, so the name has to be
    // copied first.
    const QString name = edited.name;
    setStates(std::move(states));
    setStatusMessage(StoreStatusText::ruleChanged(kind, isEnabled, name));
    save();
}

void WorkspaceStore::setAutomationBehavior(const QUuid& workspaceID, AutomationTriggerKind kind,
                                           RestoreBehavior behavior) {
    const std::optional<std::size_t> index = indexOf(workspaceID);
    if (!index)
        return;
    std::vector<WorkspaceState> states = m_states;
    WorkspaceState& edited = states[*index];
    ensureAutomationRules(edited);
    AutomationRule* rule = firstRule(edited, kind);
    // Unlike setAutomationRule, this adds no missing rule. Returning drops the edited copy, so
    // nothing is installed or saved.
    if (!rule)
        return; // a workspace with rules but none of this kind: nothing to change
    rule->behavior = behavior;
    edited.updatedAt = m_env.clock.now();
    setStates(std::move(states));
    save();
}

} // namespace pellory
