/*
 * Merges in two passes over const inputs: first the entries only `theirs` holds, which puts them
 * at the front, then `mine` in its own order. Comparing with `base` tells an edit from a deletion.
 */
#include "store/StatesMerge.h"

#include <QUuid>
#include <algorithm>

namespace pellory {

namespace {

// The pointer refers into `states` and is null when the id is absent.
const WorkspaceState* find(const std::vector<WorkspaceState>& states, const QUuid& id) {
    const auto found = std::find_if(states.begin(), states.end(),
                                    [&](const WorkspaceState& state) { return state.id == id; });
    return found == states.end() ? nullptr : &*found;
}

} // namespace

std::vector<WorkspaceState> mergeStates(const std::vector<WorkspaceState>& base,
                                        const std::vector<WorkspaceState>& theirs,
                                        const std::vector<WorkspaceState>& mine) {
    std::vector<WorkspaceState> merged;
    // What only they hold: their new workspaces, and any they changed that was deleted here.
    for (const WorkspaceState& state : theirs) {
        // Ids in both lists are left to the second pass, so they are not added twice.
        if (find(mine, state.id))
            continue;
        const WorkspaceState* before = find(base, state.id);
        // In `base` and unchanged by them means it was deleted here, so it is dropped.
        if (!before || !(state == *before))
            merged.push_back(state);
    }
    for (const WorkspaceState& state : mine) {
        const WorkspaceState* before = find(base, state.id);
        if (!before) {
            merged.push_back(state); // added here
            continue;
        }
        const bool changedHere = !(state == *before);
        const WorkspaceState* theirVersion = find(theirs, state.id);
        if (!theirVersion) {
            if (changedHere)
                merged.push_back(state);
            continue;
        }
        // With base A and theirs B, mine C gives C, while mine still A gives B.
        merged.push_back(changedHere ? state : *theirVersion);
    }
    return merged;
}

} // namespace pellory
