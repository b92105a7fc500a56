#pragma once

#include "platform/AnalyticsSink.h"

#include <QMap>
#include <QString>

namespace pellory {

/**
 * The usage-analytics client: puts the configured prefix in front of every
 * signal name and hands the signal to its sink. Fire-and-forget.
 */
class AnalyticsClient {
public:
    static QString defaultPrefix() { return QStringLiteral("Pellory."); }

    /** The sink must outlive the client. */
    explicit AnalyticsClient(AnalyticsSink& sink, QString prefix = defaultPrefix());

    void send(const QString& signalName, const QMap<QString, QString>& parameters) const;

private:
    AnalyticsSink& m_sink;
    QString m_prefix;
};

} // namespace pellory
