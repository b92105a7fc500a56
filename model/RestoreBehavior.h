#pragma once

#include <QString>
#include <array>
#include <optional>

namespace pellory {

/** How much of a workspace a restore brings back, in case order. */
enum class RestoreBehavior { full, layoutOnly, launchOnly };

inline constexpr std::array<RestoreBehavior, 3> allRestoreBehaviors = {
    RestoreBehavior::full, RestoreBehavior::layoutOnly, RestoreBehavior::launchOnly};

/** Stored and shown text ("Full Restore", ...), also the identity in lists. */
QString rawValue(RestoreBehavior behavior);
/** Short text ("Full", "Layout", "Launch"). */
QString shortTitle(RestoreBehavior behavior);
/** The behaviour whose raw value is exactly `raw`; nullopt for any other text. */
std::optional<RestoreBehavior> restoreBehaviorFromRaw(const QString& raw);

} // namespace pellory
