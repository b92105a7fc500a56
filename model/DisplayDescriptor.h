#pragma once

#include <QString>

namespace pellory {

/** One connected display; frame in the display convention (lower-left origin, y up). */
struct DisplayDescriptor {
    quint32 id = 0;
    QString name;
    double width = 0;
    double height = 0;
    double originX = 0;
    double originY = 0;
    bool isPrimary = false;
    double scaleFactor = 1.0;

    bool operator==(const DisplayDescriptor&) const = default;
};

} // namespace pellory
