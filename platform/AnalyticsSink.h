#pragma once

#include <QMap>
#include <QString>

namespace pellory {

/** Where usage signals go. Fire-and-forget; must not block the caller. */
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void send(const QString& signalName, const QMap<QString, QString>& parameters) = 0;
};

} // namespace pellory
