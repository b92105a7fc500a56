#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace pellory {

/**
 * Which live window of an app each saved window of that app goes to. `saved`
 * are the saved windows' titles, front first; `live` the live windows' titles,
 * front first (nullopt where unreadable). A saved window takes the one live
 * window with exactly its title when exactly one has it; the others are paired
 * in order with the live windows left, front first, so that windows whose
 * stacking changed since the capture (activating an app raises one of its
 * windows) do not swap places. Answers, per saved window, the index of its
 * live window, or nullopt when none is left for it.
 */
std::vector<std::optional<std::size_t>> pairWindows(const std::vector<QString>& saved,
                                                    const std::vector<std::optional<QString>>& live);

} // namespace pellory
