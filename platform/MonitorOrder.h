#pragma once

#include <QRect>

namespace pellory {

/**
 * Whether monitor `a` comes before `b` in the screen list: the primary first,
 * then left to right, then top to bottom (root pixels). Window frames and
 * display rectangles are both measured from the first monitor in this order,
 * so the two agree whether or not a monitor is marked primary.
 */
inline bool monitorPrecedes(const QRect& a, bool aIsPrimary, const QRect& b, bool bIsPrimary) {
    if (aIsPrimary != bIsPrimary)
        return aIsPrimary;
    if (a.x() != b.x())
        return a.x() < b.x();
    return a.y() < b.y();
}

} // namespace pellory
