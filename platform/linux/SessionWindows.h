#pragma once

#include <QStringList>

namespace pellory {

/** A browser's open windows as its session file records them. */
struct SessionWindows {
    /** The selected tab's page of each window that has a readable one, in window order. */
    QStringList urls;
    /** The title the browser recorded for each of those pages, in the same order; empty where unknown. */
    QStringList titles;
    /** Every window recorded, with a readable page or without one (a blank window). */
    int windowCount = 0;
    bool operator==(const SessionWindows&) const = default;
};

} // namespace pellory
