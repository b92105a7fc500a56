#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace pellory {

/** One app to launch on restore, with the browser URLs to reopen. */
struct LaunchTarget {
    QUuid id;
    QString bundleIdentifier;
    QString appName;
    QStringList urls;
    std::optional<quint32> preferredDisplayID;

    bool operator==(const LaunchTarget&) const = default;
};

} // namespace pellory
