#pragma once

#include "model/WorkspaceState.h"

#include <vector>

namespace pellory {

/**
 * Joins the list in memory (`mine`) with the list another writer left on disk
 * (`theirs`), both grown from `base` (the list last read or written), by
 * workspace id:
 * - a workspace only they added is kept, at the front, in their order;
 * - one only they changed takes their version; one changed here keeps ours;
 * - one they deleted goes, unless it was changed here;
 * - one deleted here goes, unless they changed it (then theirs is kept, at the front).
 * The rest keeps the order of `mine`. Nobody's new workspace is lost.
 */
std::vector<WorkspaceState> mergeStates(const std::vector<WorkspaceState>& base,
                                        const std::vector<WorkspaceState>& theirs,
                                        const std::vector<WorkspaceState>& mine);

} // namespace pellory
