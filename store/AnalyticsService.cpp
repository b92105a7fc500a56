/*
 * Turns workspace events into signals with a fixed name and one text parameter (a count of 3 goes
 * out as "3"), sent through the caller's client.
 */
#include "store/AnalyticsService.h"

namespace pellory::AnalyticsService {

void trackWorkspaceCaptured(const AnalyticsClient& client, int workspaceCount) {
    client.send(QStringLiteral("workspace.captured"),
                {{QStringLiteral("workspaceCount"), QString::number(workspaceCount)}});
}

void trackWorkspaceRestored(const AnalyticsClient& client, RestoreBehavior behavior) {
    client.send(QStringLiteral("workspace.restored"), {{QStringLiteral("behavior"), rawValue(behavior)}});
}

} // namespace pellory::AnalyticsService
