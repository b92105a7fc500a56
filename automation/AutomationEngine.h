#pragma once

#include "automation/AutomationFireRequest.h"
#include "displays/DisplayChangeEvent.h"
#include "model/WorkspaceState.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QUuid>
#include <optional>
#include <vector>

namespace pellory {

/**
 * Decides which workspace, if any, a display change or a wake restores. It only
 * decides; the caller restores and then records the fire in lastFireDate and
 * lastFiredWorkspaceID, which the engine reads for its cooldowns. Main thread only.
 */
class AutomationEngine {
public:
    explicit AutomationEngine(const Clock& clock, double cooldownInterval = 4.0);

    /** A request for the event, or nullopt (cooldown, no rule, no matching layout, unchanged). */
    std::optional<AutomationFireRequest>
    evaluateDisplayChange(const DisplayChangeEvent& event,
                          const std::vector<WorkspaceState>& workspaces) const;
    /** A request for the first enabled wake rule, or nullopt (cooldown, no rule). */
    std::optional<AutomationFireRequest> evaluateWake(const std::vector<WorkspaceState>& workspaces) const;

    /** Seconds that must pass after a fire before the next one (twice that for a repeated layout match). */
    double cooldownInterval;
    /** When the last automatic restore finished; set by the caller. */
    std::optional<QDateTime> lastFireDate;
    /** The workspace of that restore; set by the caller. */
    std::optional<QUuid> lastFiredWorkspaceID;

private:
    bool isCoolingDown() const;
    double secondsSinceLastFire() const;
    std::optional<AutomationFireRequest> firstEnabled(AutomationTriggerKind kind,
                                                      const std::vector<WorkspaceState>& workspaces,
                                                      const QString& reason) const;
    std::optional<AutomationFireRequest>
    bestMatchingLayoutRequest(const std::vector<WorkspaceState>& workspaces, const DisplaySignature& current,
                              const QString& reason) const;

    const Clock& m_clock;
};

} // namespace pellory
