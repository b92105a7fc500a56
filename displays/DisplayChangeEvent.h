#pragma once

#include "model/DisplaySignature.h"

#include <QDateTime>

namespace pellory {

/** How a settled display change relates to the layout before it, in case order. */
enum class DisplayChangeKind {
    connected,    ///< more displays than before
    disconnected, ///< fewer displays than before
    rearranged,   ///< as many displays, but some descriptor or the order differs
    unchanged     ///< nothing differs (never reported by MonitorObserver)
};

/** One settled change of the connected displays. Never persisted. */
struct DisplayChangeEvent {
    DisplayChangeKind kind = DisplayChangeKind::unchanged;
    DisplaySignature previous; ///< the layout recorded before this change
    DisplaySignature current;  ///< the layout read when the change settled
    QDateTime timestamp;       ///< when the settled change was reported

    bool operator==(const DisplayChangeEvent&) const = default;
};

} // namespace pellory
