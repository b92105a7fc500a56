#pragma once

#include <QRectF>

namespace pellory {

/** A persisted rectangle in points (window coordinates for window frames). */
struct RectCodable {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static RectCodable fromRect(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
    QRectF toRect() const { return QRectF(x, y, width, height); }
    bool operator==(const RectCodable&) const = default;
};

} // namespace pellory
