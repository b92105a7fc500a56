#pragma once

#include "model/RestoreBehavior.h"
#include "store/AnalyticsClient.h"

/** The two usage signals; each carries exactly one parameter and nothing that identifies the user. */
namespace pellory::AnalyticsService {

/** "workspace.captured" with "workspaceCount": the number of workspaces after the capture. */
void trackWorkspaceCaptured(const AnalyticsClient& client, int workspaceCount);

/** "workspace.restored" with "behavior": the behaviour's raw value ("Full Restore", ...). */
void trackWorkspaceRestored(const AnalyticsClient& client, RestoreBehavior behavior);

} // namespace pellory::AnalyticsService
