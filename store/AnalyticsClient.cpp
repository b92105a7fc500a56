/*
 * Joins prefix and name with no separator of its own: "Pellory." and "workspace.captured" become
 * "Pellory.workspace.captured".
 */
#include "store/AnalyticsClient.h"

namespace pellory {

AnalyticsClient::AnalyticsClient(AnalyticsSink& sink, QString prefix)
    : m_sink(sink), m_prefix(std::move(prefix)) {}

void AnalyticsClient::send(const QString& signalName, const QMap<QString, QString>& parameters) const {
    m_sink.send(m_prefix + signalName, parameters);
}

} // namespace pellory
