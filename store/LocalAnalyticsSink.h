#pragma once

#include "platform/AnalyticsSink.h"

namespace pellory {

/**
 * The sink the application runs with: it writes one debug line per signal and
 * sends nothing off the machine.
 */
class LocalAnalyticsSink : public AnalyticsSink {
public:
    void send(const QString& signalName, const QMap<QString, QString>& parameters) override;
};

} // namespace pellory
