#pragma once

#include "model/RectCodable.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace pellory {

/** One captured window. `order` 0 is the frontmost captured window. */
struct WindowSnapshot {
    QUuid id;
    QString bundleIdentifier;
    QString appName;
    QString title;
    RectCodable frame;
    std::optional<quint32> displayID;
    int order = 0;

    bool operator==(const WindowSnapshot&) const = default;
};

} // namespace pellory
