/*
 * Picks at most one workspace to restore after a display change or a wake, and changes no state
 * itself. Both evaluate methods check the cooldown first and then look through the enabled rules;
 * a display change can also settle on the workspace whose saved layout best fits the current one.
 * The cooldowns hold only if the caller updates lastFireDate and lastFiredWorkspaceID after a
 * restore.
 */
#include "automation/AutomationEngine.h"

namespace pellory {

namespace {

constexpr double layoutTolerance = 2.0;
// A score at or above this counts as a match even when matchesLayout() says no.
constexpr double matchingScore = 50.0;

} // namespace

AutomationEngine::AutomationEngine(const Clock& clock, double cooldown)
    : cooldownInterval(cooldown), m_clock(clock) {}

double AutomationEngine::secondsSinceLastFire() const {
    return static_cast<double>(lastFireDate->msecsTo(m_clock.now())) / 1000.0;
}

bool AutomationEngine::isCoolingDown() const {
    return lastFireDate && secondsSinceLastFire() < cooldownInterval;
}

std::optional<AutomationFireRequest>
AutomationEngine::evaluateDisplayChange(const DisplayChangeEvent& event,
                                        const std::vector<WorkspaceState>& workspaces) const {
    if (isCoolingDown())
        return std::nullopt;
    // A rule for the event's own kind wins over any layout that happens to match.
    switch (event.kind) {
    case DisplayChangeKind::connected:
        if (auto request = firstEnabled(AutomationTriggerKind::displayConnected, workspaces,
                                        QStringLiteral("Display connected")))
            return request;
        return bestMatchingLayoutRequest(workspaces, event.current,
                                         QStringLiteral("Display layout matched after connect"));
    case DisplayChangeKind::disconnected:
        if (auto request = firstEnabled(AutomationTriggerKind::displayDisconnected, workspaces,
                                        QStringLiteral("Display disconnected")))
            return request;
        return bestMatchingLayoutRequest(workspaces, event.current,
                                         QStringLiteral("Display layout matched after disconnect"));
    case DisplayChangeKind::rearranged:
        return bestMatchingLayoutRequest(workspaces, event.current,
                                         QStringLiteral("Display layout rearranged"));
    case DisplayChangeKind::unchanged:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<AutomationFireRequest>
AutomationEngine::evaluateWake(const std::vector<WorkspaceState>& workspaces) const {
    if (isCoolingDown())
        return std::nullopt;
    return firstEnabled(AutomationTriggerKind::wakeFromSleep, workspaces,
                        QStringLiteral("Mac woke from sleep"));
}

// List order decides: workspaces in turn, then the rules within each, and the first hit ends the
// search.
std::optional<AutomationFireRequest>
AutomationEngine::firstEnabled(AutomationTriggerKind kind, const std::vector<WorkspaceState>& workspaces,
                               const QString& reason) const {
    for (const WorkspaceState& workspace : workspaces) {
        for (const AutomationRule& rule : workspace.automationRules) {
            if (rule.kind == kind && rule.isEnabled)
                return AutomationFireRequest{workspace.id, rule, reason};
        }
    }
    return std::nullopt;
}

// Layout matches compete by score, so scores of 60, 80 and 80 pick the second workspace. The
// repeat guard at the end matters once the plain cooldown is over: with 4 s, a match 6 s after the
// last fire is dropped if it names the same workspace, but goes through for a different one.
std::optional<AutomationFireRequest>
AutomationEngine::bestMatchingLayoutRequest(const std::vector<WorkspaceState>& workspaces,
                                            const DisplaySignature& current, const QString& reason) const {
    struct Candidate {
        const WorkspaceState* workspace;
        AutomationRule rule;
        double score;
    };
    std::optional<Candidate> best;
    for (const WorkspaceState& workspace : workspaces) {
        const AutomationRule* rule = nullptr;
        for (const AutomationRule& candidate : workspace.automationRules) {
            if (candidate.kind == AutomationTriggerKind::matchingDisplayLayout && candidate.isEnabled) {
                rule = &candidate;
                break;
            }
        }
        if (!rule)
            continue;
        const DisplaySignature& saved = workspace.displaySignature;
        const double score = saved.similarityScore(current);
        // The negated >= also turns away a NaN score, which a plain < would let pass, unless the
        // layout itself matches.
        if (!saved.matchesLayout(current, layoutTolerance) && !(score >= matchingScore))
            continue;
        // Strictly higher only: equal scores go to the workspace listed first.
        if (!best || score > best->score)
            best = Candidate{&workspace, *rule, score};
    }
    if (!best)
        return std::nullopt;

    // Restoring the same layout twice in quick succession is what a flickering
    // connection looks like; the guard deliberately does not try the runner-up.
    if (lastFiredWorkspaceID && *lastFiredWorkspaceID == best->workspace->id && lastFireDate &&
        secondsSinceLastFire() < 2 * cooldownInterval)
        return std::nullopt;
    return AutomationFireRequest{best->workspace->id, best->rule, reason};
}

} // namespace pellory
