/*
 * Pairs in two passes that share `taken`, so no live window is given out twice: unique exact
 * titles first, then the rest by position.
 */
#include "workspace/WindowPairing.h"

#include <algorithm>

namespace pellory {

std::vector<std::optional<std::size_t>> pairWindows(const std::vector<QString>& saved,
                                                    const std::vector<std::optional<QString>>& live) {
    std::vector<std::optional<std::size_t>> pairs(saved.size());
    std::vector<bool> taken(live.size(), false);

    // An empty title tells windows apart no better than their position does.
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i].isEmpty())
            continue;
        std::optional<std::size_t> match;
        std::size_t matches = 0;
        for (std::size_t j = 0; j < live.size(); ++j) {
            if (live[j] && *live[j] == saved[i]) {
                ++matches;
                match = j;
            }
        }
        // Two saved windows titled "A" can both find the single live "A"; the first keeps it, the
        // second waits for the next pass.
        if (matches == 1 && !taken[*match]) {
            pairs[i] = match;
            taken[*match] = true;
        }
    }

    // Saved A, B, C and live C, X: C already holds 0, A gets 1, B stays nullopt.
    std::size_t next = 0;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (pairs[i])
            continue;
        while (next < live.size() && taken[next])
            ++next;
        if (next == live.size())
            break;
        pairs[i] = next;
        taken[next] = true;
    }
    return pairs;
}

} // namespace pellory
