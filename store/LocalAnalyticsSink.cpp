#include "store/LocalAnalyticsSink.h"

#include <QLoggingCategory>
#include <QStringList>

namespace pellory {

namespace {
Q_LOGGING_CATEGORY(analyticsLog, "pellory.analytics", QtWarningMsg)
} // namespace

void LocalAnalyticsSink::send(const QString& signalName, const QMap<QString, QString>& parameters) {
    // Off by default (warning threshold) so that command output stays clean;
    // QT_LOGGING_RULES="pellory.analytics.debug=true" shows the signals.
    QStringList pairs;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        pairs.push_back(it.key() + QLatin1Char('=') + it.value());
    qCDebug(analyticsLog).noquote() << signalName << pairs.join(QLatin1Char(' '));
}

} // namespace pellory
