#pragma once

#include <algorithm>
#include <optional>
#include <vector>

namespace pellory {

/**
 * The value occurring most often; nullopt for an empty list. Among values
 * sharing the highest count the one met first wins, but callers must not rely
 * on which.
 */
template <typename T> std::optional<T> mostCommon(const std::vector<T>& values) {
    // Linear scans: the lists are a handful of display ids.
    std::vector<std::pair<T, int>> counts;
    for (const T& value : values) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& entry) { return entry.first == value; });
        if (it == counts.end())
            counts.emplace_back(value, 1);
        else
            ++it->second;
    }
    std::optional<T> best;
    int bestCount = 0;
    for (const auto& [value, count] : counts) {
        if (count > bestCount) {
            best = value;
            bestCount = count;
        }
    }
    return best;
}

} // namespace pellory
