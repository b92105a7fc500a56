/*
 * Maps each restore behaviour to its stored text and to a shorter title, and reads a behaviour
 * back by comparing a text with the stored ones, so a changed stored text no longer matches files
 * written with the old one.
 */
#include "model/RestoreBehavior.h"

namespace pellory {

QString rawValue(RestoreBehavior behavior) {
    switch (behavior) {
    case RestoreBehavior::full:
        return QStringLiteral("Full Restore");
    case RestoreBehavior::layoutOnly:
        return QStringLiteral("Layout Only");
    case RestoreBehavior::launchOnly:
        return QStringLiteral("Launch Only");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

QString shortTitle(RestoreBehavior behavior) {
    switch (behavior) {
    case RestoreBehavior::full:
        return QStringLiteral("Full");
    case RestoreBehavior::layoutOnly:
        return QStringLiteral("Layout");
    case RestoreBehavior::launchOnly:
        return QStringLiteral("Launch");
    }
    return {};
}

std::optional<RestoreBehavior> restoreBehaviorFromRaw(const QString& raw) {
    for (RestoreBehavior behavior : allRestoreBehaviors) {
        if (rawValue(behavior) == raw)
            return behavior;
    }
    return std::nullopt;
}

} // namespace pellory
