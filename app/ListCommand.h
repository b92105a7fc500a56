#pragma once

#include "app/CommandLine.h"
#include "store/WorkspaceStore.h"

#include <functional>
#include <memory>

namespace pellory {

/** Opens the store the way the application would (loading its files). */
using StoreOpener = std::function<std::unique_ptr<WorkspaceStore>()>;

/**
 * `list [--json]`: one line per workspace in list order ("1. Desk — 2 apps,
 * 3 windows"), or with --json exactly the bytes the store would save. Fails
 * (status 1, the reason on stderr) when states.json exists but cannot be used.
 */
CommandSpec listCommand(StoreOpener openStore);

/** Why the store started without the saved list, as lines for stderr; empty when it loaded fine. */
QString describeLoadFailure(const WorkspaceStore& store);

} // namespace pellory
