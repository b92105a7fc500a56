#pragma once

#include "app/commandline/CommandLine.h"
#include "app/StoreAccess.h"

namespace pellory {

/**
 * `list [--json]`: one line per workspace in list order ("1. Desk — 2 apps,
 * 3 windows"), or with --json exactly the bytes the store would save. Fails
 * (status 1, the reason on stderr) when states.json exists but cannot be used.
 */
CommandSpec listCommand(StoreAccess store);

} // namespace pellory
